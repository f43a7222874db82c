#pragma once
// The behaviour of the numeric and text edit without a window: character
// filter of the numeric styles, formatting by an output format (with
// thousands separators kept up to date while typing), the zero keys, the sign
// key, the auto-next settings and the focus moves. The widget hands every key
// to the model and shows the model's text and caret.
#include <string>

#include "ui/model/key_styles.h"

enum class TEditStyle { esNone, esNumeric, esFloat, esNumericMinus, esFloatMinus };
enum class TZeroKey { zkNone, zkDot, zkPlus, zkMinus, zkAsterisk, zkSlash };
enum class TKanaMode { kmNone, kmZenkaku, kmHankaku };

char32_t ZeroKeyChar(TZeroKey k);

class THalvexEditModel {
public:
    // Settings.
    TEditStyle EditStyle = TEditStyle::esNone;
    std::string OutputFormat;
    TZeroKey Zero2Key = TZeroKey::zkNone;
    TZeroKey Zero3Key = TZeroKey::zkNone;
    TKeyStyles KeyStyles{ksEnter};
    TAutoNextCtls AutoNextCtls;
    bool AllowBlank = false;
    bool EnterKeyNoBeep = false;

    bool Comma() const { return comma_; }
    void SetComma(bool on);
    // Length limit in Shift-JIS bytes (0 none); Limit() is the edit's current
    // limit, which grows by the separators of a formatted text.
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);
    int Limit() const { return limit_; }

    // State.
    const std::u32string& Text() const { return text_; }
    int SelStart() const { return selStart_; }
    int SelLength() const { return selLength_; }
    int Caret() const { return selStart_ + selLength_; }
    void SetSelection(int start, int length);
    TAutoNextCtls AutoNextCtls_Result;
    bool Typed() const { return typed_; }
    // Counts the change notifications (the platform's OnChange).
    int ChangeCount() const { return changes_; }

    bool IsNumericStyle() const { return EditStyle != TEditStyle::esNone; }
    bool IsFloatStyle() const { return EditStyle == TEditStyle::esFloat || EditStyle == TEditStyle::esFloatMinus; }
    bool IsMinusStyle() const { return EditStyle == TEditStyle::esNumericMinus || EditStyle == TEditStyle::esFloatMinus; }

    // The program writes the text: the change handling runs, the caret goes to the start.
    void SetText(std::u32string text);
    // The platform's own editing (Delete key, paste, cut, undo) changed the text.
    void Edited(std::u32string text, int caret);

    struct KeyResult {
        bool discard = false;             // the key goes no further
        FocusMove move = FocusMove::None; // and the focus moves
    };
    // Key down of a navigation key (or Other for any other key).
    KeyResult KeyDown(NavKey key, KeyModifiers mods);
    // Key press of a character; the model does the platform's typing itself.
    // discard: the character was dropped (or consumed); move: focus moves on.
    KeyResult KeyPress(char32_t ch, bool shift = false);

    void Enter();  // the edit receives the focus
    void Exit();   // the edit loses the focus
    // Formats the text by OutputFormat (numeric styles only).
    void FormatText();
    // Inserts at the caret over the selection, within MaxLength.
    void InsertText(std::u32string s);

    // The value the text stands for (separators ignored), 0 when it is none.
    double Value() const;

private:
    void Change();
    void SetTextRaw(std::u32string text);
    int PlainLength(bool withoutSeparators) const;
    static int PlainLength(const std::u32string& s, bool withoutSeparators);
    bool ZeroKeyActive(TZeroKey k) const;
    void TypeChar(char32_t ch);

    std::u32string text_;
    int selStart_ = 0;
    int selLength_ = 0;
    bool comma_ = false;
    int maxLength_ = 0;
    int limit_ = 0;
    bool typed_ = false;
    int changes_ = 0;
    int changeDepth_ = 0;
};

// UTF-8 <-> UTF-32 for the model's text.
std::u32string ToU32(const std::string& utf8);
std::string ToUtf8(const std::u32string& text);
