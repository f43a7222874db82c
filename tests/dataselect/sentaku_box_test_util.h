#pragma once
// The data-selection dialog as the dialog tests open it: a form the test
// frees (ManualFree), prepared and shown as Execute does, the grid focused.
#include "dataselect/forms/data_sentaku_box.h"

#include <QCoreApplication>
#include <QPointer>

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
