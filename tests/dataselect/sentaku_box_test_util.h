#pragma once
// The data-selection dialog as the dialog tests open it: a form the test
// frees (ManualFree), prepared and shown as Execute does, the grid focused.
#include "dataselect/forms/data_sentaku_box.h"
#include "db/common/accrecord.h"

#include <QCoreApplication>
#include <QPointer>

#include <filesystem>
#include <string>
#include <vector>

inline TDataSentakuBox* OpenSentakuBox(const std::string& params, std::vector<QPointer<TDataSentakuBox>>& forms)
{
    auto* box = new TDataSentakuBox;
    forms.emplace_back(box);
    std::vector<std::string> lines = SplitProcessParams(params);
    lines.push_back("FormStyle=2");
    box->SetParams(lines);
    box->FKeepOnClose = true;
    box->PrepareRun();
    box->show();
    QCoreApplication::processEvents();
    box->PerfectGrid1->setFocus();
    box->UpdateKeyCaptions();
    return box;
}

// The dialogs' work folders below root, and the demo data root's operator 10
// of group 10000 with every right; no data set chosen yet.
inline void UseDemoOperator(const std::string& root)
{
    SystemDef.WinTempFolder = root + "/wintemp";
    SystemDef.DocumentsFolder = root + "/docs";
    std::filesystem::create_directories(SystemDef.WinTempFolder);
    std::filesystem::create_directories(SystemDef.DocumentsFolder);
    SystemDef.GroupId = 10000;
    SystemDef.OpCode = 100000010;
    SystemDef.JobLevel = 9;
    SystemDef.DataDir.clear();
}
