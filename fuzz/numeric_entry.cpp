// Typing into the numeric edit (style, separators and output format from
// the first bytes, then the characters typed) and the date text entry.
#include "fuzz/fuzz_support.h"
#include "platform/datetime.h"
#include "ui/model/halvex_edit_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2) return 0;
    const std::string rest(fuzz::Text(data + 2, size - 2));
    const std::size_t cut = rest.find('\n');
    THalvexEditModel edit;
    // The settings share bits of two bytes: data[0] = 0x2B (43) gives style 43 % 5 = 3, comma on
    // because bit 3 is set, and Zero2Key 2 from the high half.
    edit.EditStyle = static_cast<TEditStyle>(data[0] % 5);
    edit.SetComma(data[0] & 8);
    edit.Zero2Key = static_cast<TZeroKey>((data[0] >> 4) % 6);
    edit.Zero3Key = static_cast<TZeroKey>(data[1] % 6);
    edit.SetMaxLength((data[1] >> 3) % 20);
    // The text before the first newline is the format; without a newline the format stays empty
    // and the whole rest is typed.
    edit.OutputFormat = rest.substr(0, cut == std::string::npos ? 0 : cut);
    const std::string typed = cut == std::string::npos ? rest : rest.substr(cut + 1);
    edit.Enter();
    for (char32_t ch : ToU32(typed)) {
        if (ch == U'\t') edit.FormatText();
        else if (ch == U'\b') edit.KeyDown(NavKey::Left, {});
        else if (ch == U'\r') edit.KeyDown(NavKey::Enter, {});
        else edit.KeyPress(ch, ch == U'-');
    }
    edit.Value();
    edit.Exit();
    ToUtf8(edit.Text());
    // The same characters again, now set in one go instead of key by key.
    edit.SetText(ToU32(typed));
    edit.FormatText();
    edit.Value();
    TDateTime date = 0;
    platform::TryStrToDate(typed, date);
    return 0;
}
