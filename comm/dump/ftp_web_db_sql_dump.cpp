/*
 * Runs the upload as one fixed chain in Upload: check the ID and number, write the dump, zip it,
 * ask for an FTP account, store the archive, report it. The parts share state through the members:
 * Request fills HeaderLines, HeaderValue reads the address, password and status from them, and
 * FtpUpload uses these and sets Status. The network steps start only while Status is "000".
 * Network errors become status codes, with the peer and reason kept by NoteFailure. A local object
 * in Upload closes the session and removes the dump on every way out.
 */
#include "comm/dump/ftp_web_db_sql_dump.h"

#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/common/utils_files.h"
#include "platform/archive/zip_archive.h"
#include "platform/net/https_client.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

const char* const kUserAgent = "Selvane";
const char* const kOk = "000";

std::string Env(const char* name)
{
    // An unset variable gives the empty text, so callers treat unset and empty alike.
    const char* v = std::getenv(name);
    return v ? std::string(v) : std::string();
}

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

bool SameName(const std::string& a, const std::string& b)
{
    // The cast to unsigned char below is needed because std::tolower is undefined for negative
    // char values.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// A query value: letters, digits and "-._~" as they are, anything else
// percent-encoded, so that no value can add parameters or break the request.
std::string QueryValue(const std::string& v)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Taken as unsigned char so that c >> 4 stays within 0 to 15 for bytes above 127. A blank,
    // 0x20, becomes "%20".
    for (unsigned char c : v) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// "host", "host:port" or "[v6]:port" of the X-Add header; port 21 unless given.
platform::FtpAccount FtpAddress(const std::string& address)
{
    platform::FtpAccount a;
    std::string host = address;
    // Brackets separate the colons of an IPv6 address from the one before the port: "[v6]:2121"
    // gives host "v6" and port 2121.
    if (!host.empty() && host.front() == '[') {
        const auto close = host.find(']');
        if (close != std::string::npos) {
            const std::string rest = host.substr(close + 1);
            host = host.substr(1, close - 1);
            if (rest.size() > 1 && rest[0] == ':') a.Port = std::atoi(rest.c_str() + 1);
        }
    } else if (const auto colon = host.find(':'); colon != std::string::npos && colon == host.rfind(':')) {
        // Reached with exactly one colon. Two or more without brackets mean a bare IPv6 address,
        // which is kept whole.
        a.Port = std::atoi(host.c_str() + colon + 1);
        host.erase(colon);
    }
    // std::atoi gives 0 for text that is no number, so "host:abc" falls back to 21, as does
    // "host:70000".
    if (a.Port <= 0 || a.Port > 65535) a.Port = 21;
    a.Host = host;
    return a;
}

}  // namespace

TFtpWebDbSqlDump::TFtpWebDbSqlDump() : dump_(std::make_unique<TWebDbSqlDump>())
{
    // The settings below are public members filled with defaults, so a caller may replace them
    // between construction and Upload.
    ServerHost = AppInfo.TesvoraServer;
    DumpFileName = dump_->FileName;
    ArchiveName = std::filesystem::path(DumpFileName).replace_extension(".zip").string();
    const std::string password = Env("HX_WEB_ARCHIVE_PASSWORD");
    ArchivePassword = password.empty() ? kDefaultArchivePassword : password;
    CaFile = Env("HX_WEB_ANALYSIS_CA_FILE");
    Limits = platform::NetLimitsFromEnvironment();
    Zipper = platform::ZipFiles;
    RunExchange = [](const std::function<void()>& step) { step(); };
}

TFtpWebDbSqlDump::~TFtpWebDbSqlDump() = default;

