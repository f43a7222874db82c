/*
 * Keeps the check marks of a list of entries and derives the selection text, the display text and
 * the drop-down geometry from them. SetItems sizes the marks to the entries and clears the
 * selection; ClickCheck, SelectAll and DeselectAll then change marks, selection text and count
 * together. DisplayText only reads that state. Indexes refer to the stored order, which is the
 * sorted one when sorting is on, and entry texts must not contain a comma because it separates
 * them in the selection.
 */
#include "ui/model/checked_combo_model.h"

#include <algorithm>
#include <cstdio>

void TCheckedComboModel::SetItems(const std::vector<std::string>& items)
{
    items_ = items;
    if (sorted_) std::sort(items_.begin(), items_.end());
    checked_.assign(items_.size(), false);
    selection_.clear();
    count_ = 0;
}

void TCheckedComboModel::SetSorted(bool on)
{
    sorted_ = on;
    // Sorting moves the entries, so the marks by index would no longer fit; going through SetItems
    // drops them. Switching sorting off keeps order and selection.
    if (on) SetItems(items_);
}

void TCheckedComboModel::SetDropDownLines(int lines)
{
    if (lines >= 1 && lines <= 20) dropDownLines_ = lines;
}

bool TCheckedComboModel::Checked(int index) const
{
    return index >= 0 && index < static_cast<int>(checked_.size()) && checked_[static_cast<std::size_t>(index)];
}

bool TCheckedComboModel::AppendEntry(std::string& list, const std::string& text)
{
    // The commas on both sides make only whole entries match: "1" is not found in "10,11". An
    // empty list is framed as ",,", which would match an empty text, hence the extra test.
    if (("," + list + ",").find("," + text + ",") != std::string::npos && !list.empty()) return false;
    list += list.empty() ? text : "," + text;
    return true;
}

bool TCheckedComboModel::RemoveEntry(std::string& list, const std::string& text)
{
    std::string framed = "," + list + ",";
    const std::size_t at = list.empty() ? std::string::npos : framed.find("," + text + ",");
    if (at == std::string::npos) return false;
    // Removing "B" from ",A,B,C," leaves ",A,C,", and the outer commas are cut off below. Removing
    // the only entry leaves a single ",", which becomes the empty list.
    framed.erase(at, text.size() + 1);   // the entry and the separator before it
    list = framed.size() >= 2 ? framed.substr(1, framed.size() - 2) : std::string();
    return true;
}

void TCheckedComboModel::ClickCheck(int index, bool checked)
{
    if (index < 0 || index >= static_cast<int>(items_.size())) return;
    const std::string& text = items_[static_cast<std::size_t>(index)];
    checked_[static_cast<std::size_t>(index)] = checked;
    if (checked) {
        if (!MultiSelect) {
            // In single selection the other marks and their texts go before the new text is added,
            // so the selection never holds two entries.
            for (std::size_t i = 0; i < items_.size(); ++i) {
                if (static_cast<int>(i) == index || !checked_[i]) continue;
                checked_[i] = false;
                RemoveEntry(selection_, items_[i]);
            }
            count_ = 0;
        }
        // The count follows the text list, not the marks: with multiple selection, checking a
        // second entry of the same text adds nothing and is not counted.
        if (AppendEntry(selection_, text)) ++count_;
    } else if (RemoveEntry(selection_, text)) {
        --count_;
    }
}

bool TCheckedComboModel::SelectAll()
{
    if (!MultiSelect) return false;
    selection_.clear();
    for (std::size_t i = 0; i < items_.size(); ++i) {
        checked_[i] = true;
        // Builds the text in entry order, whatever order the entries were checked in before.
        selection_ += (i == 0 ? "" : ",") + items_[i];
    }
    count_ = static_cast<int>(items_.size());
    return true;
}

void TCheckedComboModel::DeselectAll()
{
    count_ = 0;
    std::fill(checked_.begin(), checked_.end(), false);
    selection_.clear();
}

std::string TCheckedComboModel::DisplayText() const
{
    if (DispStyle == TCHBDispStyle::dsKensu) {
        if (count_ == 0) return emptyValue_;
        if (count_ == 1) return selection_;
        char buf[128];
        // The format must take exactly one int. With the default, three checked entries give
        // "3件選択"; a longer result is cut to 127 bytes.
        std::snprintf(buf, sizeof buf, KensuValueFormat.c_str(), count_);
        return buf;
    }
    if (selection_.empty()) return emptyValue_;
    if (!SortDisplay) return selection_;
    std::string out;
    const std::string framed = "," + selection_ + ",";
    // Walks the entries instead of the selection to get their order: "C,A" is shown as "A,C" when
    // A is stored before C.
    for (const std::string& item : items_)
        if (framed.find("," + item + ",") != std::string::npos) out += (out.empty() ? "" : ",") + item;
    return out;
}

int TCheckedComboModel::DropLineCount() const
{
    const int n = static_cast<int>(items_.size());
    // With several columns the line setting is not used: 10 entries in 3 columns give 10 / 3 + 1 =
    // 4 lines. The clamp gives an empty list one line.
    int lines = Columns < 2 ? std::min(dropDownLines_, n) : n / Columns + 1;
    return std::clamp(lines, 1, 20);
}

TCheckedDropRect TCheckedComboModel::DropRect(int controlLeft, int controlBottom, int controlWidth, int controlHeight,
                                              int itemHeight, int screenHeight) const
{
    TCheckedDropRect r;
    r.Left = controlLeft;
    r.Top = controlBottom;
    r.Width = std::max(controlWidth, DropDownWidth);
    r.Height = itemHeight * DropLineCount() + 4;
    // Moving up by both heights puts the list's lower edge on the control's top. For a control 24
    // high with its bottom at 700, a list of 164 on a 768 screen starts at 512 and ends at 676.
    if (r.Top + r.Height > screenHeight - 20) r.Top -= r.Height + controlHeight;
    return r;
}
