// Benchmark of the long operations of the windows, not a test: the demo data
// root with its first company's journal made large (HX_BENCH_ROWS rows of
// SIWAKE and as many of SIWAKE2, default 2,000,000), then each operation of a
// table run through its window's own handler with a 50 ms timer on the
// window thread, and its standard tool run right after it on the same files.
// The stand-alone operations come first, then the same data set on a
// Firebird server on 127.0.0.1. With HX_BENCH_BUSY_DISK=1 a writer keeps the
// disk busy beside them (BusyDisk). One line per operation: wall time, the
// longest gap between two ticks of the timer, whether a wait form showed,
// the tool's time, their ratio, and the peak resident set during it.
//
//   scripts/bench-window [rows]
#include "tests/dataselect/window_bench_fixture.h"

#include "app/form1.h"
#include "comm/data_tusin.h"
#include "dataselect/forms/data_sentaku_box.h"
#include "dataselect/forms/data_syosai_info_box.h"
#include "dataselect/forms/file_operation_box.h"
#include "dataselect/forms/pr_data_list.h"
#include "db/data_module.h"
#include "platform/archive/lha_archive.h"
#include "print/model/engine_state.h"
#include "print/model/kvx_def.h"
#include "print/print_fonts.h"
#include "print/print_loop.h"
#include "print/qt_printer_system.h"
#include "platform/sjis.h"
#include "tests/support/fake_relay_server.h"
#include "tests/support/firebird_server.h"
#include "tests/support/ftp_server.h"
#include "ui/xplbutton.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace windowbench;
namespace fs = std::filesystem;

