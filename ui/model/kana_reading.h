#pragma once
// Collects the kana reading of what is typed into a name field: characters
// typed while the input method is closed as they are, and for each finished
// composition the reading of its result. The platform gives no reading
// string, so the reading is taken from the composition itself: the last
// pre-edit text that was still all kana (before it was converted to kanji),
// or the result when that is kana already.
#include <string>

class KanaReadingCollector {
public:
    void Clear();
    // A character typed while no composition runs (codes above 31 only).
    void Typed(char32_t ch);
    // The composition's current pre-edit text.
    void Preedit(const std::string& utf8);
    // The composition ended with this result; returns the piece of reading added.
    std::string Commit(const std::string& utf8);
    const std::string& Reading() const { return reading_; }
    void SetReading(std::string r) { reading_ = std::move(r); }

private:
    std::string reading_;
    std::string lastKana_;
};

// True when every character is hiragana, katakana (full or half width), the
// prolonged sound mark, a voiced mark or the middle dot.
bool IsAllKana(const std::string& utf8);
// Reading as the controls hand it out: katakana, and half width for kmHankaku
// style callers; cut to at most maxBytes bytes in CP932 (whole characters).
std::string KanaOf(const std::string& reading, bool halfWidth, std::size_t maxBytes = 1024);
