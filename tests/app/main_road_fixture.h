#pragma once
// The main road over the demo data root, through the real wizard (offscreen):
// logon, the choice of a demo company in the data-selection dialog, the whole
// fiscal year, the output file and Finish, and the comparison of the written
// file with the golden figures of tests/app/golden. Shared by the tests that
// end on the main road.
#include "app/caller_guard.h"
#include "app/data_module_seam.h"
#include "app/form1.h"
#include "app/program.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/message_dialogs.h"
#include "db/data_module.h"
#include "platform/dialogs.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "ui/progress_dialog.h"
#include "tests/app/app_test_env.h"
#include "tests/support/fake_caller.h"
#include "tests/support/made_once.h"
#include "tools/demo_data.h"
#include "tools/schema_tool.h"
#include "ui/key_controls.h"
#include "ui/logon_box.h"
#include "ui/xkikanpanel.h"
#include "ui/xplbutton.h"
#include "ui/xwizard.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

namespace mainroad {

class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        return platform::DefaultResult(buttons);
    }
    std::vector<std::string> texts;
};

class RecordingBoxes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        for (const auto& line : info.Lines)
            if (!line.Text.empty()) texts.push_back(line.Text);
        return 1;
    }
    int ShowMessageBox(TMessageInfoRec&) override { return 1; }
    std::vector<std::string> texts;
};

// Runs action on the first modal dialog of type T that opens within timeoutMs.
template <class T>
void WhenModal(std::function<void(T*)> action, int timeoutMs = 20000)
{
    auto* timer = new QTimer;
    auto* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, action, timeoutMs] {
        T* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!dialog && clock->elapsed() < timeoutMs) return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (dialog) action(dialog);
    });
    timer->start(20);
}

inline bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

inline void AppendChildren(xmlNodePtr node, const std::string& prefix, std::ostringstream& out)
{
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        xmlChar* text = xmlNodeGetContent(c);
        out << prefix << reinterpret_cast<const char*>(c->name) << "="
            << (text ? reinterpret_cast<const char*>(text) : "") << "\n";
        xmlFree(text);
    }
}

inline xmlNodePtr Child(xmlNodePtr node, const char* name)
{
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE && std::string(reinterpret_cast<const char*>(c->name)) == name) return c;
    return nullptr;
}

// BASIC and every DATA section of the file, one "path=text" line per value,
// and the SYSTEM node's FUNCTIONID.
struct FileFigures {
    std::string figures;
    std::string functionId;
};

inline FileFigures ReadFigures(const std::string& path)
{
    FileFigures out;
    xmlDocPtr doc = xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET);
    if (!doc) return out;
    xmlNodePtr root = xmlDocGetRootElement(doc);
    std::ostringstream lines;
    AppendChildren(Child(root, "BASIC"), "BASIC/", lines);
    for (xmlNodePtr s = Child(root, "DATA") ? Child(root, "DATA")->children : nullptr; s; s = s->next)
        if (s->type == XML_ELEMENT_NODE) AppendChildren(s, std::string(reinterpret_cast<const char*>(s->name)) + "/", lines);
    out.figures = lines.str();
    if (xmlNodePtr id = Child(Child(root, "SYSTEM"), "FUNCTIONID")) {
        xmlChar* text = xmlNodeGetContent(id);
        out.functionId = text ? reinterpret_cast<const char*>(text) : "";
        xmlFree(text);
    }
    xmlFreeDoc(doc);
    return out;
}

