#pragma once
// The requests of the relay server: one HTTP/1.0 GET line per request code
// (Scode) with its parameters, and the bytes that go on the wire.
#include "db/common/accrecord.h"

#include <string>
#include <string_view>

namespace relay {

// Request codes.
enum Scode : int {
    kSlotInfo = 1720,             // slot information (data set, or cash book with "&sTRKubn=2")
    kCloudAreaInfo = 1723,        // cloud-share area information
    kCloudAreaInfoWizard = 1724,  // the same, when the linkage wizard started the operation
    kSetShareFlag = 1730,
    kDeleteSlot = 1750,
    kDeleteCloudArea = 1753,
    kCashBookSendDone = 1810,
    kSendDone = 1820,
    kCloudSendDone = 1823,
    kReceiveDone = 1830,
    kCloudAreaTaken = 1833,
};

// One request: its code, the communication ID sent as sFName and the
// further parameters, each already in its "&name=value" form.
struct Request {
    int Code = 0;
    std::string FName;
    std::string Params;
};

// "GET /request.php?Scode=...&sSno=...&sFName=...<params> HTTP/1.0".
// Throws std::invalid_argument when a value holds a blank or a control
// character (it would split the request line).
std::string RequestLine(const std::string& installSerial, const Request& request);
// The bytes written for a request line: the line, the Host, User-Agent and
// Connection headers, each ended by CR LF, then one more CR LF line.
std::string RequestBytes(const std::string& host, const std::string& requestLine);

// "+" as "%2b" and "=" as "%3d"; every other character unchanged.
std::string EscapeQueryValue(std::string_view text);
// Slot or area number 1..10 as two digits ("01" ... "10").
std::string SlotParam(int slot);
// A date as "YYYYMMDD0000".
std::string DateParam(TDateTime date);
// The version code "%2.2d%2.2d" of major and minor.
std::string VersionCode(int major, int minor);
// The data name as sent in fSg: repaired, in Shift-JIS, Base64, escaped.
// Throws platform::SjisEncodeError for a character Shift-JIS cannot hold.
std::string DataNameParam(const std::string& name);

// The values of a send completion (1810, 1820, 1823).
struct SendValues {
    std::string Name;       // data name, UTF-8
    int Nendo = 0;
    TDateTime Kishu = 0, Kimatu = 0;
    std::string Password;   // sent as it is
    int VerMajor = 0, VerMinor = 0;
};
// 1820 and 1823 of the connected data set: list name, fiscal year, password
// and data version of AccInf.
SendValues DataSetSendValues(const TACCINF& acc);
// 1810: the company name and the cash-book password.
SendValues CashBookSendValues(const TACCINF& acc);

// Builders, one per request of the table. editionKind is the global
// EditionKind; areas and slots are 1..10.
Request SlotInfoRequest(const TACCINF& acc, int editionKind);
Request CashBookSlotInfoRequest(const TACCINF& acc);
// 1724 when the linkage wizard started the cloud-share operation, else 1723.
Request CloudAreaInfoRequest(const TACCINF& acc, int editionKind, bool externalCaller);
Request SetShareFlagRequest(const TACCINF& acc, int area, int flag = 1);
Request DeleteSlotRequest(const TACCINF& acc, int slot);
Request DeleteCashBookSlotRequest(const TACCINF& acc, int slot);
Request DeleteCloudAreaRequest(const TACCINF& acc, int area);
// code is kCashBookSendDone (sent with the cash-book ID), kSendDone or kCloudSendDone.
Request SendDoneRequest(int code, const TACCINF& acc, int slot, const SendValues& values);
Request ReceiveDoneRequest(const TACCINF& acc, int slot);
Request CloudAreaTakenRequest(const TACCINF& acc, int area);

}  // namespace relay