std::string TFtpWebDbSqlDump::Upload(const std::string& id, int dataNo)
{
    // "12-34" becomes "1234". This form names the dump, logs in to FTP and goes into both
    // requests. An ID of hyphens alone ends up empty and gives 801.
    CommId.clear();
    for (char c : id)
        if (c != '-') CommId += c;
    DataNo = dataNo;
    DumpName = "tesvo_d_" + CommId + "_" + std::to_string(DataNo);
    // Everything a former run left is reset, so one object can upload repeatedly without showing
    // an old failure.
    Status = kOk;
    FtpHost.clear();
    FtpPassword.clear();
    HeaderLines.clear();
    FailedWhere.clear();
    FailedText.clear();
    FailedCause = platform::NetError::Cause::Unknown;
    bool dumpWritten = false;

    // The final step, also when the dump writer raised.
    struct Final {
        // Declared before the first return. It holds dumpWritten by reference and so sees it turn
        // true later.
        TFtpWebDbSqlDump& self;
        const bool& dumpWritten;
        ~Final()
        {
            if (self.ftp_ && self.ftp_->Connected()) {
                // If the runner itself fails, the disconnect is made in place, and no exception
                // from the runner leaves the destructor.
                try {
                    self.RunExchange([&] { self.ftp_->Disconnect(); });
                } catch (...) {
                    self.ftp_->Disconnect();
                }
            }
            self.ftp_.reset();
            std::error_code ec;
            // Only a dump that this run has written is removed. The error_code overload keeps a
            // failed removal from throwing.
            if (dumpWritten) std::filesystem::remove(self.dump_->DumpPath, ec);
        }
    } final{*this, dumpWritten};

    if (CommId.empty()) return Status = "801";
    if (DataNo < 1 || DataNo > 10) return Status = "802";
    dump_->DatabaseName = DumpName;
    // An exception of the writer is not caught here. It reaches the caller after the final step
    // has run.
    if (!dump_->WriteDump()) return Status = "811";

    dumpWritten = true;
    const std::string dumpPath = dump_->DumpPath;
    if (GetFileSizeOf(dumpPath) <= 0) return Status = "812";

    const std::string folder = ExcludePathDelim(std::filesystem::path(dumpPath).parent_path().string());
    const std::string archivePath = folder + "/" + ArchiveName;
    std::error_code ec;
    // A leftover archive of an earlier run must go first, or the size check below could take it
    // for the new one.
    std::filesystem::remove(archivePath, ec);
    try {
        EnsureDirectory(folder);
        if (Zipper("-D -P " + ArchivePassword + " -q -j", "\"" + archivePath + "\"", "\"" + dumpPath + "\"") != 0)
            return Status = "813";
    } catch (const std::exception&) {
        Status = "813";
    }
    // A ZIP archive without entries consists of its 22-byte end record, so a file of that size or
    // less holds no dump. A missing or unreadable file is meant to fall under the same test.
    if (GetFileSizeOf(archivePath) <= 22) Status = "814";
    if (Status != kOk) return Status;

    // 831 means that no answer came. A refusal by the service arrives as X-Status in a proper
    // answer instead.
    if (!Request("/request.php?pmd=1000&fnm=" + QueryValue(CommId))) return Status = "831";
    // The three values have to be taken out now, since the next Request clears HeaderLines.
    FtpHost = HeaderValue(HeaderLines, "X-Add");
    FtpPassword = HeaderValue(HeaderLines, "X-Pas");
    Status = HeaderValue(HeaderLines, "X-Status");
    // An answer without X-Status gives "", which differs from "000" and so ends the upload too.
    if (Status != kOk) return Status;

    FtpUpload(archivePath);
    if (Status != kOk) return Status;

    DataVersionText = ReportVersion(AccInf.DataVerMajor, AccInf.DataVerMinor1, AccInf.DataVerMinor2);
    char no[8];
    std::snprintf(no, sizeof no, "%d", DataNo);
    if (!Request("/request.php?pmd=1100&fnm=" + QueryValue(CommId) + "&dno=" + no + "&dvr=" +
                 QueryValue(DataVersionText) + "&fpa=" + QueryValue(ArchivePassword)))
        return Status = "831";
    return Status = HeaderValue(HeaderLines, "X-Status");
}

bool TFtpWebDbSqlDump::Request(const std::string& query)
{
    // Cleared first so that a failed request leaves no headers of the one before. True means only
    // that an answer came, whatever its status.
    HeaderLines.clear();
    // Without a host no NoteFailure is made, so FailedWhere stays empty and the caller has no peer
    // to name.
    if (ServerHost.empty()) return false;
    try {
        platform::HttpsAnswer answer;
        // The answer is filled by reference and read on the next line, so RunExchange must not
        // return before the step has ended.
        RunExchange([&] { answer = platform::HttpsGet("https://" + ServerHost + query, kUserAgent, CaFile, Limits); });
        HeaderLines = SplitHeaderLines(answer.Headers);
        return true;
    } catch (const platform::NetError& e) {
        NoteFailure(ServerHost.find(':') == std::string::npos ? ServerHost + ":443" : ServerHost, e);
        return false;
    }
}

void TFtpWebDbSqlDump::NoteFailure(const std::string& where, const platform::NetError& e)
{
    FailedWhere = e.Where().empty() ? where : e.Where();
    FailedCause = e.GetCause();
    FailedText = e.what();
}

