#pragma once
// The upload of the company data set to the web analysis service: the SQL
// dump (TWebDbSqlDump) packed into a password-protected ZIP archive, an FTP
// account asked of the service over HTTPS, the archive stored by FTP in the
// folder of the data number, and the upload reported to the service. Every
// step ends in a three-digit status; "000" is success.
//
// Settings (environment):
//   the service host          AppInfo.TesvoraServer ([Application] WebTesvoraServer of AppInfo.ini), "host[:port]"
//   HX_WEB_ANALYSIS_CA_FILE   PEM file of the CAs trusted for it     default: the system's CA store
//   HX_WEB_ARCHIVE_PASSWORD   password of the archive                default: kDefaultArchivePassword
//   HX_RELAY_CONNECT_TIMEOUT, HX_RELAY_IO_TIMEOUT   the time limits of the requests and the FTP upload
#include "comm/dump/web_db_sql_dump.h"
#include "platform/net/ftp_client.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The archive password the service expects unless an installation sets its own.
inline constexpr const char* kDefaultArchivePassword = "Tormed5061";

class TFtpWebDbSqlDump {
public:
    // SystemDef, AccInf and AppInfo must describe the connected company data set.
    TFtpWebDbSqlDump();
    ~TFtpWebDbSqlDump();
    TFtpWebDbSqlDump(const TFtpWebDbSqlDump&) = delete;
    TFtpWebDbSqlDump& operator=(const TFtpWebDbSqlDump&) = delete;

    // Runs the whole upload for the communication ID (with or without "-")
    // and the data number 1-10; gives the final status. Throws only the dump
    // writer's error for a dump file that cannot be opened.
    std::string Upload(const std::string& id, int dataNo);
    // The message of a status; any unknown one (the empty one too) gives
    // "原因不明のエラー発生".
    static std::string StatusText(const std::string& status);
    // The value of a header of an answer's raw header text ("" when absent):
    // each line is cut at its first ":", names compare without case, the
    // value is trimmed.
    static std::string HeaderValue(const std::vector<std::string>& headerLines, const std::string& name);
    // The raw header text as lines (a literal "#$D#$A" counts as a line end).
    static std::vector<std::string> SplitHeaderLines(const std::string& raw);
    // The data version the report names: "major.minor1.0", at least "8.0.0".
    static std::string ReportVersion(int major, int minor1, int minor2);

    std::string ServerHost;
    std::string FtpHost;
    std::string FtpPassword;
    std::string Status;
    std::string CommId;
    int DataNo = 0;
    std::string DumpName;
    std::string DumpFileName;
    std::string ArchiveName;
    std::string ArchivePassword;
    std::string CaFile;
    platform::NetLimits Limits;
    std::vector<std::string> HeaderLines;
    std::string DataVersionText;
    // The network failure that ended the upload: the peer ("host:port"), its
    // cause and the network layer's text; Where is "" when none did.
    std::string FailedWhere;
    platform::NetError::Cause FailedCause = platform::NetError::Cause::Unknown;
    std::string FailedText;

    // Runs each network step (the requests, the FTP steps); in place unless
    // the caller hands them to a worker thread.
    std::function<void(const std::function<void()>&)> RunExchange;

    // The archiver (platform::ZipFiles); replaceable for tests.
    std::function<int(const std::string& options, const std::string& zipFile, const std::string& files)> Zipper;
    // The dump writer.
    TWebDbSqlDump& DumpWriter() { return *dump_; }

private:
    bool Request(const std::string& query);
    void FtpUpload(const std::string& archivePath);
    void NoteFailure(const std::string& where, const platform::NetError& e);

    std::unique_ptr<TWebDbSqlDump> dump_;
    std::unique_ptr<platform::FtpClient> ftp_;
};
