/*
 * Turns one Firebird error into log entries, a message box and, depending on the code, a
 * reconnection or the end of the program. HandleFbAccessError takes these steps in that order, so
 * the log is tried before a box waits for the user. After a network error ReconnectAfterLoss
 * forces both databases closed and opens them again through DM. FbConnectionLost is the shared
 * state: once it is set, the handler ignores later errors while the program ends.
 */
#include "db/fb_error_handler.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/application.h"
#include "platform/datetime.h"
#include "platform/sjis.h"

#include <cstdio>
#include <fstream>

const char* const kFbRestartText =
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）"
    "\rアプリケーションが終了しましたら再起動して下さい。\r";
const char* const kFbConnectionLostText =
    "何らかの原因でネットワークが物理的に切断されている か Firebirdサービス(RDBMS)との通信が切断されました。"
    "\r\r[OK]ボタンを押すとアプリケーションの終了処理に入ります。（[OK]後、何回かメッセージが表示される場合があります）"
    "\rアプリケーションが終了しましたら再起動して下さい。\r";
const char* const kFbSharedDataNote = "\r※注意 共有サーバーのデータ利用時は自動保管されません。\r";

namespace {

constexpr std::int64_t kBugCheck = 335544333;
constexpr std::int64_t kNetworkError = 335544721;

// CP932 for the log; a character without a CP932 form becomes "?".
std::string ToLogBytes(const std::string& utf8)
{
    return platform::Utf8ToSjis(platform::ReplaceNonSjis(utf8, "?"));
}

// The one format used here fits the buffer: its text takes 22 bytes in UTF-8, the longest number
// 20 and the terminator 1, so 43 of 64.
std::string Format(const char* fmt, long long n)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, n);
    return buf;
}

void ShowLostConnection()
{
    std::string text = kFbConnectionLostText;
    if (ConnectMode == 0) text += kFbSharedDataNote;
    platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK);
    platform::ApplicationTerminate();
}

// Up to five attempts to force a connection closed; true when it is closed.
bool ForceDisconnect(platform::fb::Database& db)
{
    // A throw from ForceClose only uses up one attempt. A database that is already closed skips
    // the loop and gives true.
    for (int attempt = 0; attempt < 5 && db.Connected(); ++attempt) {
        try {
            db.ForceClose();
        } catch (...) {
        }
    }
    return !db.Connected();
}

void ReconnectAfterLoss()
{
    bool failed = false;
    if (!DM) {
        failed = true;
    } else {
        if (!ForceDisconnect(DM->IBDatabaseDEF)) failed = true;
        else if (!DM->fnAccDefConnected(SystemDef.HostName, 1) || !DM->IBDatabaseDEF.Connected()) failed = true;
    }
    if (failed) {
        // Set before the box opens, so that HandleFbAccessError returns at once for errors raised
        // from here on.
        FbConnectionLost = 1;
        ShowLostConnection();
    }
    if (DM) {
        const bool closed = ForceDisconnect(DM->IBDatabaseDAT);
        // With empty Params the company database is not opened again, and that does not count as a
        // failure.
        if (!DM->IBDatabaseDAT.Params.empty()) {
            if (!closed) failed = true;
            else if (!DM->fnAccDatConnected(SystemDef.HostName, SystemDef.DataDir, 0) || !DM->IBDatabaseDAT.Connected())
                failed = true;
        }
    }
    if (failed) {
        FbConnectionLost = 1;
        ShowLostConnection();
    }
}

}  // namespace

void ShowErrorDetail(const std::string& message, const std::string& detail, platform::MsgType type)
{
    if (message.empty() && detail.empty()) return;
    std::string text = message;
    if (!detail.empty()) text += "\r\r[詳細情報]\r" + detail;
    platform::MessageDlg(text, type, platform::mbOK);
}

std::vector<std::string> FbAccessLogLines(const EIBError& e, const std::string& where)
{
    // Without a data module the entry is still built, with an empty database name.
    const std::string dbName = DM ? DM->IBDatabaseDAT.DatabaseName : std::string();
    std::string line1 = platform::FormatDateTime("yyyy/mm/dd hh:nn:ss", platform::Now()) + "," + SystemDef.ComputerName +
                        "," + std::to_string(SystemDef.OpCode) + ",Serial=" + SystemDef.SerialNo +
                        ",AppVer=" + SystemDef.AppVersion + ",DBName=" + SystemDef.HostName + ":" + dbName +
                        ",DataVer=" + DataVerText;
    std::string line2 = "Error=" + where + " [" + std::to_string(e.IBErrorCode()) + "] (" + std::to_string(e.SQLCode()) +
                        ") " + GetIscErrorText(e.IBErrorCode(), e.SQLCode()) + "," + e.Message();
    return {line1, line2};
}

bool LogFbAccessLines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& l : lines) bytes += ToLogBytes(l) + "\r\n";
    bool ok = true;
    {
        // Binary mode keeps the CR LF as written. The second file is tried even when this one
        // fails.
        std::ofstream log(SystemDef.LogFolder + "/ErrFbAccess.log", std::ios::binary | std::ios::app);
        log << bytes;
        ok = ok && static_cast<bool>(log);
    }
    {
        std::ofstream txt(SystemDef.LogFolder + "/ErrFbAccess.txt", std::ios::binary | std::ios::trunc);
        txt << bytes;
        ok = ok && static_cast<bool>(txt);
    }
    return ok;
}

void HandleFbAccessError(const EIBError& e, const std::string& where, const std::string& message, bool reconnect)
{
    if (FbConnectionLost) return;
    try {
        // A log that cannot be written must not stop the message or the reconnection.
        LogFbAccessLines(FbAccessLogLines(e, where));
    } catch (...) {
    }

    const std::int64_t code = e.IBErrorCode();
    std::string text = message;
    // A bug check replaces the caller's message, so even a caller that passes an empty text gets a
    // box. The flag set here makes the code below choose the plain box and then the shutdown
    // instead of a reconnection.
    if (code == kBugCheck) {
        FbConnectionLost = 1;
        text = GetIscErrorText(code, e.SQLCode()) + kFbRestartText;
    }
    // An empty text skips only the box. A network error gets none here either: ReconnectAfterLoss
    // shows its own when reconnecting fails.
    if (!text.empty()) {
        if (FbConnectionLost) {
            if (ConnectMode == 0) text += kFbSharedDataNote;
            platform::MessageDlg(text, platform::MsgType::Error, platform::mbOK);
        } else if (code != kNetworkError) {
            const std::string detail = Format("IBXエラーコード:%lld", code) + "\r" + e.Message() + "\r" +
                                       GetIscErrorText(code, e.SQLCode());
            ShowErrorDetail(text, detail, platform::MsgType::Error);
        }
    }
    if (FbConnectionLost) {
        platform::ApplicationTerminate();
        return;
    }
    if (reconnect && code == kNetworkError) ReconnectAfterLoss();
}
