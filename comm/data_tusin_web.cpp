// The hand-over of the data set to the web analysis service at the end of a
// data-set send (cloud kind 1).
#include "comm/data_tusin.h"

#include "comm/dump/ftp_web_db_sql_dump.h"
#include "comm/off_window.h"
#include "comm/relay/relay_messages.h"
#include "db/common/accrecord.h"
#include "platform/dialogs.h"

#include <QTableWidget>

bool TfmDataTusin::SendToWebAnalysis()
{
    std::string status;
    // A network failure adds the server and the reason as a third line.
    std::string detail;
    try {
        TFtpWebDbSqlDump upload;
        const int dataNo = grid_->currentRow() + 1;
        // The whole of it off the window thread: the dump reads the data set
        // and writes it out, the archive packs it, the exchanges wait for the network.
        status = tusinwork::OffWindow([&] { return upload.Upload(AccInf.WEB_HOLDER, dataNo); });
        if (!upload.FailedWhere.empty()) {
            relay::LogNetFailure(upload.FailedWhere, upload.FailedText);
            detail = "\r\n" + relay::ConnectionDetail(upload.FailedWhere, upload.FailedCause);
        }
    } catch (const std::exception& e) {
        // The dump file could not be opened: the writer's message says which.
        platform::MessageDlg(std::string("経営テスボラクラウドデータを送信できません。\r\n") + e.what(),
                             platform::MsgType::Error, platform::mbYes);
        return false;
    }
    if (status == "000") return true;
    platform::MessageDlg("経営テスボラクラウドデータを送信できません。 エラー : " + status + " " +
                             TFtpWebDbSqlDump::StatusText(status) + "\r\n" +
                             "経営テスボラクラウドサーバーメンテナンス中の可能性もあります。" + detail,
                         platform::MsgType::Error, platform::mbYes);
    return false;
}
