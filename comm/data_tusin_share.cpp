// The cloud-share entry points of the communication form: check-in,
// check-out (or only its completion when the local copy is current), the
// receive into the work folder, the release of an area and the area lists.
#include "comm/data_tusin.h"

#include "comm/data_tusin_package.h"
#include "comm/relay/relay_answer.h"
#include "comm/relay/relay_messages.h"
#include "comm/tusin_dialogs.h"
#include "comm/tusin_messages.h"
#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/dialogs.h"

#include <cmath>
#include <functional>

namespace {

using platform::MsgType;

const char* const kAuthCheck = "クラウドシェア認証チェック";
const char* const kInUse = "現在使用中のため選択できません。 ";
const char* const kNoArea = "クラウド領域を選択していません。";

// The first n characters of a UTF-8 text.
std::string FirstChars(const std::string& s, std::size_t n)
{
    std::size_t i = 0;
    for (std::size_t count = 0; i < s.size() && count < n; ++count) {
        ++i;
        while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
    }
    return s.substr(0, i);
}

// The same second: CLOUD_TIME comes back from the database with its own rounding.
bool SameTime(TDateTime a, TDateTime b) { return std::fabs(a - b) * 86400.0 < 0.5; }

// Ends an entry point: the data disconnected when asked, the wait forms freed.
struct EntryEnd {
    TfmDataTusin* form;
    bool disconnect;
    std::function<void()> freeWait;
    ~EntryEnd()
    {
        if (disconnect) form->DisconnectCompanyData();
        freeWait();
    }
};

}  // namespace

void TfmDataTusin::BeginCloudKind(int kind)
{
    FSyoriType = kind;
    FBackupFileName = "jxacc.fbk";
}

void TfmDataTusin::ShowAuthWait()
{
    FreeWaitForms();
    WaitMessOwner = this;
    waitMess2_ = std::make_unique<TfmWaitMess2>();
    const int ppi = logicalDpiX() > 0 ? logicalDpiX() : 96;
    waitMess2_->resize(435 * ppi / 96, 194 * ppi / 96);
    waitMess2_->show();
    waitMess2_->SetStep(1, QString::fromUtf8(kAuthCheck), StepState::Running);
}

bool TfmDataTusin::ConnectCloudData(bool externalCaller)
{
    ConnectCompanyData(externalCaller);
    // Without the connection AccInf would still describe other data.
    return DM && DM->IBDatabaseDAT.Connected();
}

int TfmDataTusin::CloudArea() const
{
    const int area = AccInf.CLOUD_LINE;
    return area >= 1 && area <= 10 ? area : 0;
}

int TfmDataTusin::CloudShareSend(const std::string& dataPath, const std::string& waitCaption, bool externalCaller)
{
    BeginCloudKind(20);
    if (dataPath.empty()) return 1;
    FDataPath = dataPath;
    if (!waitCaption.empty()) FWaitCaption = waitCaption;
    FExternalCaller = externalCaller;
    EntryEnd end{this, true, [this] { FreeWaitForms(); }};
    if (!ConnectCloudData(externalCaller)) return 1;
    if (!ClearCloudLine(true)) {
        tusinpkg::Warning("データバージョンが取得できません。");
        return 1;
    }
    if (AccInf.CLOUD_LINE == 0) {
        tusinpkg::Warning("クラウドシェア領域が選択されていません。");
        return 1;
    }
    if (!GetServerInfo()) return 1;
    try {
        return SendDataSet() ? 1 : 0;
    } catch (const std::exception& e) {
        ShowExceptionError("クラウドシェアデータ送信処理中にエラーになりました。\r\n", e);
        return 1;
    }
}

