#pragma once
// The checked combo box's selection without a window: the entries and their
// check marks, the selection text (the checked texts joined by "," in the
// order they were checked), the count, the display text and the drop-down's
// line count and placement.
#include <string>
#include <vector>

enum class TCHBDispStyle { dsKensu, dsItems };
enum class TCHBQuoteStyle { qsNone, qsSingle, qsDouble };

struct TCheckedDropRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class TCheckedComboModel {
public:
    // Every change of the entries clears the selection; all come unchecked.
    void SetItems(const std::vector<std::string>& items);
    const std::vector<std::string>& Items() const { return items_; }
    bool Sorted() const { return sorted_; }
    void SetSorted(bool on);

    bool MultiSelect = true;
    TCHBDispStyle DispStyle = TCHBDispStyle::dsKensu;
    std::string KensuValueFormat = "%d件選択";
    bool SortDisplay = false;
    int Columns = 0;
    int DropDownWidth = 120;
    const std::string& EmptyValue() const { return emptyValue_; }
    void SetEmptyValue(const std::string& v) { emptyValue_ = v; }

    int DropDownLines() const { return dropDownLines_; }
    // Only 1 to 20 are taken; any other value leaves the former one.
    void SetDropDownLines(int lines);

    bool Checked(int index) const;
    const std::string& SelectionText() const { return selection_; }
    int Count() const { return count_; }

    // The user checked or unchecked entry index.
    void ClickCheck(int index, bool checked);
    // False (nothing done) with MultiSelect off.
    bool SelectAll();
    void DeselectAll();

    std::string DisplayText() const;
    // The check list's visible lines when it drops down (1 to 20).
    int DropLineCount() const;
    // The drop-down window below the control (control's bottom-left corner in
    // screen coordinates), or above it when it would pass the screen's
    // height less 20 pixels.
    TCheckedDropRect DropRect(int controlLeft, int controlBottom, int controlWidth, int controlHeight, int itemHeight,
                              int screenHeight) const;

    // Whole entries of a "," list: appended unless present / removed when present.
    static bool AppendEntry(std::string& list, const std::string& text);
    static bool RemoveEntry(std::string& list, const std::string& text);

private:
    std::vector<std::string> items_;
    std::vector<bool> checked_;
    bool sorted_ = false;
    std::string emptyValue_ = "未選択";
    int dropDownLines_ = 15;
    std::string selection_;
    int count_ = 0;
};
