// The update step script, its step files and the isql run.
#include "dbupdate/db_update_step.h"

#include "db/common/desktop_host.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/firebird/fb_environment.h"
#include "platform/firebird/query.h"
#include "platform/private_files.h"
#include "platform/process.h"
#include "platform/sjis.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes beside the file, flushes and renames it over the file.
bool WriteBeside(const std::string& path, const std::string& bytes)
{
    const std::string tmp = path + ".tmp";
    std::FILE* f = platform::OpenNewFile(tmp);
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = ::fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    std::error_code ec;
    if (ok) fs::rename(tmp, path, ec);
    if (!ok || ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

// Appends the bytes and flushes them (the file is created when missing).
void AppendFlushed(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "ab");
    if (!f) return;
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fflush(f);
    ::fsync(fileno(f));
    std::fclose(f);
}

// Lines of a text ended by LF or CR LF (a last line without an end counts).
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(std::move(line));
        start = end + 1;
    }
    return lines;
}

std::string TrimBlanks(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return s.substr(b, e - b);
}

bool AtLeast(int a, int b, int c, int x, int y, int z)
{
    if (a != x) return a > x;
    if (b != y) return b > y;
    return c >= z;
}

std::string TimeText(TDateTime now)
{
    const platform::DateParts d = platform::DecodeDate(now);
    const platform::TimeParts t = platform::DecodeTime(now);
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", d.year, d.month, d.day, t.hour, t.minute, t.second);
    return buf;
}

bool Passed(const TDbUpdateStepFile& file)
{
    if (file.Use == TStepFileUse::NotMedical) return AccInf.IryouKubun == 1;
    if (file.Use == TStepFileUse::MedicalOnly) return AccInf.IryouKubun != 1;
    return file.Use == TStepFileUse::Never;
}

std::string WorkPath(const char* name) { return SystemDef.WinTempFolder + "/" + name; }

// isql beside the program, else Debian's isql-fb on PATH.
std::string IsqlTool()
{
    const std::string beside = SystemDef.ExeFolder + "/isql";
    std::error_code ec;
    if (!SystemDef.ExeFolder.empty() && fs::is_regular_file(beside, ec)) return beside;
    return "isql-fb";
}

}  // namespace

std::string DbUpdateVersionText(int major, int minor1, int minor2)
{
    return std::to_string(major) + "." + std::to_string(minor1) + "." + std::to_string(minor2);
}

std::string DbUpdateSubFolder(int major, int minor1, int minor2)
{
    return std::to_string(major) + std::to_string(minor1) + std::to_string(minor2);
}

std::string SqlQuoted(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string DbUpdateCommentText(const std::string& text)
{
    // A blank between '*' and '/' either way, so that nothing closes or opens a
    // comment; line breaks and other control characters become blanks.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
        if (!out.empty() && ((out.back() == '*' && c == '/') || (out.back() == '/' && c == '*'))) out += ' ';
        out += c;
    }
    return out;
}

std::string DbUpdateCommentLine(TDateTime now)
{
    return "/* " + TimeText(now) + "," + DbUpdateCommentText(SystemDef.ComputerName) + "," +
           std::to_string(SystemDef.OpCode) + " */";
}

// The form without a host name for server-based computing (":path") is one
// that isql cannot open, so it is given as a local path.
std::string DbUpdateDatabasePath(Byte kind)
{
    std::string path = kind == 0 ? SystemDef.SysDir + "/" + AccDataDefFile : SystemDef.DataDir + "/" + AccDataFile;
    if (!SystemDef.HostName.empty()) path = SystemDef.HostName + ":" + path;
    return path;
}

bool DbUpdateNeedsSetNames(Byte kind, int major, int minor1, int minor2)
{
    return kind == 0 ? AtLeast(major, minor1, minor2, 4, 0, 2) : AtLeast(major, minor1, minor2, 3, 0, 6);
}

std::string DbUpdateMemo(Byte kind, int major, int minor1, int minor2, TDateTime now)
{
    const std::string time = TimeText(now);
    const bool withOperator = kind == 0 ? AtLeast(major, minor1, minor2, 11, 0, 1) : AtLeast(major, minor1, minor2, 10, 0, 1);
    if (!withOperator) return time;
    std::string memo = time + "," + std::to_string(SystemDef.LoginCode) + "," + SystemDef.OpName + "," + SystemDef.ComputerName;
    const bool cut = kind == 0 || AtLeast(major, minor1, minor2, 10, 0, 5);
    if (cut) memo = TrimBlanks(FitLeft(memo, 127));
    return memo;
}