void TFtpWebDbSqlDump::FtpUpload(const std::string& archivePath)
{
    platform::FtpAccount account = FtpAddress(FtpHost);
    account.User = CommId;
    account.Password = FtpPassword;
    account.Limits = Limits;
    // Kept in the member, not in a local, so that the final step of Upload can close the session
    // if a step fails.
    ftp_ = std::make_unique<platform::FtpClient>(account);
    const std::string where = account.Host + ":" + std::to_string(account.Port);
    // Each step: its status when it fails.
    const auto step = [&](const char* failed, const std::function<void()>& run) {
        try {
            RunExchange(run);
            return true;
        } catch (const platform::NetError& e) {
            NoteFailure(where, e);
            Status = failed;
            return false;
        }
    };
    char dir[16];
    // The number is padded to two digits: 3 gives "./03" and 10 gives "./10".
    std::snprintf(dir, sizeof dir, "./%.2d", DataNo);
    // The first failing step stops the chain and leaves its own code in Status; on success Status
    // stays "000".
    if (!step("821", [&] { ftp_->Connect(); }) || !step("823", [&] { ftp_->ChangeDir(dir); }) ||
        !step("824", [&] { ftp_->Put(archivePath, ArchiveName); }))
        return;
    // QUIT; the session does not report its answer, so 822 cannot arise here.
    RunExchange([&] { ftp_->Disconnect(); });
}

std::vector<std::string> TFtpWebDbSqlDump::SplitHeaderLines(const std::string& raw)
{
    std::string text;
    for (std::size_t i = 0; i < raw.size();) {
        // This compares the six literal characters, not control codes. Near the end of the text
        // the compared piece is shorter and cannot match.
        if (raw.compare(i, 6, "#$D#$A") == 0) {
            text += "\r\n";
            i += 6;
        } else {
            text += raw[i++];
        }
    }
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        // For "\r\n" the CR ends the line and the LF leaves an empty piece, which is skipped here
        // together with blank lines.
        if (end > pos) lines.push_back(text.substr(pos, end - pos));
        pos = end + 1;
    }
    return lines;
}

std::string TFtpWebDbSqlDump::HeaderValue(const std::vector<std::string>& headerLines, const std::string& name)
{
    for (const std::string& line : headerLines) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        // The first matching line wins. As only the first colon splits, "X-Add: host:2121" keeps
        // "host:2121" as its value.
        if (SameName(Trim(line.substr(0, colon)), name)) return Trim(line.substr(colon + 1));
    }
    return "";
}

std::string TFtpWebDbSqlDump::ReportVersion(int major, int minor1, int minor2)
{
    // 7.5.0 and 8.0.1 give "8.0.0". From 8.0.2 on the third number is dropped, so 8.0.2 also gives
    // "8.0.0" and 9.1.3 gives "9.1.0".
    if (major < 8 || (major == 8 && minor1 == 0 && minor2 < 2)) return "8.0.0";
    return std::to_string(major) + "." + std::to_string(minor1) + ".0";
}

std::string TFtpWebDbSqlDump::StatusText(const std::string& status)
{
    static const std::map<std::string, std::string> texts = {
        {"000", "正常終了"},
        {"001", "「rvaimu」データ無し"},
        {"002", "「rvaimu」データより、認証不許可"},
        {"003", "「FtpUsers」データ無し"},
        {"801", "通信IDなし"},
        {"802", "データリスト番号不正"},
        {"811", "SQLDumpファイル作成失敗"},
        {"812", "SQLDumpファイル作成失敗(結果0バイト)"},
        {"813", "SQLDumpファイルZip圧縮失敗"},
        {"814", "SQLDumpファイルZip圧縮失敗(結果0バイト)"},
        {"821", "FTP コネクト失敗"},
        {"822", "FTP ログアウト失敗"},
        {"823", "FTP ディレクトリ移動失敗"},
        {"824", "FTP アップロード失敗"},
        {"825", "FTP ダウンロード失敗"},
        {"831", "HTTP GET失敗"},
        {"900", "ユーザーエージェント不正"},
        {"901", "制御モード不明"},
        {"902", "通信ID不明"},
        {"903", "該当制御コード無し"},
        {"911", "データ管理番号不正"},
        {"912", "データバージョン不正"},
        {"913", "データバージョン内容不正"},
        {"921", "Zipオープン失敗"},
        {"922", "Zip解凍パスワード失敗"},
        {"923", "Zip展開失敗"},
        {"924", "SQLDumpファイル不明"},
        {"999", "サーバープログラム例外エラー"},
    };
    const auto it = texts.find(status);
    return it != texts.end() ? it->second : "原因不明のエラー発生";
}
