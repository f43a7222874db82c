#include "comm/relay/relay_messages.h"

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
        return status == "920" ? kCheckId : ServerError("", status);
    case Use::ShareFlag:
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
    return "";
}

}  // namespace

std::string Framed(const std::string& text) { return "　\r\n" + text + "\r\n "; }

std::string FailureMessage(Use use, Failure failure, const std::string& status)
{
    const std::string text = Text(use, failure, status);
    return text.empty() ? text : Framed(text);
}

}  // namespace relay