namespace {

int Choose(TFileOperationBox& box, const std::string& folder)
{
    box.SetListText(folder);
    box.btnOKClick();
    return box.result();
}

// Where one run of the data-selection operations works: the company, two
// empty rows, and how the tools reach the database ("" for the embedded
// engine, else the server's host part).
struct Place {
    std::string prefix;   // of the operations' names
    std::string company, copyRow, restoreRow, backupFolder;
    std::string host;
};

class WindowBench : public WindowBenchBase {
protected:
    // The copy (F2 on the company, F2 on an empty row), the damage check of
    // the wizard's data set, the save (F6) into a folder of the user's and
    // the restore (F7) of that backup onto another empty row.
    std::vector<Operation> SentakuOperations(TDataSentakuBox* box, const Place& p)
    {
        const std::string db = p.company + "/hxacc.fdb";
        const std::string dbSpec = p.host.empty() ? db : p.host + ":" + db;
        const std::string tools = tools_ + "/" + p.prefix;
        fs::create_directories(tools);
        // Server mode: the tools go through the service manager like the program.
        std::vector<std::string> gbak = {"gbak"};
        if (!p.host.empty()) gbak.insert(gbak.end(), {"-se", p.host + ":service_mgr"});
        else gbak.insert(gbak.end(), {"-user", "SYSDBA"});
        const auto with = [](std::vector<std::string> argv, const std::vector<std::string>& more) {
            argv.insert(argv.end(), more.begin(), more.end());
            return argv;
        };
        // The program's copy flushes its files to the disk before the copy
        // takes the target's place: cp -a with the same flush, and cp -a alone.
        const auto cpThenSync = [=, name = p.prefix + "copy"] {
            const auto t0 = Clock::now();
            RunTool({"cp", "-a", p.company, tools + "/copy"}, tools + "/cp.out");
            std::printf("window-bench %-15s cp -a alone %.3f s\n", name.c_str(), Seconds(t0));
            std::vector<std::string> sync = {"sync"};
            for (const auto& e : fs::recursive_directory_iterator(tools + "/copy"))
                if (e.is_regular_file()) sync.push_back(e.path().string());
            RunTool(sync, tools + "/sync.out");
        };
        Tool copyTool = p.host.empty() ? Tool{"cp-a+sync", cpThenSync}
                                       : Tool{"gbak-b+c", [=] {
                                             RunTool(with(gbak, {"-b", db, tools + "/copy.fbk"}), tools + "/copy-b.out");
                                             RunTool(with(gbak, {"-c", tools + "/copy.fbk", tools + "/copy.fdb"}),
                                                     tools + "/copy-c.out");
                                         }};
        std::vector<std::string> gfix = {"gfix", "-v", "-full"};
        if (p.host.empty()) gfix.insert(gfix.end(), {"-user", "SYSDBA"});
        gfix.push_back(dbSpec);
        return {
            {p.prefix + "copy",
             [=] {
                 ASSERT_TRUE(box->SelectDataFolder(p.company));
                 box->PressKey(Qt::Key_F2);
                 ASSERT_TRUE(box->CopyPending());
                 ASSERT_TRUE(box->SelectDataFolder(p.copyRow));
                 box->PressKey(Qt::Key_F2);
                 ASSERT_FALSE(box->CopyPending());
                 ASSERT_TRUE(fs::exists(p.copyRow + "/hxacc.fdb"));
             },
             copyTool},
            {p.prefix + "validate",
             [=] {
                 int result = 0;
                 SystemDef.DataBroken = 1;   // cleared by a check that ran through
                 VerifyDataSet(p.host, p.company, 1, result);
                 ASSERT_EQ(SystemDef.DataBroken, 0);
             },
             CommandTool("gfix-v", gfix, tools)},
            {p.prefix + "save",
             [=] {
                 ASSERT_TRUE(box->SelectDataFolder(p.company));
                 TDataSentakuBox::RunFileDialog = [=](TFileOperationBox& d) { return Choose(d, p.backupFolder); };
                 ASSERT_EQ(box->SaveData(), 1);
                 ASSERT_TRUE(fs::exists(p.backupFolder + "/hxacc.fbk"));
             },
             CommandTool("gbak-b", with(gbak, {"-b", db, tools + "/hxacc.fbk"}), tools)},
            {p.prefix + "restore",
             [=] {
                 ASSERT_TRUE(box->SelectDataFolder(p.restoreRow));
                 TDataSentakuBox::RunFileExDialog = [=](TFileOperationBoxEx1& d) { return Choose(d, p.backupFolder); };
                 ASSERT_EQ(box->RestoreData(), 1);
                 ASSERT_TRUE(fs::exists(p.restoreRow + "/hxacc.fdb"));
             },
             CommandTool("gbak-c", with(gbak, {"-c", tools + "/hxacc.fbk", tools + "/restored.fdb"}), tools)},
            // F7 of the details dialog: a backup and restore of the data set
            // (on the server, of its copy in the work folder, put back after).
            {p.prefix + "rebuild",
             [=, this, name = demo_.companies.at(0).name] {
                 TDataListRec rec;
                 rec.REC = 1;
                 rec.SHOUGOU = name;
                 TDataSyosaiInfoBox details;
                 details.ServerMode = p.host.empty() ? 0 : 1;
                 details.ListRec = &rec;
                 details.DataPath = p.company;
                 details.ListName = rec.SHOUGOU;
                 details.ApplySettings(1);
                 // On the server the work copy lies in a work folder of the server's.
                 const std::string temp = SystemDef.TempFolder;
                 if (!p.host.empty()) {
                     SystemDef.TempFolder = SystemDef.ServerTempDir + "/rebuild";
                     fs::create_directories(SystemDef.TempFolder);
                 }
                 details.FKeyClick(7);
                 SystemDef.TempFolder = temp;
                 details.ListRec = nullptr;
                 std::string shown;
                 for (const dmtest::Shown& m : dialogs_->shown) shown += m.text + "\n";
                 ASSERT_TRUE(details.Rebuilt) << shown;
             },
             {"gbak-b+c", [=] {
                  RunTool(with(gbak, {"-b", db, tools + "/rebuild.fbk"}), tools + "/rebuild-b.out");
                  RunTool(with(gbak, {"-c", tools + "/rebuild.fbk", tools + "/rebuild.fdb"}), tools + "/rebuild-c.out");
              }}},
        };
    }

