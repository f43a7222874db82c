/*
 * Turns a failed relay request into the text the user sees and, separately, logs network failures.
 * FailureMessage lets Text choose the sentence by use and kind of failure, then Framed wraps it
 * and adds the detail, which ConnectionDetail can build from the cause of a network error.
 * LogNetFailure stands apart from that path and takes the folder, computer name and OpCode from
 * the global SystemDef.
 */
#include "comm/relay/relay_messages.h"

#include "db/common/accrecord.h"
#include "platform/datetime.h"
#include "platform/sjis.h"

#include <fstream>

namespace relay {
namespace {

const char* const kNoConnect = "サーバーに接続出来ません。";
const char* const kNoConnectDone = "サーバーに接続出来ません。(完了処理)";
const char* const kCheckId = "サーバーに接続出来ません、通信IDを確認して下さい。";

std::string ServerError(const std::string& prefix, const std::string& status)
{
    return prefix + "サーバーエラー(" + status + ")";
}

std::string Text(Use use, Failure failure, const std::string& status)
{
    const bool conn = failure == Failure::Connection;
    const bool bad = failure == Failure::Status;
    switch (use) {
    case Use::ServerInfo:
        if (!bad) return kNoConnect;
        // Status "920" points to the communication ID only for ServerInfo and ShareFlag; the other
        // uses show it as a plain code, such as "完了処理サーバーエラー(920)".
        return status == "920" ? kCheckId : ServerError("", status);
    case Use::ShareFlag:
        // The empty text leaves FailureMessage unframed, so a caller can test for it.
        if (!bad) return "";
        return status == "920" ? kCheckId : ServerError("", status);
    case Use::CloudSendStart:
        if (bad) return ServerError("送信開始処理", status);
        return conn ? "サーバーに接続出来ません。(送信開始処理)" : "送信開始処理エラー";
    case Use::CloudReceiveStart:
        if (bad) return ServerError("受信開始処理", status);
        return conn ? "サーバーに接続出来ません。(受信開始処理)" : "受信開始処理エラー";
    case Use::CheckOutComplete:
    case Use::ReceiveComplete:
        if (bad) return ServerError("完了処理", status);
        return conn ? kNoConnectDone : "受信完了処理エラー";
    case Use::SendComplete:
        if (bad) return ServerError("", status);
        return conn ? kNoConnectDone : "送信エラー";
    case Use::Delete:
        return bad ? ServerError("", status) : kNoConnect;
    }
    // The switch has no default and handles each Use, so only a value outside the enum gets here.
    return "";
}

}  // namespace

std::string Framed(const std::string& text, const std::string& detail)
{
    return "　\r\n" + text + (detail.empty() ? "" : "\r\n" + detail) + "\r\n ";
}

std::string ConnectionDetail(const std::string& where, platform::NetError::Cause cause)
{
    using Cause = platform::NetError::Cause;
    const char* const check = "ネットワークの接続と通信設定を確認して下さい。";
    std::string why;
    switch (cause) {
    case Cause::TimedOut: why = std::string("サーバーから応答がありません。") + check; break;
    case Cause::Unresolved: why = std::string("サーバー名が見つかりません。") + check; break;
    case Cause::Untrusted: why = "証明書を確認できません。通信設定を確認して下さい。"; break;
    case Cause::Expired: why = "証明書の有効期限が切れています。"; break;
    case Cause::NameMismatch: why = "接続先の名前が証明書と一致しません。通信設定を確認して下さい。"; break;
    case Cause::BadAnswer: why = "サーバーの応答が正しくありません。"; break;
    case Cause::Broken: why = std::string("通信が途中で切れました。") + check; break;
    case Cause::Refused:
    // These two causes have no sentence of their own and show only the advice.
    case Cause::Unknown: why = check; break;
    }
    return where.empty() ? why : "接続先: " + where + "　" + why;
}

std::string ConnectionDetail(const platform::NetError& e) { return ConnectionDetail(e.Where(), e.GetCause()); }

std::string FailureMessage(Use use, Failure failure, const std::string& status, const std::string& detail)
{
    const std::string text = Text(use, failure, status);
    // A status answer proves the server was reached, so any connection detail passed in is
    // dropped.
    return text.empty() ? text : Framed(text, failure == Failure::Status ? "" : detail);
}

void LogNetFailure(const std::string& where, const std::string& text)
{
    if (SystemDef.LogFolder.empty()) return;
    const std::string entry = platform::FormatDateTime("yyyy/mm/dd hh:nn:ss", platform::Now()) + "," +
                              SystemDef.ComputerName + "," + std::to_string(SystemDef.OpCode) + ",Server=" + where +
                              "\r\nError=" + text + "\r\n";
    try {
        // Binary mode keeps each "\r\n" as written; text mode on Windows would turn it into
        // "\r\r\n".
        std::ofstream log(SystemDef.LogFolder + "/ErrTusin.log", std::ios::binary | std::ios::app);
        // Characters outside Shift-JIS become "?" first, because the conversion throws on them and
        // the entry would be lost.
        log << platform::Utf8ToSjis(platform::ReplaceNonSjis(entry, "?"));
    } catch (...) {
        // The message to the user matters more than the log.
    }
}

}  // namespace relay
