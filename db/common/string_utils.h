#pragma once
// Text, rounding and conversion helpers shared by the whole framework.
//
// Text is UTF-8 inside the program, but every length and position of these
// helpers counts Shift-JIS (CP932) bytes, because fixed-width fields, files
// and database columns are laid out in Shift-JIS (platform::SjisByteLength).
// A double-byte character never gets split in UTF-8: where a cut falls into
// the middle of one, the half that would remain becomes a half-width space.
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---- Identity and conversions ------------------------------------------------

// The name this computer is known by: in server-based computing (ConnectMode 2)
// the logon user's name (SystemDef.WinUserName, "ANONYMOUS" when empty),
// otherwise the host name ("PCNAME-ERROR" when it cannot be read).
std::string GetPCName();

// Whole-yen rounding of an amount: mode 0 truncates toward zero, mode 2 goes
// away from zero when any fraction remains, mode 1 and every other mode round
// half away from zero.
Currency RoundCurrency(int mode, Currency amount);

// Text form of a date in the typed settings: "" for the empty date (0), else
// "yy/mm/dd" for kind 2, "yyyy/mm/dd" for kind 4, "yyyy/mm/dd hh:nn" otherwise.
std::string DateToRegText(int kind, TDateTime date);

// Lenient conversions: 0 (the empty date) when the text cannot be read.
Currency StrToCurrZero(std::string_view text);
TDateTime StrToDateZero(std::string_view text);   // the program's short date format

inline bool ByteToBool(std::uint8_t b) { return b != 0; }
template <typename T>
bool IsAssigned(const T* ref) { return ref != nullptr; }

// ---- Text shaping -------------------------------------------------------------

// printf into a string, of any length.
std::string FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The text with & < > " ' replaced by their XML entity references.
std::string XmlEscaped(std::string_view text);

// Trims blanks and control characters at both ends, together with leading and
// trailing full-width spaces "　"; a full-width space inside the text stays.
std::string TrimFullWidth(std::string_view text);
// Removes every half-width and full-width space.
std::string DeleteSpaces(std::string_view text);
// count half-width spaces for 1..510, "" for any other count.
std::string SpaceText(int count);
// The first count Shift-JIS bytes, padded on the right with spaces (only for
// counts up to 510: SpaceText), then repaired (RepairSjisText): a double-byte
// character cut in half at the end becomes a space.
std::string FitLeft(std::string_view text, int count);
// The last count Shift-JIS bytes, padded on the left with spaces (counts up to
// 510). A double-byte character cut in half at the start becomes a space.
std::string FitRight(std::string_view text, int count);

// Splits text at separator into items[0..n] and returns n, the number of
// separators found. Everything from the first "//" on is ignored. An empty
// text returns 0 and leaves items untouched; items beyond n keep their values
// (items grows when it is too short). After each separator only the
// separator's first character is removed. With maxItems > 0 at most maxItems
// items are written: the rest of the text, separators included, becomes the
// last one.
int SplitStr(std::string_view text, std::string_view separator, std::vector<std::string>& items,
             std::size_t maxItems = 0);

// Shift-JIS byte classes (for texts handled as raw CP932 bytes).
constexpr bool IsSjisLeadByte(std::uint8_t b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }
constexpr bool IsSjisTrailByte(std::uint8_t b) { return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC); }

// UTF-8 text: every byte that does not belong to a well-formed UTF-8 character
// (a lone lead byte, a cut-off sequence, a stray continuation byte) and every
// U+FFFD (which SjisToUtf8 leaves for one unreadable Shift-JIS byte) becomes
// one half-width space; everything else is kept.
std::string RepairSjisText(std::string_view text);
// Raw CP932 bytes: a lead byte not followed by a trail byte becomes a space
// together with that byte; a lead byte in the last position becomes a space.
// The length never changes.
std::string RepairSjisBytes(std::string_view sjis);

// ---- Messages -------------------------------------------------------------------

// Splits text at "," into at most 51 lines and shows them, each followed by a
// line break, in a message box of the given type with one OK button.
void ShowMessageList(std::string_view text, platform::MsgType type);
