// The main road over the demo data root, through the real wizard (offscreen):
// the logon dialog, the choice of a demo company in the data-selection dialog, the whole fiscal year, the
// output file and Finish; the written file is compared with the golden
// figures of tests/app/golden.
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

namespace {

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

bool WaitFor(const std::function<bool()>& done, int timeoutMs = 30000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return done();
}

void AppendChildren(xmlNodePtr node, const std::string& prefix, std::ostringstream& out)
{
    for (xmlNodePtr c = node ? node->children : nullptr; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        xmlChar* text = xmlNodeGetContent(c);
        out << prefix << reinterpret_cast<const char*>(c->name) << "="
            << (text ? reinterpret_cast<const char*>(text) : "") << "\n";
        xmlFree(text);
    }
}

xmlNodePtr Child(xmlNodePtr node, const char* name)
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

FileFigures ReadFigures(const std::string& path)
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
        root_ = new schematool::DemoRoot(hxtest::CreateDemoRoot(options));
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

    static apptest::ProgramEnv* env_;
    static schematool::DemoRoot* root_;
    std::string folder_;
    std::shared_ptr<RecordingHost> host_ = std::make_shared<RecordingHost>();
    std::shared_ptr<RecordingBoxes> boxes_ = std::make_shared<RecordingBoxes>();
    std::shared_ptr<platform::IDialogHost> previousHost_;
    std::shared_ptr<IMessageBoxHost> previousBoxes_;
};

apptest::ProgramEnv* MainRoad::env_ = nullptr;
schematool::DemoRoot* MainRoad::root_ = nullptr;

TEST_F(MainRoad, GeneralCompanyFromLogonToTheWrittenFile)
{
    const std::string out = env_->Root() + "/docs/general.xml";
    {
        TForm1 form({});
        Run(form, "0001", out);
    }
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_TRUE(boxes_->texts.empty()) << ::testing::PrintToString(boxes_->texts);
    ExpectGolden(out, "demo-0001.txt");
    EXPECT_EQ(ReadFigures(out).functionId, "1");
}

TEST_F(MainRoad, SimplifiedCompanyStartedByACaller)
{
    hxtest::FakeCaller caller(4711);
    const std::string out = env_->Root() + "/caller-simplified.xml";
    {
        TForm1 form({"4711,1025,7," + out});
        Run(form, "0002", out);
    }
    EXPECT_TRUE(host_->texts.empty()) << ::testing::PrintToString(host_->texts);
    ExpectGolden(out, "demo-0002.txt");
    EXPECT_EQ(ReadFigures(out).functionId, "7");
    ASSERT_FALSE(caller.Received(1).empty());
    EXPECT_EQ(caller.Received(4).back(), "POST 1025 7 0");
}

// A company of 200,000 journal rows: the window keeps its event loop while
// the export reads and computes.
class BigJournal : public MainRoad {
protected:
    static void SetUpTestSuite()
    {
        MainRoad::SetUpTestSuite();
        const std::string path = root_->companies.at(0).folder + "/" + DefaultAppInfo().DataFile;
        platform::fb::Database db;
        db.DatabaseName = path;
        db.Params = {"user_name=SYSDBA", "lc_ctype=SJIS_0208"};
        db.Open();
        auto exec = [&db](const std::string& sql) {
            platform::fb::Transaction tr(&db);
            tr.StartTransaction();
            platform::fb::Query q(&db, &tr);
            q.ParamCheck = false;
            q.SQL.Add(sql);
            q.ExecQuery();
            tr.Commit();
        };
        // Copies of the demo journal under new numbers, without the running totals.
        exec("ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
        exec("EXECUTE BLOCK AS DECLARE K INTEGER = 1; DECLARE N INTEGER;\n"
             "BEGIN\n"
             "  SELECT COUNT(*) FROM SIWAKE INTO :N;\n"
             "  WHILE (K * N < 200000) DO BEGIN\n"
             "    INSERT INTO SIWAKE (REC,SWKREC,DELFLG,TAISHAKU,HIZUKE,KCODE,TAXCODE,TAXDC,NUK,ZEI,RIT,R_KCODE,\n"
             "      AUTCALCU,OLDRATE)\n"
             "    SELECT REC + :K * 1000000, SWKREC + :K * 1000000, DELFLG, TAISHAKU, HIZUKE, KCODE, TAXCODE, TAXDC,\n"
             "      NUK, ZEI, RIT, R_KCODE, AUTCALCU, OLDRATE FROM SIWAKE WHERE REC < 1000000;\n"
             "    INSERT INTO SIWAKE2 (REC,SWKREC,LINKKUB)\n"
             "    SELECT REC + :K * 1000000, SWKREC + :K * 1000000, LINKKUB FROM SIWAKE2 WHERE REC < 1000000;\n"
             "    K = K + 1;\n"
             "  END\n"
             "END");
        exec("ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
        db.Close();
    }
};

TEST_F(BigJournal, TheWindowKeepsItsEventLoopDuringTheExport)
{
    const std::string out = env_->Root() + "/docs/big.xml";
    QElapsedTimer clock;
    qint64 last = -1, longest = 0;
    int firings = 0;
    std::set<int> frames;
    QTimer probe;
    probe.setInterval(50);
    TForm1* shown = nullptr;
    hxtest::TempDir aviDir("hx-avi");
    std::ofstream(aviDir / "progress.avi").put('\0');
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        if (last >= 0) longest = std::max(longest, now - last);
        last = now;
        ++firings;
        if (shown && shown->xAnimeProgressDialog1->Handle())
            frames.insert(shown->xAnimeProgressDialog1->Handle()->Animation()->Frame());
    });
    {
        TForm1 form({});
        shown = &form;
        Run(form, "0001", out, [&] {
            // The wizard's progress window shows its animation when the program has one.
            SystemDef.ExeFolder = aviDir.Path();
            clock.start();
            probe.start();
        });
        probe.stop();
        shown = nullptr;
    }
    EXPECT_EQ(host_->texts, (std::vector<std::string>{"中間ファイルが作成されました。\r"}));
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_GE(firings, 3);
    // No stretch without events takes a large part of the export; a bound in
    // milliseconds would fail on a busy machine.
    const qint64 total = clock.elapsed();
    EXPECT_LT(longest * 3, total) << firings << " firings, longest gap " << longest << " ms of " << total << " ms";
    EXPECT_GE(frames.size(), 2u);   // the animation turned
}

}  // namespace
