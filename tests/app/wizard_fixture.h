/*
 * Puts the wizard form on fakes, so that its pages can be walked without a real data set, logon or
 * data writer. SetUp saves the form's static hooks and both message hosts and installs the fakes;
 * TearDown puts the saved ones back. ToPage3 and then ToPage5 press the form's own buttons, which
 * reach FakeChooser and, on Finish, FakeExport through the factories. A test steers them with
 * ChooserLog and gDataErrorCode and reads the outcome from the recorders and counters.
 */
#pragma once
// The wizard's tests with a fake data-set choice and a fake data writer
// behind the form's seams: the fixture, its recorders and the fakes.
#include "app/caller_guard.h"
#include "app/data_module_seam.h"
#include "app/form1.h"
#include "db/common/accrecord.h"
#include "db/common/message_dialogs.h"
#include "export/xml_save_doc.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/firebird/fb_error.h"
#include "platform/thread.h"
#include "tests/app/app_test_env.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"
#include "ui/xwizard.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// One fixture for the test files of the wizard (a test suite has one fixture class).
namespace wizardtest {

class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        // Once false the flag stays false, so a single box from another thread is enough, however
        // many follow on the main thread.
        onMainThread = onMainThread && platform::IsMainThread();
        texts.push_back(text);
        types.push_back(type);
        // 0 stands for the default result of the offered buttons; any other value is returned for
        // every box, whether or not it has such a button.
        return answer ? answer : platform::DefaultResult(buttons);
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
    int answer = 0;
    bool onMainThread = true;   // every box was shown on the window's thread
};

class RecordingBoxes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        onMainThread = onMainThread && platform::IsMainThread();
        // Stores a copy, so a test can read the record after the sender's own has gone out of
        // scope.
        shown.push_back(info);
        return 1;
    }
    // Boxes of this kind are answered but not recorded, so they never count in shown.
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
    std::vector<TMessage2InfoRec> shown;
    bool onMainThread = true;
};

// What the data writer does on Finish: 0 writes a DATA node, -1 raises a
// fault, -2 shows a database error box and raises the database error (as
// the data loader does), else raises that code.
inline int gDataErrorCode = 0;
// Whether the data writer last ran on the window's thread.
inline bool gWriterOnMainThread = true;
// How often the data writer ran.
inline int gWriterCalls = 0;

class FakeExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    void WriteDataNode(TXmlSaveDoc& doc) override
    {
        gWriterOnMainThread = platform::IsMainThread();
        // Counted before any of the throws, so failed runs count too.
        ++gWriterCalls;
        // Has to come before the test for negative codes, which would otherwise turn -2 into the
        // general fault. For example, -2 gives FbError, -1 and -3 give runtime_error, and 5 gives
        // EDataExportError with code 5.
        if (gDataErrorCode == -2) {
            TMessage2InfoRec info;
            InitMessage2Info(2, info);
            info.Lines[0].Text = "読込中";
            ShowMessageBox2(info);
            platform::MessageDlg("ﾃﾞｰﾀﾍﾞｰｽ ｴﾗｰ\rlock conflict\r\r", platform::MsgType::Error, platform::mbOK);
            throw platform::fb::FbError("lock conflict on no wait transaction", 335544345, -901);
        }
        if (gDataErrorCode < 0) throw std::runtime_error("unexpected fault");
        if (gDataErrorCode != 0) throw EDataExportError("データの作成に失敗しました。", gDataErrorCode, "TestWriter");
        doc.AddElement(doc.FindElement(nullptr, "REPORT"), "DATA");
    }
};

// Shared by the fixture and each FakeChooser: a test sets during and choose before the choice and
// reads the counters afterwards.
struct ChooserLog {
    std::function<void()> during;   // runs inside the choice (a dialog it shows)
    int selections = 0;
    int releases = 0;
    int closeDowns = 0;
    bool choose = true;
};

// Chooses a company with a fiscal year 2019-04-01 .. 2020-03-31, month-end closing.
class FakeChooser : public IDataSetChooser {
public:
    // Keeps only a reference, so the log has to outlive the chooser. The fixture's member does, as
    // the form is a local of the test body.
    explicit FakeChooser(ChooserLog& log) : log_(log) {}
    // The attempt is counted and during runs even when choose is false; SystemDef and
    // DataConnected then stay as they were.
    bool SelectDataSet(TForm1& form) override
    {
        ++log_.selections;
        if (log_.during) log_.during();
        if (!log_.choose) return false;
        SystemDef.DataDir = "/srv/data/0001";
        SystemDef.HostName = "";
        form.DataConnected = true;
        return true;
    }
    // Clears the connected flag only; the folder set by SelectDataSet stays in SystemDef.
    void ReleaseConnection(TForm1& form) override
    {
        ++log_.releases;
        form.DataConnected = false;
    }
    void CloseDown(TForm1&) override { ++log_.closeDowns; }

private:
    ChooserLog& log_;
};

