/*
 * Keeps an edit field's text, selection and length limits, and decides what each key does to them.
 * A key goes through KeyDown, which handles focus moves and marks the next change as typed, and
 * then through KeyPress, which filters it and passes it to TypeChar or InsertText. Those end in
 * Change, which puts the separators back while typing when comma_ is on. Enter and Exit frame the
 * editing: plain digits inside the field, the output format outside. Positions count code points,
 * whereas limits count Shift-JIS bytes.
 */
#include "ui/model/halvex_edit_model.h"

#include <algorithm>

#include "platform/format_float.h"
#include "ui/model/text_limit.h"

namespace {

int CountSeparators(const std::u32string& s) { return static_cast<int>(std::count(s.begin(), s.end(), U',')); }

std::u32string WithoutSeparators(const std::u32string& s)
{
    std::u32string out;
    for (char32_t c : s)
        if (c != U',') out += c;
    return out;
}

bool IsDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

}  // namespace

std::u32string ToU32(const std::string& utf8)
{
    std::u32string out;
    for (std::size_t i = 0; i < utf8.size();) {
        unsigned char b = static_cast<unsigned char>(utf8[i]);
        // The lead byte's top bits give the length; a stray continuation byte counts as one
        // character. E3 81 82 has length 3 and builds 3, then C1, then U+3042.
        int n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 1;
        char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
        // A sequence cut off by the end of the text becomes one replacement character, and reading
        // stops before it passes the end.
        if (n > 1 && i + n > utf8.size()) { out += U'\uFFFD'; break; }
        for (int k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out += c;
        i += n;
    }
    return out;
}

std::string ToUtf8(const std::u32string& text)
{
    std::string out;
    for (char32_t c : text) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

char32_t ZeroKeyChar(TZeroKey k)
{
    switch (k) {
    case TZeroKey::zkDot: return U'.';
    case TZeroKey::zkPlus: return U'+';
    case TZeroKey::zkMinus: return U'-';
    case TZeroKey::zkAsterisk: return U'*';
    case TZeroKey::zkSlash: return U'/';
    case TZeroKey::zkNone: break;
    }
    return 0;
}

void THalvexEditModel::SetComma(bool on)
{
    comma_ = on;
    // Drops the extra room that FormatText had granted for separators.
    if (!on) limit_ = maxLength_;
}

void THalvexEditModel::SetMaxLength(int n)
{
    maxLength_ = std::max(0, n);
    limit_ = maxLength_;
}

void THalvexEditModel::SetSelection(int start, int length)
{
    const int len = static_cast<int>(text_.size());
    start = std::clamp(start, 0, len);
    // A negative length selects backwards from start: start 5 with length -2 becomes start 3,
    // length 2.
    length = std::clamp(length, -start, len - start);
    if (length < 0) {
        start += length;
        length = -length;
    }
    selStart_ = start;
    selLength_ = length;
}

// Counts the change without calling Change(). FormatText relies on this, since Change() itself
// calls FormatText.
void THalvexEditModel::SetTextRaw(std::u32string text)
{
    const bool changed = text != text_;
    text_ = std::move(text);
    selStart_ = 0;
    selLength_ = 0;
    if (changed) ++changes_;
}

void THalvexEditModel::SetText(std::u32string text)
{
    const bool changed = text != text_;
    text_ = std::move(text);
    selStart_ = 0;
    selLength_ = 0;
    if (changed) Change();
}

void THalvexEditModel::Edited(std::u32string text, int caret)
{
    const bool changed = text != text_;
    text_ = std::move(text);
    // The caret is set before Change(), which reads selStart_ to work out where it belongs after
    // formatting.
    SetSelection(caret, 0);
    if (changed) Change();
}

double THalvexEditModel::Value() const
{
    // Text that is not a number counts as 0, so callers cannot tell it from a real zero.
    return platform::StrToFloatDef(ToUtf8(WithoutSeparators(text_)), 0);
}

int THalvexEditModel::PlainLength(bool withoutSeparators) const
{
    return PlainLength(text_, withoutSeparators);
}

int THalvexEditModel::PlainLength(const std::u32string& s, bool withoutSeparators)
{
    // Shift-JIS bytes, as the fields the text is written to count them.
    const int n = static_cast<int>(SjisBytes(s));
    return withoutSeparators ? n - CountSeparators(s) : n;
}

void THalvexEditModel::Change()
{
    if (comma_ && typed_) {
        // The mark set by KeyDown is used up by one change, so text set by the program is not
        // reformatted here.
        typed_ = false;
        // Saved first, because FormatText replaces the text and resets the selection to 0.
        const int pos = selStart_;
        const bool wasEmpty = text_.empty();
        const int before = CountSeparators(text_);
        // A sign typed into an empty field stays until a digit follows it.
        if (text_ != U"-") FormatText();
        const int after = CountSeparators(text_);
        int p = pos;
        // The caret follows a separator gained or lost: typing 4 after "123" leaves it at 4, and
        // "1,234" moves it to 5. When a deletion empties the field and the format writes a "0",
        // the caret goes behind it.
        if (wasEmpty || after > before) ++p;
        else if (after < before) --p;
        SetSelection(p, 0);
    }
    ++changes_;
}

void THalvexEditModel::FormatText()
{
    if (!IsNumericStyle() || OutputFormat.empty()) return;
    if (text_.empty() && AllowBlank) return;
    const double v = Value();
    std::u32string f = ToU32(platform::FormatFloat(OutputFormat, v));
    // TypeChar counts separators against limit_, so they get room of their own: maxLength_ 7 with
    // "1,234,567" gives 9.
    if (maxLength_ > 0) limit_ = maxLength_ + CountSeparators(f);
    SetTextRaw(std::move(f));
}

bool THalvexEditModel::ZeroKeyActive(TZeroKey k) const
{
    if (k == TZeroKey::zkNone || EditStyle == TEditStyle::esNone) return false;
    // A key that is also a valid character of the number, such as the point in a float style,
    // keeps its normal meaning.
    if (k == TZeroKey::zkDot && IsFloatStyle()) return false;
    if (k == TZeroKey::zkMinus && IsMinusStyle()) return false;
    return true;
}

void THalvexEditModel::InsertText(std::u32string s)
{
    // The selection goes first, so the room it held is free for the inserted text.
    text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
    selLength_ = 0;
    const int caret = selStart_;
    // With maxLength_ 6 and "1,234" in the field, SjisFit is given 6 - 4 = 2 bytes of room.
    if (maxLength_ > 0) s = SjisFit(s, static_cast<std::size_t>(std::max(0, maxLength_ - PlainLength(true))));
    const int before = CountSeparators(text_);
    text_.insert(static_cast<std::size_t>(caret), s);
    if (maxLength_ > 0 && PlainLength(comma_) >= maxLength_) {
        AutoNextCtls_Result.Include(acMaxLength);
        if (AutoNextCtls.Has(acSendEnter)) AutoNextCtls_Result.Include(acSendEnter);
    }
    selStart_ = caret + static_cast<int>(s.size());
    Change();
    const int after = CountSeparators(text_);
    // Overrides the caret left by Change(): "000" after "123" gives "123,000" and 3 + 3 + 1 - 0 =
    // 7, the end of the text.
    SetSelection(caret + static_cast<int>(s.size()) + after - before, 0);
}

THalvexEditModel::KeyResult THalvexEditModel::KeyDown(NavKey key, KeyModifiers mods)
{
    // Assumed to be typing until a navigation key below clears the mark again.
    typed_ = true;
    KeyResult r;
    auto move = [&](FocusMove m) {
        r.discard = true;
        r.move = m;
    };
    const int len = static_cast<int>(text_.size());
    switch (key) {
    case NavKey::Other: break;
    case NavKey::Tab:
        typed_ = false;
        // With acTabKey the Tab is not consumed here but left for KeyPress, which records it as
        // character 9.
        if (!mods.shift && AutoNextCtls.Has(acTabKey)) break;
        if (!mods.ctrl && !mods.alt) move(mods.shift ? FocusMove::Previous : FocusMove::Next);
        break;
    case NavKey::Enter:
        typed_ = false;
        if (KeyStyles.Has(ksEnter)) move(FocusMove::Next);
        break;
    case NavKey::Up:
        typed_ = false;
        if (KeyStyles.Has(ksUp)) move(FocusMove::Previous);
        break;
    case NavKey::Down:
        typed_ = false;
        // acDownKey takes precedence over ksDown: the key is consumed and recorded in
        // AutoNextCtls_Result without a focus move.
        if (!mods.Any() && AutoNextCtls.Has(acDownKey)) {
            r.discard = true;
            AutoNextCtls_Result.Include(acDownKey);
            AutoNextCtls_Result.Include(acSendEnter);
        } else if (KeyStyles.Has(ksDown)) {
            move(FocusMove::Next);
        }
        break;
    case NavKey::Left:
        typed_ = false;
        // Left and Right leave the field only from its very edge with nothing selected; elsewhere
        // they still move the caret.
        if (KeyStyles.Has(ksLeft) && selLength_ == 0 && selStart_ == 0) move(FocusMove::Previous);
        break;
    case NavKey::Right:
        typed_ = false;
        if (KeyStyles.Has(ksRight) && selLength_ == 0 && selStart_ == len) move(FocusMove::Next);
        break;
    }
    return r;
}

void THalvexEditModel::TypeChar(char32_t ch)
{
    if (ch == 8) {
        if (selLength_ > 0) {
            text_.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
        } else if (selStart_ > 0) {
            text_.erase(static_cast<std::size_t>(--selStart_), 1);
        } else {
            // Backspace at the start of the text removes nothing, so no change is counted.
            return;
        }
        selLength_ = 0;
        Change();
        return;
    }
    if (ch < 32 || ch == 127) return;
    // The character that would pass the limit is refused.
    const std::u32string sel = text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
    // The selected text is about to be replaced, so its bytes are taken off: with "1234" and "34"
    // selected, typing 5 gives 4 - 2 + 1 = 3.
    const int newLen = PlainLength(false) - PlainLength(sel, false) + static_cast<int>(SjisWidth(ch));
    if (limit_ > 0 && newLen > limit_) return;
    text_.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1, ch);
    ++selStart_;
    selLength_ = 0;
    Change();
}

THalvexEditModel::KeyResult THalvexEditModel::KeyPress(char32_t ch, bool shift)
{
    KeyResult dropped{true, FocusMove::None};
    if (ch == 0) return dropped;
    const bool tabNav = ch == 9 && AutoNextCtls.Has(acTabKey);
    if (tabNav && shift) return dropped;
    const bool nav = ch == 13 || tabNav;
    if (!nav) {
        // Tested before the numeric filter, which would refuse keys such as * and / before they
        // could insert zeros.
        for (auto [key, zeros] : {std::pair{Zero2Key, U"00"}, std::pair{Zero3Key, U"000"}}) {
            if (ZeroKeyActive(key) && ch == ZeroKeyChar(key)) {
                InsertText(zeros);
                return dropped;
            }
        }
        if (IsNumericStyle()) {
            bool ok = ch == 8 || ch == 9 || ch == 27 || IsDigit(ch);
            if (IsFloatStyle() && ch == U'.') ok = true;
            if (IsMinusStyle() && ch == U'-') ok = true;
            if (!ok) return dropped;
            if (IsMinusStyle() && ch == U'-') {
                const double v = Value();
                // Minus on a nonzero value flips its sign wherever the caret stands, so "1234"
                // becomes "-1234". On zero or an empty field it falls through and is typed as a
                // character.
                if (v != 0) {
                    SetText(ToU32(platform::FloatToStr(-v)));
                    SetSelection(static_cast<int>(text_.size()), 0);
                    return dropped;
                }
            }
            // A point needs something before it and may occur only once.
            if (IsFloatStyle() && ch == U'.' && (text_.empty() || text_.find(U'.') != std::u32string::npos))
                return dropped;
        }
    }
    if (ch == 8 || ch == 27 || ch == 130) {
        AutoNextCtls_Result.Clear();
        if (ch == 27) return dropped;
    } else if (tabNav) {
        AutoNextCtls_Result.Include(acTabKey);
        AutoNextCtls_Result.Include(acSendEnter);
    } else {
        if (EnterKeyNoBeep && ch == 13) return dropped;
        // Marks left by the previous key are removed, so they reflect this key alone.
        AutoNextCtls_Result.Exclude(acMaxLength);
        AutoNextCtls_Result.Exclude(acSendEnter);
        if (ch >= 32 && AutoNextCtls.Has(acMaxLength) && maxLength_ > 0) {
            std::u32string sel = text_.substr(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
            const int width = static_cast<int>(SjisWidth(ch));
            // Tests the length the field will have after this key: with maxLength_ 4, typing 4
            // after "123" gives 3 + 1 and counts as full.
            if (PlainLength(comma_) - PlainLength(sel, comma_) + width >= maxLength_) {
                AutoNextCtls_Result.Include(acMaxLength);
                if (AutoNextCtls.Has(acSendEnter)) {
                    AutoNextCtls_Result.Include(acSendEnter);
                } else {
                    // The focus moves at once, so the character has to be inserted before
                    // returning. With acSendEnter it goes on to TypeChar instead.
                    InsertText(std::u32string(1, ch));
                    return {true, FocusMove::Next};
                }
            }
        }
    }
    // Enter and Tab are passed back undiscarded and are not typed into the text.
    if (nav) return {false, FocusMove::None};
    TypeChar(ch);
    return {true, FocusMove::None};
}

void THalvexEditModel::Enter()
{
    AutoNextCtls_Result.Clear();
    if (IsNumericStyle() && !OutputFormat.empty() && !comma_) {
        // Separators are taken out for editing and the whole text is selected; Exit puts the
        // format back. With comma_ on they stay, as Change maintains them during typing.
        std::u32string plain = WithoutSeparators(text_);
        if (plain != text_) {
            text_ = std::move(plain);
            ++changes_;
        }
        SetSelection(0, static_cast<int>(text_.size()));
    }
}

void THalvexEditModel::Exit()
{
    FormatText();
    AutoNextCtls_Result.Clear();
}
