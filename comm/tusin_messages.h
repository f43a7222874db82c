#pragma once
// The message boxes, texts and checks that several parts of the
// communication form share (the warning box is tusinpkg::Warning).
#include "db/data_module.h"
#include "platform/dialogs.h"

#include <string>

namespace tusinmsg {

inline void Inform(const std::string& text, unsigned buttons = platform::mbOK)
{
    platform::MessageDlg(text, platform::MsgType::Information, buttons);
}
inline bool Confirm(const std::string& text)
{
    return platform::MessageDlg(text, platform::MsgType::Confirmation, platform::mbYes | platform::mbNo) ==
           platform::mrYes;
}

inline bool CompanyConnected() { return DM && DM->IBDatabaseDAT.Connected(); }

inline const char* const kConnectFailed = "　\r\nデータの接続に失敗したため、データ選択画面を開きます。\r\n ";
inline const char* const kOwnConnectFailed =
    "ユーザーデータベースの接続処理に失敗しました。\rDBファイルが削除、破損 または 使用中の可能性がありますので接続パスを確認して下さい。";

}  // namespace tusinmsg