    // The data list of a large office (20,120 rows, 366 pages) printed to a
    // PDF printer through the engine's print loop.
    Operation PrintOperation()
    {
        return {"print", [this] {
                    auto pdf = QtPrinterSystem::ForPdf({QString::fromStdString(tools_ + "/list.pdf")});
                    QtJobPrinter printer(*pdf);
                    TPrintLoop loop(printer);
                    KvxDef = KvxDefaults();
                    InitEngineState(*pdf, InstalledFontFamilies(), &loop);
                    PrintLoopHooks.PrintDialog = [](TStartPrintDlg&) { return true; };
                    TPrDataList list;
                    TPrintDlgBox::InitDefaultPrintRec(list.PrintRec);
                    for (int i = 1; i <= 20120; ++i) {
                        TDataSentakuRec r;
                        r.REC = i;
                        r.ENTTEXT = r.DispName = "会社" + std::to_string(i);
                        r.NENDO = 3;
                        r.KikanText = "2019/04/01～2020/03/31";
                        r.DATACODE = "C" + std::to_string(i);
                        r.PASNAME = local_ + "/" + std::to_string(i);
                        list.Rows.push_back(r);
                        list.DispIndex.push_back(i - 1);
                    }
                    list.PrintDataList(true);
                    PrintLoopHooks = {};
                    ResetEngineState();
                    KvxDef = KvxDefaults();
                    ASSERT_TRUE(fs::exists(tools_ + "/list.pdf"));
                },
                {}};
    }

    // The cloud check-in and check-out of the company through the
    // communication form, against the fake relay server and a local FTP
    // server; beside gbak and the archive library's calls alone on the same
    // backup (the package's encryption has no tool).
    std::vector<Operation> CloudOperations(TfmDataTusin& form, hxtest::FakeRelayServer& relay)
    {
        const std::string db = Company() + "/hxacc.fdb";
        const std::string fbk = tools_ + "/cloud.fbk", lzh = tools_ + "/cloud.lzh", out = tools_ + "/cloud";
        return {
            {"checkin",
             [&, db] {
                 SetCloud(db, "2026-12-10 08:00:00");
                 relay.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 03:12:00", "000"));
                 relay.SetAnswer(1823, hxtest::RelayStampedAnswer("20261216041500", "000"));
                 ASSERT_EQ(form.CloudShareSend(Company(), "", true), 0);
             },
             {"gbak-b+lha-lib", [=] {
                  RunTool({"gbak", "-b", "-user", "SYSDBA", db, fbk}, out + "-b.out");
                  fs::remove(lzh);
                  if (platform::LhaAddFile(lzh, fbk) != platform::LhaOk || !platform::UnlhaCheckArchive(lzh, 2))
                      Fail("the archive of " + fbk);
              }}},
            {"checkout",
             [&, db] {
                 SetCloud(db, "2026-12-01 00:00:00");
                 relay.SetAnswer(1833, hxtest::RelayStampedAnswer("2026/12/16 05:40:00", "000"));
                 ASSERT_EQ(form.CloudShareReceive(Company(), true), 0);
             },
             {"lha-lib+gbak-c", [=] {
                  fs::create_directories(out);
                  if (platform::LhaExtract(lzh, out) != platform::LhaOk) Fail("the extraction of " + lzh);
                  RunTool({"gbak", "-c", "-user", "SYSDBA", out + "/cloud.fbk", out + "/cloud.fdb"}, out + "-c.out");
              }}},
        };
    }