// SelectDataSet does not touch AccInf, so the fiscal year comes from here. It has to run after
// ResetAccRecordGlobals, which SetUp calls first.
inline void SetCompany()
{
    AccInf.DATATYPE = 1;
    AccInf.DataTypeName = "法人";
    AccInf.CodeTypeName = "";
    AccInf.SHOUGOU = "株式会社サンプル商事";
    AccInf.NENDO = 12;
    AccInf.KISHU = platform::EncodeDate(2019, 4, 1);
    AccInf.KIMATU = platform::EncodeDate(2020, 3, 31);
    AccInf.KAISI = AccInf.KISHU;
    AccInf.SIME = 99;
    AccInf.KaisiKikanIndex = 0;
    AccInf.KimatuKikanNo = 15;
    AccInf.TAXDEFUH = 1;
    AccInf.TAXKANNI = 0;
}

class WizardPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        callerguard::Reset();
        previous = platform::SetDialogHost(host);
        previousBoxes = SetMessageBoxHost(boxes);
        previousFactory = TForm1::ExportFactory;
        previousChooser = TForm1::DataSetChooserFactory;
        // Saved but not replaced: a test that sets its own SaveDialogProc has it undone by
        // TearDown.
        previousSave = TForm1::SaveDialogProc;
        TForm1::ExportFactory = [](int id, const std::string& path) {
            return std::unique_ptr<TComDataExport>(new FakeExport(id, path));
        };
        // The lambda captures the fixture, so it must not stay installed after the test; TearDown
        // restores the previous factory.
        TForm1::DataSetChooserFactory = [this] { return std::unique_ptr<IDataSetChooser>(new FakeChooser(log)); };
        TForm1::LogonProc = [] { return true; };
        // These globals are shared by the tests of the whole program, so an error code set by one
        // test would reach the next without this.
        gDataErrorCode = 0;
        gWriterOnMainThread = true;
        gWriterCalls = 0;
        SetCompany();
    }
    // Runs after the test body has returned, also after a failed ASSERT, so a form local to the
    // body is gone before the data module is freed.
    void TearDown() override
    {
        platform::SetDialogHost(previous);
        SetMessageBoxHost(previousBoxes);
        TForm1::ExportFactory = previousFactory;
        TForm1::DataSetChooserFactory = previousChooser;
        TForm1::SaveDialogProc = previousSave;
        TForm1::LogonProc = nullptr;
        FreeProgramDataModule();
        callerguard::Reset();
        ResetAccRecordGlobals();
    }

    // Shown, logged on, the data set chosen on page 2 and page 3 reached.
    void ToPage3(TForm1& form)
    {
        // A failed ASSERT leaves only this helper, not the test; callers check HasFatalFailure
        // before they go on.
        ASSERT_TRUE(form.InitApplication());
        form.show();
        QCoreApplication::processEvents();
        form.Button2->click();
        ASSERT_EQ(form.Wizard1->ActivePage(), "page2");
        // Goes through DataSetChooserFactory to FakeChooser, so log.during runs inside this press.
        form.btnDataSentaku->Click();
        form.Button2->click();
        ASSERT_EQ(form.Wizard1->ActivePage(), "page3");
    }
    // From page 3 with a period ending October 2019 to the summary.
    void ToPage5(TForm1& form, const std::string& file = "/tmp/unused.xml")
    {
        // These are cell indexes, not a count of months: from April, October would be 6 by plain
        // counting, but its cell is 8.
        form.xKikanPanel3a->SetStno(0);
        form.xKikanPanel3a->SetEdno(8);
        form.Button2->click();
        // With a caller the wizard skips page 4, so file is not used and the same press already
        // leads to page 5.
        if (!form.CallerGiven()) {
            ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
            form.Edit4a->setText(QString::fromStdString(file));
            form.Button2->click();
        }
        ASSERT_EQ(form.Wizard1->ActivePage(), "page5");
    }
    bool SummaryHas(const TForm1& form, const std::string& line)
    {
        // Kept in one variable so that begin and end belong to the same container.
        const auto lines = form.SummaryLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    bool SummaryHasPrefix(const TForm1& form, const std::string& prefix)
    {
        // Searching backwards from position 0 can match only at the start: "ab" finds "abc" but
        // not "xab".
        for (const std::string& l : form.SummaryLines())
            if (l.rfind(prefix, 0) == 0) return true;
        return false;
    }

    // Declared first, so it is built before the other members and destroyed after them.
    std::unique_ptr<apptest::ProgramEnv> env = std::make_unique<apptest::ProgramEnv>();
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<RecordingBoxes> boxes = std::make_shared<RecordingBoxes>();
    std::shared_ptr<platform::IDialogHost> previous;
    std::shared_ptr<IMessageBoxHost> previousBoxes;
    TForm1::TExportFactory previousFactory;
    TForm1::TDataSetChooserFactory previousChooser;
    std::function<std::string(QWidget*, const TSaveDialogRequest&)> previousSave;
    ChooserLog log;
};

}  // namespace wizardtest

using wizardtest::ChooserLog;
using wizardtest::FakeChooser;
using wizardtest::FakeExport;
using wizardtest::RecordingBoxes;
using wizardtest::RecordingHost;
using wizardtest::SetCompany;
using wizardtest::WizardPages;
using wizardtest::gDataErrorCode;
using wizardtest::gWriterCalls;
using wizardtest::gWriterOnMainThread;
