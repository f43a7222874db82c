#pragma once
// Reading the relay server's answers: fixed-column lines, the status, the
// time stamps of the completion requests, the server-information answer
// with its ten slot blocks, and the display forms of its dates.
#include "comm/relay/relay_server_info.h"
#include "platform/datetime.h"

#include <stdexcept>
#include <string>
#include <vector>

namespace relay {

// Where answer lines come from (the connection, or a canned answer).
class LineSource {
public:
    virtual ~LineSource() = default;
    // The next line without its line end; false at the end of the answer.
    virtual bool ReadLine(std::string& line) = 0;
};

// A canned answer split at LF, a CR before each LF dropped.
class TextLineSource : public LineSource {
public:
    explicit TextLineSource(const std::string& text);
    bool ReadLine(std::string& line) override;
private:
    std::vector<std::string> lines_;
    std::size_t next_ = 0;
};

// The answer ended before a line the reader needs.
class AnswerEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A time stamp that is no date and time.
class BadTimeStamp : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Numbers the lines: empty lines before the first non-empty one are skipped,
// that one is line 1, every later line counts whatever it holds.
class AnswerReader {
public:
    explicit AnswerReader(LineSource& source) : source_(source) {}
    // The next line; throws AnswerEnded when there is none.
    std::string Next();
    int LineNo() const { return lineNo_; }
private:
    LineSource& source_;
    int lineNo_ = 0;
};

// The text from column col (counted from 1) to the end; "" past the end.
std::string Column(const std::string& line, int col);
// The three characters of the status at column 11.
std::string StatusOf(const std::string& line);
inline constexpr const char* kStatusOk = "000";

// Status answers (1720, 1723, 1724, 1730, 1750, 1753): lines 1 to 5, the
// status from line 5.
std::string ReadStatus(AnswerReader& reader);

// Time-stamped answers (1810 to 1833): line 5 whole, its time stamp from
// column 8, the status of line 6.
struct StampedAnswer {
    std::string Line5;
    std::string Stamp;
    std::string Status;
};
StampedAnswer ReadStamped(AnswerReader& reader);

// The server-information lines after the status "000" of line 5: FTP host and
// password, then ten slot blocks (a share-state line each for the cloud-share
// requests 1723 and 1724). Values of a slot without a data name are read and
// dropped, so that slot keeps the rest of an earlier answer. operationKind is
// the communication form's kind: 20 and above are the cloud-share kinds.
void ReadServerInfo(AnswerReader& reader, bool cloudRequest, int operationKind, RelayServerInfo& info);

// Time stamps of the completion answers, as date-times.
TDateTime StampOf1833(const std::string& stamp);   // "YYYY?MM?DD?hh?nn?ss"
TDateTime StampOf1823(const std::string& stamp);   // "YYYYMMDDhhnnss"
// 1820: the stamp "YYYYMMDDhhnn..." becomes the slot's send time unchanged
// and is shown as a date and hh:mm; no receive counts after it.
void ApplySendStamp1820(RelaySlotInfo& slot, const std::string& stamp);
// 1830: the slot's receive time "YYYY/MM/DD hh:mm" from "YYYYMMDDhhnn" and
// its display form.
void ApplyReceiveStamp1830(RelaySlotInfo& slot, const std::string& stamp);

// Display forms of a text form "YYYY/MM/DD hh:mm": with the era display on
// (SystemDef.UseWareki) the date in the "yy/mm/dd" style with the era's
// short name, for a time followed by " hh:mm"; otherwise the text itself (also
// when its date cannot be read).
std::string ShowDate(const std::string& textForm);
std::string ShowDateTime(const std::string& textForm);

}  // namespace relay