std::vector<std::string> DbUpdateVersionRow(const TDbUpdateStep& step, TDateTime now)
{
    const std::string memo = SqlQuoted(DbUpdateMemo(step.Kind, step.Major, step.Minor1, step.Minor2, now));
    const std::string numbers =
        std::to_string(step.Major) + "," + std::to_string(step.Minor1) + "," + std::to_string(step.Minor2);
    if (step.Kind == 0) {
        const std::string values = "VALUES(" + numbers + ",'" + memo + "');";
        if (step.SplitVersionInsert) return {"INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO)", values};
        return {"INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO) " + values};
    }
    return {"UPDATE ACCVERSION SET MAJOR=" + std::to_string(step.Major) + ",MINOR1=" + std::to_string(step.Minor1) +
                ",MINOR2=" + std::to_string(step.Minor2) + ",MEMO='" + memo + "'",
            "WHERE REC=1;"};
}

int ReadDbUpdateStepFiles(const TDbUpdateStep& step, std::vector<std::string>& lines)
{
    const std::string folder = SystemDef.SqlFolder + "/" + DbUpdateSubFolder(step.Major, step.Minor1, step.Minor2);
    for (const auto& file : step.Files) {
        const std::string path = folder + "/" + file.Name;
        std::error_code ec;
        const bool exists = fs::is_regular_file(path, ec);
        const bool passed = Passed(file);
        // A missing file ends the step: in the strict template every listed
        // file, in the others every file this kind of data reads.
        if (!exists && (step.Template == TDbUpdateTemplate::StrictFiles || !passed)) return kDbUpdateFileMissing;
        if (passed) continue;
        for (auto& line : SplitLines(platform::SjisToUtf8(ReadBytes(path))))
            if (!line.empty()) lines.push_back(std::move(line));
    }
    return kDbUpdateDone;
}

std::vector<std::string> BuildDbUpdateScript(const TDbUpdateStep& step, TDateTime now, int& result)
{
    result = kDbUpdateDone;
    std::vector<std::string> lines = {DbUpdateCommentLine(now), ""};
    if (DbUpdateNeedsSetNames(step.Kind, step.Major, step.Minor1, step.Minor2)) lines.push_back("SET NAMES SJIS_0208;");
    auto addVersion = [&] {
        for (auto& l : DbUpdateVersionRow(step, now)) lines.push_back(std::move(l));
        lines.push_back("COMMIT;");
    };
    auto addFiles = [&] {
        result = ReadDbUpdateStepFiles(step, lines);
        return result == kDbUpdateDone;
    };
    lines.insert(lines.end(), step.InlineSql.begin(), step.InlineSql.end());
    switch (step.Template) {
    case TDbUpdateTemplate::Inline: addVersion(); break;
    case TDbUpdateTemplate::LateFiles:
        if (!addFiles()) return {};
        lines.insert(lines.end(), step.AfterFilesSql.begin(), step.AfterFilesSql.end());
        addVersion();
        break;
    case TDbUpdateTemplate::EarlyFiles:
    case TDbUpdateTemplate::StrictFiles:
        addVersion();
        if (!addFiles()) return {};
        break;
    }
    lines.insert(lines.end(), step.TrailingSql.begin(), step.TrailingSql.end());
    lines.push_back("EXIT;");
    return lines;
}

bool SaveDbUpdateScript(const std::vector<std::string>& lines)
{
    std::string text;
    for (const auto& l : lines) text += l + "\r\n";
    std::string bytes;
    if (!platform::TryUtf8ToSjis(text, bytes)) return false;
    return WriteBeside(WorkPath(kDbUpdateScriptName), bytes);
}

bool DbUpdateLogFailed(const std::string& log)
{
    if (SplitLines(log).size() <= 2) return false;
    return log.find("failed") != std::string::npos || log.find("Error") != std::string::npos;
}

void SaveDbUpdateErrorLog(const std::string& log)
{
    std::string bytes = log;
    if (!bytes.empty() && bytes.back() != '\n') bytes += "\r\n";
    AppendFlushed(SystemDef.LogFolder + "/" + kDbUpdateErrorBase + ".log", bytes);
}

