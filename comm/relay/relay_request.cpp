#include "comm/relay/relay_request.h"

#include "comm/relay/pz_conv.h"
#include "db/common/string_utils.h"
#include "platform/sjis.h"

#include <cstdio>
#include <stdexcept>

// Names of the settings this protocol reads, as the data module keeps them:
//   communication ID and password of the data set  AccInf.WEB_HOLDER, AccInf.PASWORD
//   cash-book communication ID and password        AccInf.TusinHolder[1], AccInf.TusinPassword[1]
//                                                  (TUSIN_ID REC 1, TDM::fnGetTusinId(1, 1))
//   data name, company name, fiscal year           AccInf.ENTTEXT, AccInf.SHOUGOU, AccInf.NENDO
//   fiscal-year start and end                      AccInf.KISHU, AccInf.KIMATU
//   data version                                   AccInf.DataVerMajor, AccInf.DataVerMinor1
//   the two previous starts                        AccInf.zKISHU, AccInf.zzKISHU
//   cost-unit settings                             AccInf.KobetuGenkaUse, KobetuGenkaName, KobetuGenkaDigits
//   system accounts                                AccInf.SysKamokuCode (0 現金, 3 諸口, 5 事業主貸,
//                                                  6 事業主借, 7 元入金)
//   minimum cash-book and dump versions            CashBookDataVer, DumpDataVer (0.0.0: never set)
//   host of the web analysis service               AppInfo.TesvoraServer
//   the backup worker's kind and personal-number permission
//                                                  TBackupRestoreThread MyNumberCheck, MyNumberAsk,
//                                                  MyNumberAnswer

namespace relay {
namespace {

const char* const kTrKubnEdition = "&sTRKubn=10";
const char* const kTrKubnCashBook = "&sTRKubn=2";

std::string EditionParam(int editionKind)
{
    return (editionKind == 1 || editionKind == 2) ? kTrKubnEdition : "";
}

std::string SnameParam(int slot) { return "&fSname=" + SlotParam(slot); }

// A value that carries a blank or a control character would end the request
// line early or add a header line of its own: such a request is not sent.
void CheckLineValue(const std::string& value, const char* what)
{
    for (unsigned char c : value)
        if (c <= ' ' || c == 0x7F)
            throw std::invalid_argument(std::string("中継サーバーへの要求に使えない文字が含まれています（") + what + "）。");
}

}  // namespace

std::string RequestLine(const std::string& installSerial, const Request& r)
{
    CheckLineValue(installSerial, "sSno");
    CheckLineValue(r.FName, "sFName");
    CheckLineValue(r.Params, "parameters");
    return "GET /request.php?Scode=" + std::to_string(r.Code) + "&sSno=" + installSerial + "&sFName=" + r.FName +
           r.Params + " HTTP/1.0";
}

std::string RequestBytes(const std::string& host, const std::string& requestLine)
{
    return requestLine + "\r\n" + "Host: " + host + "\r\n" + "User-Agent: Selvane\r\n" + "Connection: Close\r\n" +
           "\r\n" + "\r\n";
}

std::string EscapeQueryValue(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '+')
            out += "%2b";
        else if (c == '=')
            out += "%3d";
        else
            out += c;
    }
    return out;
}

std::string SlotParam(int slot)
{
    const std::string s = "0" + std::to_string(slot);
    return s.substr(s.size() - 2);
}

std::string DateParam(TDateTime date)
{
    return platform::FormatDateTime("yyyymmdd", date) + "0000";
}

std::string VersionCode(int major, int minor)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%2.2d%2.2d", major, minor);
    return buf;
}

std::string DataNameParam(const std::string& name)
{
    return EscapeQueryValue(TxPzConv::Encode(platform::Utf8ToSjis(RepairSjisText(name))));
}

SendValues DataSetSendValues(const TACCINF& acc)
{
    return SendValues{acc.ENTTEXT, acc.NENDO, acc.KISHU, acc.KIMATU, acc.PASWORD, acc.DataVerMajor, acc.DataVerMinor1};
}

SendValues CashBookSendValues(const TACCINF& acc)
{
    return SendValues{acc.SHOUGOU,           acc.NENDO,        acc.KISHU,        acc.KIMATU,
                      acc.TusinPassword[1], acc.DataVerMajor, acc.DataVerMinor1};
}

Request SlotInfoRequest(const TACCINF& acc, int editionKind)
{
    return {kSlotInfo, acc.WEB_HOLDER, EditionParam(editionKind)};
}

Request CashBookSlotInfoRequest(const TACCINF& acc)
{
    return {kSlotInfo, acc.TusinHolder[1], kTrKubnCashBook};
}

Request CloudAreaInfoRequest(const TACCINF& acc, int editionKind, bool externalCaller)
{
    if (externalCaller) return {kCloudAreaInfoWizard, acc.WEB_HOLDER, ""};
    return {kCloudAreaInfo, acc.WEB_HOLDER, EditionParam(editionKind)};
}

Request SetShareFlagRequest(const TACCINF& acc, int area, int flag)
{
    return {kSetShareFlag, acc.WEB_HOLDER, SnameParam(area) + "&fShare=" + std::to_string(flag)};
}

Request DeleteSlotRequest(const TACCINF& acc, int slot) { return {kDeleteSlot, acc.WEB_HOLDER, SnameParam(slot)}; }

Request DeleteCashBookSlotRequest(const TACCINF& acc, int slot)
{
    return {kDeleteSlot, acc.TusinHolder[1], SnameParam(slot)};
}

Request DeleteCloudAreaRequest(const TACCINF& acc, int area)
{
    return {kDeleteCloudArea, acc.WEB_HOLDER, SnameParam(area)};
}

Request SendDoneRequest(int code, const TACCINF& acc, int slot, const SendValues& v)
{
    const std::string& holder = code == kCashBookSendDone ? acc.TusinHolder[1] : acc.WEB_HOLDER;
    std::string p = SnameParam(slot);
    p += "&fSg=" + DataNameParam(v.Name);
    p += "&fNe=" + std::to_string(v.Nendo);
    p += "&fKis=" + DateParam(v.Kishu);
    p += "&fKie=" + DateParam(v.Kimatu);
    p += "&fPa=" + v.Password;
    p += "&fYobi=" + VersionCode(v.VerMajor, v.VerMinor);
    return {code, holder, p};
}

Request ReceiveDoneRequest(const TACCINF& acc, int slot) { return {kReceiveDone, acc.WEB_HOLDER, SnameParam(slot)}; }

Request CloudAreaTakenRequest(const TACCINF& acc, int area)
{
    return {kCloudAreaTaken, acc.WEB_HOLDER, SnameParam(area)};
}

}  // namespace relay