    // The wizard's choice of the company (its data-selection dialog answered
    // with the company's folder) and its close-down after the export.
    std::vector<Operation> WizardOperations(std::unique_ptr<TForm1>& form)
    {
        return {
            {"choice",
             [&] {
                 int asked = 0;
                 RunProcessProc = [&](const std::string&, int, const std::string&) {
                     if (asked++ > 0) return 2;   // a second dialog is cancelled
                     SystemDef.DataDir = Company();
                     return 1;
                 };
                 form->btnDataSentaku->Click();
                 ASSERT_TRUE(form->DataConnected);
                 ASSERT_EQ(asked, 1);
             },
             {}},
            {"close",
             [&] {
                 form->close();
                 ASSERT_FALSE(form->DataConnected);
             },
             {}},
        };
    }
};

TEST_F(WindowBench, TheLongOperationsOfALargeCompany)
{
    const char* env = std::getenv("HX_BENCH_ROWS");
    const int rows = env ? std::atoi(env) : 2000000;
    Populate(rows);
    ASSERT_TRUE(DM->fnAccDefConnected("", 1));
    const BusyDisk busy(root_ / "busy");

    // Stand-alone.
    {
        TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
        std::vector<Operation> ops = SentakuOperations(box, {"", Company(), Row(3), Row(4), root_ / "usb", ""});
        ops.push_back(PrintOperation());
        RunAll(rows, ops);
    }
    const TDM::TValidateResult checked = DM->ValidateFDBResult(TDM::kProtocolLocal, "", Company() + "/hxacc.fdb");
    if (checked != TDM::TValidateResult::Sound)
        std::printf("window-bench validate   the check did not run through (result %d)\n", static_cast<int>(checked));

    // The cloud check-in and check-out.
    {
        hxtest::FakeRelayServer relay;
        hxtest::FtpServer ftp;
        fs::create_directories(ftp.Path("05"));
        hxtest::ScopedEnv relayHost{"HX_RELAY_HOST", "localhost"}, relayPort{"HX_RELAY_PORT", std::to_string(relay.Port())},
            relayCa{"HX_RELAY_CA_FILE", relay.CaFile()}, serial{"HX_RELAY_INSTALL_SERIAL", "S1"},
            ftpPort{"HX_RELAY_FTP_PORT", std::to_string(ftp.Port())};
        const std::string area = CloudAreaAnswer(hxtest::FtpServer::Password);
        relay.SetAnswer(1723, area);
        relay.SetAnswer(1724, area);
        relay.SetAnswer(1730, hxtest::RelayStatusAnswer("000"));
        TfmDataTusin::DefaultStepPause = 0;
        TfmDataTusin form;
        RunAll(rows, CloudOperations(form, relay));
        if (!fs::exists(ftp.Path("05/jxacc.wen"))) std::printf("window-bench checkin    no package on the server\n");
    }

    // The wizard, its program folder and an installed product as the program finds them.
    {
        const std::string registry = root_ / "registry.ini";
        hxtest::WriteFileBytes(registry, platform::Utf8ToSjis("[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR12]\r\n"
                                                              "Product=Quillon財務\r\nVersion=12.0.3\r\n"));
        hxtest::ScopedEnv program{"HX_PROGRAM_DIR", std::string(HX_BINARY_DIR) + "/bin"}, installed{"HX_REGISTRY_FILE", registry};
        platform::fb::Database db;
        Open(db, Company() + "/hxacc.fdb");
        hxbench::Exec(db, "UPDATE ACCDEF1 SET CLOUD_LINE=0");   // no check-in at the close-down
        db.Close();
        const auto runProcess = RunProcessProc;
        auto form = std::make_unique<TForm1>(std::vector<std::string>{});
        form->show();
        RunAll(rows, WizardOperations(form));
        form.reset();
        RunProcessProc = runProcess;
    }

    // Server mode: the same company on a server on 127.0.0.1.
    {
        hxtest::ScopedEnv work{"HX_SERVER_WORK_DIR", root_ / "server-work"};
        hxtest::ScopedEnv roots{"HX_SERVER_DATA_ROOTS", root_.Path()};
        fs::create_directories(root_ / "server-work");
        hxtest::FirebirdServer server;
        const std::string sysDir = root_ / "server/data";
        StartServerMode(server, sysDir);
        TDataSentakuBox* box = OpenSentakuBox("SyoriType=0", forms_);
        RunAll(rows, SentakuOperations(box, {"server-", sysDir + "/0001", sysDir + "/0003", sysDir + "/0004",
                                             root_ / "server-usb", server.Host()}));
        EndServerMode();
    }
}

}  // namespace