class MainRoad : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        env_ = new apptest::ProgramEnv();
        schematool::DemoOptions options;
        options.appDataDir = env_->Root() + "/appdata";
        options.registryFile = env_->Root() + "/registry.ini";   // the program's registry store
        root_ = new schematool::DemoRoot(hxtest::CopyOfDemoRoot(options));
    }
    static void TearDownTestSuite()
    {
        delete root_;
        delete env_;
        root_ = nullptr;
        env_ = nullptr;
    }
    void SetUp() override
    {
        ResetAccRecordGlobals();
        callerguard::Reset();
        previousHost_ = platform::SetDialogHost(host_);
        previousBoxes_ = SetMessageBoxHost(boxes_);
        TForm1::LogonProc = LogonAndLoadOperatorSettings;
    }
    void TearDown() override
    {
        platform::SetDialogHost(previousHost_);
        SetMessageBoxHost(previousBoxes_);
        TForm1::LogonProc = nullptr;
        FreeProgramDataModule();
        callerguard::Reset();
        ResetAccRecordGlobals();
    }

    // Logon as the demo operator, the company of folder `company`, the whole
    // fiscal year, the output file (without a caller), Finish.
    void Run(TForm1& form, const std::string& company, const std::string& out,
             const std::function<void()>& beforeFinish = {})
    {
        ToPageTwo(form, company);
        ASSERT_FALSE(HasFatalFailure());
        // The data-selection dialog opens over the demo root; the company is picked and F12 pressed.
        bool chosen = false;
        WhenModal<TDataSentakuBox>([&](TDataSentakuBox* box) { chosen = box->ChooseDataFolder(folder_); });
        form.btnDataSentaku->Click();
        ASSERT_TRUE(chosen) << ::testing::PrintToString(host_->texts);
        EXPECT_EQ(SystemDef.DataDir, folder_);
        ASSERT_FALSE(form.DataInfoRows().empty()) << ::testing::PrintToString(host_->texts);
        form.Button2->click();
        ASSERT_EQ(form.Wizard1->ActivePage(), "page3");
        // The whole fiscal year is what page 3 offers for the demo companies.
        EXPECT_EQ(form.xKikanPanel3a->Stno(), 0);
        EXPECT_EQ(form.xKikanPanel3a->Edno(), 15);
        form.Button2->click();
        if (!form.CallerGiven()) {
            ASSERT_EQ(form.Wizard1->ActivePage(), "page4");
            form.Edit4a->setText(QString::fromStdString(out));
            form.Button2->click();
        }
        ASSERT_EQ(form.Wizard1->ActivePage(), "page5");
        if (beforeFinish) beforeFinish();
        form.Button2->click();
        EXPECT_FALSE(form.isVisible());
        EXPECT_EQ(form.ResultCode, 0) << ::testing::PrintToString(host_->texts);
    }

    // Logon as the demo operator, page 2; the company of folder `company` is the one to choose.
    void ToPageTwo(TForm1& form, const std::string& company)
    {
        folder_ = root_->dataRoot + "/data/" + company;
        ASSERT_TRUE(form.InitApplication());
        WhenModal<TLogonBox>([](TLogonBox* box) {
            box->txtOpCode->setText("10");
            box->txtPassword->clear();
            box->OKBtn->click();
        });
        form.show();
        ASSERT_TRUE(WaitFor([&] { return form.LoggedOn; })) << ::testing::PrintToString(host_->texts);
        EXPECT_EQ(SystemDef.OpName, "デモ担当者");

        form.Button2->click();
        ASSERT_EQ(form.Wizard1->ActivePage(), "page2");
    }

    // The file's figures against the golden file; a mismatch leaves the
    // file's figures beside the build for inspection.
    void ExpectGolden(const std::string& file, const std::string& golden)
    {
        ASSERT_TRUE(std::filesystem::exists(file));
        const std::string lint = "xmllint --noout '" + file + "' 2>/dev/null";
        EXPECT_EQ(std::system(lint.c_str()), 0) << file;
        const FileFigures got = ReadFigures(file);
        const std::string expected = hxtest::ReadFileBytes(std::string(HX_SOURCE_DIR) + "/tests/app/golden/" + golden);
        if (got.figures != expected) {
            const std::string dir = std::string(HX_BINARY_DIR) + "/golden-actual";
            std::filesystem::create_directories(dir);
            std::ofstream(dir + "/" + golden, std::ios::binary) << got.figures;
            ADD_FAILURE() << "figures differ from " << golden << "; written to " << dir;
        }
    }

    inline static apptest::ProgramEnv* env_ = nullptr;
    inline static schematool::DemoRoot* root_ = nullptr;
    std::string folder_;
    std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
    std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
    std::shared_ptr<platform::IDialogHost> previousHost_;
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
};

}  // namespace mainroad