int TfmDataTusin::CloudShareReceive(const std::string& dataPath, bool externalCaller)
{
    BeginCloudKind(21);
    if (dataPath.empty()) return 1;
    EntryEnd end{this, false, [this] { FreeWaitForms(); }};
    ShowAuthWait();
    FDataPath = dataPath;
    if (ConnectMode != 0 && DataInUse(dataPath)) {
        tusinmsg::Inform("このデータは他のオペレータが使用中です。 ");
        return 1;
    }
    end.disconnect = true;
    FExternalCaller = externalCaller;
    if (!ConnectCloudData(externalCaller)) return 1;
    if (!GetServerInfo()) return 1;
    const int area = CloudArea();
    if (area == 0) {
        tusinmsg::Inform(kNoArea);
        return 1;
    }
    const RelaySlotInfo& slot = FServerInfo.Slots[static_cast<std::size_t>(area - 1)];
    if (TrimFullWidth(FirstChars(slot.DataName, 4)).empty()) {
        tusinmsg::Inform("設定された領域にはデータがありません。 ");
        return 1;
    }
    if (waitMess2_) waitMess2_->SetStep(1, QString::fromUtf8(kAuthCheck), StepState::Done);

    // A local copy as new as the area's last send needs no transfer.
    if (slot.SendStamp.compare(0, 4, "0000") != 0 && slot.SendStamp.size() >= 10) {
        try {
            FServerTime = relay::StampOf1833(slot.SendStamp);
            if (SameTime(AccInf.CLOUD_TIME, FServerTime)) return CompleteCloudUse() ? 0 : 1;
        } catch (const relay::BadTimeStamp&) {
            // Unreadable: the copy counts as older.
        }
    }
    if (slot.ShareState == "2") {
        tusinmsg::Inform(kInUse);
        return 1;
    }
    return ReceiveCloudData();
}

int TfmDataTusin::ReceiveCloudData()
{
    waitMess2_.reset();
    try {
        return ReceiveDataSet() ? 1 : 0;
    } catch (const std::exception& e) {
        // Nothing was received: the caller must not go on with this data.
        ShowExceptionError("クラウドシェアデータ受信処理中にエラーになりました。\r\n", e);
        return 1;
    }
}

int TfmDataTusin::CloudShareReceiveWork(const std::string& dataPath, bool externalCaller)
{
    BeginCloudKind(22);
    EntryEnd end{this, false, [this] { FreeWaitForms(); }};
    ShowAuthWait();
    if (dataPath.empty()) return 1;
    FReceiveFolder = SystemDef.TempFolder + "/receive";
    FDataPath = dataPath;
    FExternalCaller = externalCaller;
    end.disconnect = true;
    if (!ConnectCloudData(externalCaller)) return 1;
    if (!GetServerInfo()) return 1;
    if (waitMess2_) waitMess2_->SetStep(1, QString::fromUtf8(kAuthCheck), StepState::Done);
    const int area = CloudArea();
    if (area == 0) {
        tusinmsg::Inform(kNoArea);
        return 1;
    }
    if (FServerInfo.Slots[static_cast<std::size_t>(area - 1)].ShareState == "2") {
        tusinmsg::Inform(kInUse);
        return 1;
    }
    return ReceiveCloudData();
}

int TfmDataTusin::RegisterCloudShare(const std::string& dataPath)
{
    BeginCloudKind(23);
    if (dataPath.empty()) return 1;
    FDataPath = dataPath;
    EntryEnd end{this, false, [] {}};
    // The area as the preceding receive of this data set loaded it.
    if (AccInf.CLOUD_LINE == 0) {
        tusinpkg::Warning("クラウドシェア領域が設定されていません。");
        return 1;
    }
    try {
        return SetCloudShareFlag(AccInf.CLOUD_LINE, 1) ? 0 : 1;
    } catch (const std::exception& e) {
        // A broken connection ends here, reported, instead of in the caller's event loop.
        tusinpkg::NetFailure(tusinpkg::ShareFlagFailure(e));
        return 1;
    }
}

int TfmDataTusin::CloudShareAreaSetting(const std::string& dataPath) { return RunAreaList(25, dataPath); }

int TfmDataTusin::CloudShareAreaSelect(const std::string& dataPath) { return RunAreaList(26, dataPath); }

int TfmDataTusin::RunAreaList(int kind, const std::string& dataPath)
{
    BeginCloudKind(kind);
    if (dataPath.empty()) return 1;
    FDataPath = dataPath;
    FExternalCaller = false;
    FAreaChosen = false;
    EntryEnd end{this, false, [this] { FreeWaitForms(); }};
    if (kind == 26 && !GetServerInfo()) return 1;
    try {
        PrepareServerList();
        SetButtonCaptions();
        exec();
    } catch (const std::exception& e) {
        ShowExceptionError("クラウドシェアデータ処理中にエラーになりました。\r\n", e);
        return 1;
    }
    return 0;
}