int RunIsqlScript(const std::string& versionText, const std::string& database)
{
    const std::string script = WorkPath(kDbUpdateScriptName);
    const std::string log = WorkPath(kDbUpdateLogName);
    int result = kDbUpdateDone;
    std::error_code ec;
    if (!fs::is_regular_file(script, ec)) {
        result = kDbUpdateFileMissing;
        platform::ShowMessage("更新ファイル(" + script + ")が見つかりません。\r処理を中止します。");
    } else {
        // The engine root is set up before the child inherits it, so that
        // isql can open a file the program holds.
        platform::fb::PrepareFirebirdEnvironment();
        // The database goes on the command line as the system spells its
        // path: the engine reads a file name in the locale's character set
        // (UTF-8 here), never the Shift-JIS of the script, and no quote in it
        // can end a statement. isql connects before the script runs, so the
        // connection's character set is given here too: the script's
        // "SET NAMES" would apply only to a later CONNECT, and a session
        // without one stores every Japanese character of a procedure's or
        // trigger's text as '?'.
        platform::ProcessOptions opt;
        opt.extraEnv = {{"ISC_USER", SystemDef.DbUser}, {"ISC_PASSWORD", SystemDef.DbPassword}};
        opt.whileWaiting = [] { DesktopHost().ProcessMessages(); };
        opt.fileMask = 077;   // the log beside the script is the user's alone
        const platform::ProcessResult r =
            platform::RunProcess({IsqlTool(), "-i", script, "-e", "-m", "-o", log, "-ch", "SJIS_0208", database}, opt);
        if (!r.started) {
            platform::ShowMessage("ISQL.EXEが起動できません。\r処理を中止します。");
            result = kDbUpdateNoIsql;
        } else {
            const std::string text = ReadBytes(log);
            // isql's exit status counts too: a failure with a short log is a failure.
            if (r.exitCode != 0 || DbUpdateLogFailed(text)) {
                result = kDbUpdateLogFailed;
                platform::MessageDlg("Ver " + versionText + "のデータベース更新に失敗しました。", platform::MsgType::Error,
                                     platform::mbOK);
                WriteBeside(SystemDef.LogFolder + "/" + kDbUpdateErrorBase + ".txt", text);
                SaveDbUpdateErrorLog(text);
            }
            fs::remove(script, ec);
        }
    }
    fs::remove(log, ec);
    return result;
}

int ExecDbUpdateScript(const TDbUpdateStep& step)
{
    int result = kDbUpdateDone;
    const auto lines = BuildDbUpdateScript(step, platform::Now(), result);
    if (result != kDbUpdateDone) return result;
    // A script that cannot be written is reported by the runner as missing.
    if (!SaveDbUpdateScript(lines)) {
        std::error_code ec;
        fs::remove(WorkPath(kDbUpdateScriptName), ec);
    }
    return RunIsqlScript(DbUpdateVersionText(step.Major, step.Minor1, step.Minor2), DbUpdateDatabasePath(step.Kind));
}

int RunDbUpdateDirectWork(Byte kind, const std::function<void(platform::fb::Query&)>& work)
{
    if (!DM) return kDbUpdateWorkFailed;
    // The window is painted once more before the work, which takes a while.
    DesktopHost().ProcessMessages();
    platform::fb::Database& db = kind == 0 ? DM->IBDatabaseDEF : DM->IBDatabaseDAT;
    platform::fb::Transaction& tr = kind == 0 ? DM->IBTransactionDEF : DM->IBTransactionDAT;
    const bool connectHere = !db.Connected();
    if (connectHere) {
        const bool ok = kind == 0 ? DM->fnAccDefConnected(SystemDef.HostName, 1)
                                  : DM->fnAccDatConnected(SystemDef.HostName, SystemDef.DataDir, 0);
        if (!ok) return kDbUpdateWorkFailed;
    }
    int result = kDbUpdateDone;
    const bool startHere = !tr.InTransaction();
    try {
        if (startHere) tr.StartTransaction();
        platform::fb::Query q(&db, &tr);
        work(q);
        q.Close();
        if (startHere) tr.Commit();
    } catch (...) {
        result = kDbUpdateWorkFailed;
        try {
            if (tr.InTransaction()) tr.Rollback();
        } catch (...) {
        }
    }
    if (connectHere) {
        if (kind == 0) {
            try {
                DM->IBDatabaseDEF.Close();
            } catch (...) {
                DM->IBDatabaseDEF.ForceClose();
            }
        } else {
            DM->fnAccDatDisconnect(SystemDef.DataDir, 0, 0);
        }
    }
    return result;
}

void DescribeDbUpdateUnits(Byte kind, TArrayDbUpdateListRec& table)
{
    for (const auto& unit : DbUpdateUnits()) {
        if (unit.Kind != kind) continue;
        for (auto& row : table)
            if (DbUpdateSubFolder(row.Major, row.Minor1, row.Minor2) == unit.Digits) unit.Describe(row);
    }
}
