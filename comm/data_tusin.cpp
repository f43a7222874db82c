#include "comm/data_tusin.h"

#include "db/common/message_dialogs.h"

const char* const kCloudShareUnavailableText = "クラウドシェアの通信機能はこのプログラムでは利用できません。";

namespace {

// Shown by every operation that cannot run in this build.
void ReportUnavailable(const char* what)
{
    TMessage2InfoRec info;
    InitMessage2Info(1, info);
    info.Lines[0].Text = kCloudShareUnavailableText;
    info.Lines[1].Text = what;
    ShowMessageBox2(info);
}

const bool registered = (RegisterTusinForms(), true);

}  // namespace

void RegisterTusinForms()
{
    RegisterFormClass<TfmDataTusin>("RvDataTusin");
    RegisterFormClass<TfrmTusinSettei>("RvTusinSettei");
}

// ---- TfmDataTusin ----

TfmDataTusin::TfmDataTusin(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("fmDataTusin"));
    setWindowTitle(QStringLiteral("データ通信"));
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    FKeepOnClose = true;   // its creator frees it
    FInitOK = true;
}

int TfmDataTusin::Execute(bool)
{
    ReportUnavailable("（データ通信）");
    return -1;
}

void TfmDataTusin::SetParams(const std::vector<std::string>&) {}

int TfmDataTusin::CloudShareReceive(const std::string&, int, int)
{
    ReportUnavailable("（クラウドシェアデータの取得）");
    return kNotAvailable;
}

int TfmDataTusin::CloudShareSend(const std::string&, const std::string&, int)
{
    ReportUnavailable("（クラウドシェアデータの送信）");
    return kNotAvailable;
}

int TfmDataTusin::RegisterCloudShare(const std::string&)
{
    ReportUnavailable("（クラウドシェアの登録）");
    return kNotAvailable;
}

int TfmDataTusin::CloudShareReceiveWork(const std::string&, int)
{
    ReceiveWorkPath.clear();
    ReportUnavailable("（クラウドシェアデータの受信）");
    return kNotAvailable;
}

// ---- TfrmTusinSettei ----

TfrmTusinSettei::TfrmTusinSettei(QWidget* owner) : TBSDI(owner)
{
    setObjectName(QStringLiteral("frmTusinSettei"));
    setWindowTitle(QStringLiteral("通信設定"));
    FMenuNotify = FIgnoreOtherProcesses = FFormSizeSave = FActivateFlag = false;
    FKeepOnClose = true;
    FInitOK = true;
}

int TfrmTusinSettei::Execute(bool)
{
    ReportUnavailable("（通信設定）");
    return -1;
}

void TfrmTusinSettei::SetParams(const std::vector<std::string>&) {}

bool TfrmTusinSettei::ExecuteCloudShare(const std::string&)
{
    CloudLineNo = 0;
    CloudAreaEmpty = 0;
    ReportUnavailable("（クラウドシェアの設定）");
    return false;
}
