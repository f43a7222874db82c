#pragma once
// A data root with a control and a company database made by the schema tool,
// the globals reset, the data module created, and hosts that record every
// message box and drive the input dialog.
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "db/input_dialog.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "platform/share_roots.h"
#include "tests/db/test_system.h"
#include "tests/support/test_support.h"
#include "tools/schema_tool.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dmtest {

struct Shown {
    std::string text;
    platform::MsgType type;
    unsigned buttons;
};

class RecordingDialogs : public platform::IDialogHost {
public:
    std::vector<Shown> shown;
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        shown.push_back({text, type, buttons});
        return platform::DefaultResult(buttons);
    }
};

// Records every framework message box and gives the set answer.
class RecordingMessageBoxes : public IMessageBoxHost {
public:
    std::vector<TMessageInfoRec> box1;
    std::vector<TMessage2InfoRec> box2;
    int answer1 = 1, answer2 = 1;
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        box1.push_back(info);
        return answer1;
    }
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        box2.push_back(info);
        return answer2;
    }
};

// Each ShowInputDlg runs the next script entry against the dialog.
class ScriptedInput : public IInputDlgHost {
public:
    struct Seen {
        std::string message;
        TColor color;
        std::string inputText;
    };
    std::vector<std::function<int(TInputDlgBox&)>> script;
    std::vector<Seen> seen;
    int ShowInputDlg(TInputDlgBox& dlg) override
    {
        seen.push_back({dlg.DlgMessage, dlg.MessageColor, dlg.InputText});
        if (seen.size() > script.size()) return 2;
        return script[seen.size() - 1](dlg);
    }
};

// Types text key by key through the dialog's filter, then presses OK.
inline int TypeAndOk(TInputDlgBox& dlg, const std::u32string& keys)
{
    std::string text;
    for (char32_t k : keys) {
        if (!dlg.AcceptKey(text, k)) continue;
        if (k == U'\b') {
            if (!text.empty()) text.pop_back();
        } else {
            text += static_cast<char>(k);   // the scripts type ASCII only
        }
    }
    return dlg.OkClick(text) ? 1 : 0;
}

class DataRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        platform::ResetApplicationTerminated();
        sysDir_ = root_ / "data";
        dataDir_ = sysDir_ + "/d1";
        logDir_ = root_ / "log";
        std::filesystem::create_directories(dataDir_);
        std::filesystem::create_directories(logDir_);
        SetTestSystem(sysDir_, dataDir_, logDir_);
        previousDialogs_ = platform::SetDialogHost(dialogs_);
        previousInput_ = SetInputDlgHost(input_);
        // Share roots only as a test adds them, whatever the machine mounts.
        platform::SetShareRootsFile("");
        platform::SetMountTableFile("");
        platform::ResetShareRoots();
        CreateDataModule();
    }
    void TearDown() override
    {
        FreeDataModule();
        platform::SetDialogHost(previousDialogs_);
        SetInputDlgHost(previousInput_);
        ResetAccRecordGlobals();
        platform::ResetApplicationTerminated();
    }

    // A statement on the data module's company database, committed.
    void Dat(const std::string& sql)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add(sql);
        q.ExecQuery();
        scope.Commit();
    }
    // The first field of a query's first row on the company database, as an integer.
    int DatInt(const std::string& sql)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add(sql);
        q.ExecQuery();
        const int n = q.Fields(0).AsInteger();
        q.Close();
        scope.Commit();
        return n;
    }

    void MakeControlDb() { hxtest::CreateControlDb(sysDir_ + "/hxaccdef.fdb"); }
    void MakeCompanyDb() { hxtest::CreateCompanyDb(dataDir_ + "/hxacc.fdb"); }

    std::string LogText(const std::string& name) const
    {
        const std::string path = logDir_ + "/" + name;
        return std::filesystem::exists(path) ? hxtest::ReadFileBytes(path) : std::string();
    }

    hxtest::TempDir root_{"hx-dm"};
    std::string sysDir_, dataDir_, logDir_;
    std::shared_ptr<RecordingDialogs> dialogs_ = std::make_shared<RecordingDialogs>();
    std::shared_ptr<ScriptedInput> input_ = std::make_shared<ScriptedInput>();
    std::shared_ptr<platform::IDialogHost> previousDialogs_;
    std::shared_ptr<IInputDlgHost> previousInput_;
};

}  // namespace dmtest
