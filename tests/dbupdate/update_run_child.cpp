// A program that runs the update of one company database as the update form
// runs it, for the tests that kill it midway:
//     dbupdate_run_child <root> [<point>]
// <root> holds data/ (the control database), data/d1/ (the company
// database), log/, work/, temp/ and docs/. At <point> the program ends its
// process group (itself and isql) with SIGKILL:
//     backup            while the backup is being written
//     isql:<v>:<text>   in step v's isql run, once its log holds text
//     before:<v>        as step v's isql run begins (the steps before it done)
//     slow:<v>:<file>   in step v's isql run, in a long loop that follows the
//                       step file <file> in the copy of the sql folder the
//                       run reads
//     work:<v>          after step v's script, before its work on the database
//                       (for the last step: before the run's record is removed)
//     restore           while an unfinished run's backup is being put back
//     fill:<v>          (no kill) as step v's isql run begins, a file takes
//                       every byte the disk has left
// Every message shown is appended to <root>/shown.txt and printed. Exit code: 0 the data
// reached the last version, 1 the run failed, 2 wrong arguments.
#include "db/common/accrecord.h"
#include "db/common/desktop_host.h"
#include "db/common/message_dialogs.h"
#include "db/data_module.h"
#include "dbupdate/db_update_box.h"
#include "platform/dialogs.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"
#include "tests/dbupdate/process_root.h"

#include <csignal>
#include <fcntl.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string root, point;
std::string lastScriptVersion;

std::string Read(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Also on the standard output: a full disk may refuse the file.
void Note(const std::string& text)
{
    std::ofstream(root + "/shown.txt", std::ios::app) << text << "\n";
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// The version of the step whose script lies in the work folder ("" when none).
std::string ScriptVersion()
{
    const std::string script = Read(root + "/work/hxzdataup.sql");
    const std::size_t at = script.find("UPDATE ACCVERSION SET MAJOR=");
    if (at == std::string::npos) return "";
    int a = 0, b = 0, c = 0;
    if (std::sscanf(script.c_str() + at, "UPDATE ACCVERSION SET MAJOR=%d,MINOR1=%d,MINOR2=%d", &a, &b, &c) != 3) return "";
    return std::to_string(a) + "." + std::to_string(b) + "." + std::to_string(c);
}

// The first column of a statement on the company database, through an
// attachment of its own beside isql's ("" when it fails).
std::string Ask(const std::string& sql)
{
    try {
        platform::fb::Database db;
        db.DatabaseName = SystemDef.DataDir + "/hxacc.fdb";
        db.Params = {"user_name=SYSDBA"};
        db.Open();
        platform::fb::Transaction tr(&db);
        tr.StartTransaction();
        platform::fb::Query q(&db, &tr);
        q.SQL.Add(sql);
        q.ExecQuery();
        const std::string v = q.Eof() ? "" : q.Fields(0).AsString();
        q.Close();
        tr.Commit();
        db.Close();
        return v;
    } catch (const std::exception&) {
        return "";
    }
}

const char* const kLoopEnd = "2000000000";

bool AnyFile(const std::string& folder, const std::string& ext)
{
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().extension() == ext) return true;
    return false;
}

bool Reached()
{
    const std::string v = ScriptVersion();
    // The services write the backup beside the database first (".fb_") and move it afterwards.
    if (point == "backup")
        return (AnyFile(root + "/data/d1", ".fb_") || AnyFile(root + "/temp", ".fbk")) &&
               !AnyFile(root + "/temp", ".run");
    if (point == "restore") return AnyFile(root + "/temp", ".run") && fs::exists(root + "/data/d1/hxacc.fdb.new");
    if (point.rfind("before:", 0) == 0) return v == point.substr(7);
    if (point.rfind("work:", 0) == 0) return v.empty() && lastScriptVersion == point.substr(5);
    if (point.rfind("slow:", 0) == 0)
        return v == point.substr(5, point.find(':', 5) - 5) &&
               Ask(std::string("SELECT COUNT(*) FROM MON$STATEMENTS WHERE MON$STATE = 1 AND MON$SQL_TEXT CONTAINING '") +
                   kLoopEnd + "'") == "1";
    if (point.rfind("isql:", 0) == 0) {
        const std::size_t colon = point.find(':', 5);
        return v == point.substr(5, colon - 5) && Read(root + "/work/hxzdataup.log").find(point.substr(colon + 1)) != std::string::npos;
    }
    return false;
}

// Takes every byte the data root's disk has left ("fill:<v>": as step v's isql run begins).
bool filled = false;
void FillTheDisk()
{
    filled = true;
    const int fd = ::open((root + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::string block(64 * 1024, '\0');
    for (std::size_t size = block.size(); size > 0; size /= 2)
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    ::fsync(fd);
    ::close(fd);
    Note("the disk is full");
}

class KillingHost : public IDesktopHost {
public:
    void ProcessMessages() override
    {
        if (point.rfind("fill:", 0) == 0) {
            if (!filled && ScriptVersion() == point.substr(5)) FillTheDisk();
            return;
        }
        if (!point.empty() && Reached()) {
            Note("killed at " + point);
            ::kill(0, SIGKILL);
        }
        const std::string v = ScriptVersion();
        if (!v.empty()) lastScriptVersion = v;
    }
};

class NotingDialogs : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType, unsigned buttons, const std::string&) override
    {
        Note(text);
        return platform::DefaultResult(buttons);
    }
};

class NotingBoxes : public IMessageBoxHost {
public:
    int ShowMessageBox2(TMessage2InfoRec& info) override
    {
        for (const auto& line : info.Lines)
            if (!line.Text.empty()) Note(line.Text);
        return 1;
    }
    int ShowMessageBox(TMessageInfoRec& info) override
    {
        Note(info.MainText);
        return 1;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) return 2;
    ::setpgid(0, 0);
    root = argv[1];
    point = argc == 3 ? argv[2] : "";
    dutest::UseProcessRoot(root);
    if (point.rfind("slow:", 0) == 0) {
        // The step's script goes on for a long while after that file.
        const std::string v = point.substr(5, point.find(':', 5) - 5);
        int a = 0, b = 0, c = 0;
        std::sscanf(v.c_str(), "%d.%d.%d", &a, &b, &c);
        fs::copy(SystemDef.SqlFolder, root + "/sql", fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        SystemDef.SqlFolder = root + "/sql";
        std::ofstream(root + "/sql/" + std::to_string(a) + std::to_string(b) + std::to_string(c) + "/" +
                          point.substr(point.find(':', 5) + 1),
                      std::ios::app)
            << "SET TERM ^ ;\r\nEXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < " << kLoopEnd
            << ") DO I = I + 1; END^\r\nSET TERM ; ^\r\n";
    }
    SetDesktopHost(std::make_shared<KillingHost>());
    platform::SetDialogHost(std::make_shared<NotingDialogs>());
    SetMessageBoxHost(std::make_shared<NotingBoxes>());
    CreateDataModule();
    int rc = 1;
    if (DM->fnAccDefConnected("", 1) && DM->fnAccDatConnected("", SystemDef.DataDir, 0)) {
        TDbUpdateBox box;
        box.Setup(1, "");
        rc = box.NeedUpdate && box.btnOkClick() == platform::mrOk && box.Success() ? 0 : 1;
    }
    FreeDataModule();
    return rc;
}
