/*
 * Reads an answer line by line and cuts its values out by column. AnswerReader numbers the lines,
 * and ReadStatus, ReadStamped and ReadServerInfo take them strictly in order, so one reader has to
 * go through them from the start. Dates are first rearranged into one text form, which
 * ReadTextForm turns into a date-time and ShowDate and ShowDateTime into display text. An answer
 * that is too short ends in AnswerEnded.
 */
#include "comm/relay/relay_answer.h"

#include "comm/relay/pz_conv.h"
#include "db/common/accrecord.h"
#include "db/common/date_styles.h"
#include "db/common/string_utils.h"
#include "platform/sjis.h"

#include <cctype>

namespace relay {
namespace {

// Characters from..from+count-1 (counted from 1); shorter past the end.
std::string Chars(const std::string& s, std::size_t from, std::size_t count)
{
    // The test comes first because substr throws for a start past the end. A from of 0 wraps to a
    // huge number and gives "" as well.
    return from - 1 < s.size() ? s.substr(from - 1, count) : std::string();
}

// "YYYY/MM/DD hh:mm" of a date-time value: year 1-4, month 6-7, day 9-10,
// hh:mm 12-16; the characters between are not looked at.
std::string TextForm(const std::string& v)
{
    return Chars(v, 1, 4) + "/" + Chars(v, 6, 2) + "/" + Chars(v, 9, 2) + " " + Chars(v, 12, 5);
}

// Needs exactly n digits; value may hold a partial number when the result is false.
bool Digits(const std::string& s, std::size_t n, int& value)
{
    if (s.size() != n) return false;
    value = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

// The date-time of "YYYY/MM/DD hh:nn[:ss]"; false when it is none.
bool ReadTextForm(const std::string& t, TDateTime& out, bool withSeconds)
{
    int y, mo, d, h, mi, sec = 0;
    // The length must match exactly, but the separators are not checked. out is set only on
    // success.
    if (t.size() != (withSeconds ? 19u : 16u)) return false;
    if (!Digits(Chars(t, 1, 4), 4, y) || !Digits(Chars(t, 6, 2), 2, mo) || !Digits(Chars(t, 9, 2), 2, d) ||
        !Digits(Chars(t, 12, 2), 2, h) || !Digits(Chars(t, 15, 2), 2, mi))
        return false;
    if (withSeconds && !Digits(Chars(t, 18, 2), 2, sec)) return false;
    if (h > 23 || mi > 59 || sec > 59) return false;
    TDateTime date;
    if (!platform::TryEncodeDate(y, mo, d, date)) return false;
    out = date + platform::EncodeTime(h, mi, sec, 0);
    return true;
}

// Parses the rearranged text, while the error message shows the stamp as it was received.
TDateTime StampFromText(const std::string& joined, const std::string& stamp)
{
    TDateTime dt;
    if (!ReadTextForm(joined, dt, true)) throw BadTimeStamp("中継サーバーの応答時刻を読めません: " + stamp);
    return dt;
}

bool UseEra() { return SystemDef.UseWareki == 1; }

}  // namespace

TextLineSource::TextLineSource(const std::string& text)
{
    // A final LF adds no empty line: "a\n" gives one line, "a\n\nb" gives three.
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos) lf = text.size();
        std::string line = text.substr(pos, lf - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines_.push_back(std::move(line));
        pos = lf + 1;
    }
}

bool TextLineSource::ReadLine(std::string& line)
{
    if (next_ >= lines_.size()) return false;
    line = lines_[next_++];
    return true;
}

std::string AnswerReader::Next()
{
    std::string line;
    for (;;) {
        if (!source_.ReadLine(line))
            throw AnswerEnded("中継サーバーの応答が " + std::to_string(lineNo_) + " 行で終わりました。");
        // Skipped empty lines leave the count at 0, so an answer of nothing but empty lines is
        // reported as ending after 0 lines.
        if (lineNo_ > 0 || !line.empty()) break;
    }
    ++lineNo_;
    return line;
}

std::string Column(const std::string& line, int col) { return Chars(line, static_cast<std::size_t>(col), std::string::npos); }

std::string StatusOf(const std::string& line) { return Chars(line, 11, 3); }

std::string ReadStatus(AnswerReader& reader)
{
    std::string line;
    while (reader.LineNo() < 5) line = reader.Next();
    return StatusOf(line);
}

StampedAnswer ReadStamped(AnswerReader& reader)
{
    StampedAnswer a;
    while (reader.LineNo() < 5) a.Line5 = reader.Next();
    a.Stamp = Column(a.Line5, 8);
    a.Status = StatusOf(reader.Next());
    return a;
}

void ReadServerInfo(AnswerReader& reader, bool cloudRequest, int operationKind, RelayServerInfo& info)
{
    // Filled into a copy: an answer that breaks off changes nothing.
    RelayServerInfo next = info;
    next.FtpHost = Column(reader.Next(), 8);
    next.FtpPassword = Column(reader.Next(), 8);
    // This line is not used but must be read, or all slot values after it would shift by one line.
    reader.Next();
    const bool cloudKind = operationKind >= 20;
    for (RelaySlotInfo& slot : next.Slots) {
        // The reads follow the line order of the block; the values are checked and stored only
        // after the whole block has been taken.
        slot.SlotLabel = Column(reader.Next(), 14);
        slot.DataName = platform::SjisToUtf8(TxPzConv::Decode(Column(reader.Next(), 11)));
        const std::string nendo = Column(reader.Next(), 11);
        const std::string kishu = Column(reader.Next(), 12);
        const std::string kimatu = Column(reader.Next(), 12);
        const std::string send = Column(reader.Next(), 11);
        const std::string password = Column(reader.Next(), 11);
        const std::string version = Column(reader.Next(), 13);
        const std::string recv = Column(reader.Next(), 11);
        // Only cloud requests have this line; reading it for others would swallow the first line
        // of the next slot.
        const std::string share = cloudRequest ? Column(reader.Next(), 14) : std::string();
        // Skipping is possible only here, with the block fully read. Label and data name are
        // already replaced at this point, the other fields keep their earlier values.
        if (TrimFullWidth(slot.DataName).empty()) continue;

        slot.Nendo = nendo;
        slot.KishuText = TextForm(kishu);
        slot.KishuShow = ShowDate(slot.KishuText);
        slot.KimatuText = TextForm(kimatu);
        slot.KimatuShow = ShowDate(slot.KimatuText);
        slot.SendTime = TextForm(send);
        slot.SendShow = ShowDateTime(slot.SendTime);
        // Characters 17 to 19 add the seconds that the text form leaves out: "2024/03/05 09:15"
        // becomes "2024/03/05 09:15:30".
        if (cloudRequest) slot.SendStamp = TextForm(send) + Chars(send, 17, 3);
        slot.DataPassword = password;
        slot.VersionCode = version;
        slot.RecvTime = TextForm(recv);
        // A receive before the last send does not count for the slot kinds;
        // "0000" stands for no receive at all.
        const bool counts = cloudKind || send < recv;
        // The raw texts are compared, which orders them by time because the year comes first. Sent
        // "2024/03/01 10:00" and received "2024/02/28 09:00" shows "-", though RecvTime still
        // holds the older time.
        slot.RecvShow = (counts && Chars(recv, 1, 4) != "0000") ? ShowDateTime(slot.RecvTime) : "-";
        if (cloudRequest) slot.ShareState = share;
    }
    // Reached only when all slot blocks were read; an AnswerEnded before this leaves info as it
    // was.
    info = std::move(next);
}

TDateTime StampOf1833(const std::string& s)
{
    return StampFromText(Chars(s, 1, 4) + "/" + Chars(s, 6, 2) + "/" + Chars(s, 9, 2) + " " + Chars(s, 12, 2) + ":" +
                             Chars(s, 15, 2) + ":" + Chars(s, 18, 2),
                         s);
}

// "20240305091530" becomes "2024/03/05 09:15:30". Missing digits leave the text too short, which
// raises BadTimeStamp.
TDateTime StampOf1823(const std::string& s)
{
    return StampFromText(Chars(s, 1, 4) + "/" + Chars(s, 5, 2) + "/" + Chars(s, 7, 2) + " " + Chars(s, 9, 2) + ":" +
                             Chars(s, 11, 2) + ":" + Chars(s, 13, 2),
                         s);
}

// For "20240305091530" SendTime keeps those digits, while SendShow is made from "2024/03/05
// 09:15".
void ApplySendStamp1820(RelaySlotInfo& slot, const std::string& stamp)
{
    slot.SendTime = stamp;
    slot.SendShow = ShowDateTime(Chars(stamp, 1, 4) + "/" + Chars(stamp, 5, 2) + "/" + Chars(stamp, 7, 2) + " " +
                                 Chars(stamp, 9, 2) + ":" + Chars(stamp, 11, 2));
    slot.RecvTime = "-";
    slot.RecvShow = "-";
}

// Unlike the send time of 1820, the receive time is stored in the text form: "202403050915" gives
// "2024/03/05 09:15".
void ApplyReceiveStamp1830(RelaySlotInfo& slot, const std::string& stamp)
{
    slot.RecvTime = Chars(stamp, 1, 4) + "/" + Chars(stamp, 5, 2) + "/" + Chars(stamp, 7, 2) + " " + Chars(stamp, 9, 2) +
                    ":" + Chars(stamp, 11, 2);
    slot.RecvShow = ShowDateTime(slot.RecvTime);
}

std::string ShowDate(const std::string& textForm)
{
    TDateTime dt;
    if (!UseEra() || !ReadTextForm(textForm, dt, false)) return textForm;
    return FormatDateSlash("yy/mm/dd", 2, platform::DateOf(dt));
}

std::string ShowDateTime(const std::string& textForm)
{
    TDateTime dt;
    if (!UseEra() || !ReadTextForm(textForm, dt, false)) return textForm;
    // Offset 11 counts from 0 and is where hh:mm starts; ReadTextForm has accepted the text, so it
    // has exactly 16 characters.
    return FormatDateSlash("yy/mm/dd", 2, platform::DateOf(dt)) + " " + textForm.substr(11, 5);
}

}  // namespace relay
