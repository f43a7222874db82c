#pragma once
// Keyboard navigation of the framework's controls: which keys move the focus
// like Tab, as a small set type, and the decisions the controls take on a key.
#include <cstdint>
#include <initializer_list>

#include "db/common/ime_mode.h"

enum TKeyStyle : std::uint8_t { ksEnter = 0, ksLeft, ksUp, ksRight, ksDown };

// A set of TKeyStyle stored as bits 1, 2, 4, 8, 16.
class TKeyStyles {
public:
    constexpr TKeyStyles() = default;
    constexpr TKeyStyles(std::initializer_list<TKeyStyle> l) { for (auto k : l) bits_ |= Bit(k); }
    static constexpr TKeyStyles FromBits(std::uint8_t b) { TKeyStyles s; s.bits_ = b & 0x1F; return s; }
    constexpr std::uint8_t Bits() const { return bits_; }
    constexpr bool Has(TKeyStyle k) const { return (bits_ & Bit(k)) != 0; }
    constexpr bool operator==(const TKeyStyles&) const = default;
private:
    static constexpr std::uint8_t Bit(TKeyStyle k) { return static_cast<std::uint8_t>(1u << k); }
    std::uint8_t bits_ = 0;
};

// Default of the controls of the family.
constexpr TKeyStyles kDefaultKeyStyles{ksEnter, ksUp};

enum TAutoNextCtl : std::uint8_t { acMaxLength = 0, acTabKey, acDownKey, acSendEnter };
class TAutoNextCtls {
public:
    constexpr TAutoNextCtls() = default;
    constexpr TAutoNextCtls(std::initializer_list<TAutoNextCtl> l) { for (auto k : l) bits_ |= Bit(k); }
    constexpr bool Has(TAutoNextCtl k) const { return (bits_ & Bit(k)) != 0; }
    constexpr void Include(TAutoNextCtl k) { bits_ |= Bit(k); }
    constexpr void Exclude(TAutoNextCtl k) { bits_ &= static_cast<std::uint8_t>(~Bit(k)); }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr void Clear() { bits_ = 0; }
    constexpr bool operator==(const TAutoNextCtls&) const = default;
private:
    static constexpr std::uint8_t Bit(TAutoNextCtl k) { return static_cast<std::uint8_t>(1u << k); }
    std::uint8_t bits_ = 0;
};

// Caret on entering an edit: select all, caret at the start, caret at the end.
enum TCursorPos : std::uint8_t { cpSelectAll = 0, cpStart, cpEnd };
using TCursorPoss = TCursorPos;


enum class NavKey { Enter, Left, Up, Right, Down, Tab, Other };
enum class FocusMove { None, Next, Previous };

struct KeyModifiers {
    bool shift = false, ctrl = false, alt = false;
    constexpr bool Any() const { return shift || ctrl || alt; }
};

// The family's rule (check box, radio button, masked edit): Enter with ksEnter,
// and an arrow with its member while no modifier is held, move the focus.
FocusMove FamilyKeyMove(NavKey key, TKeyStyles styles, KeyModifiers mods);

// The single-line edit's rule: Up and Down with their members always move,
// Left only with the caret at the start and nothing or everything selected,
// Right only when the selection covers the whole text (or the text is empty).
// Positions are in characters.
FocusMove EditKeyMove(NavKey key, TKeyStyles styles, KeyModifiers mods, int textLength, int selStart, int selLength);

// The combo box's rule: as the family's, only while the list is closed.
FocusMove ComboKeyMove(NavKey key, TKeyStyles styles, KeyModifiers mods, bool listOpen);
