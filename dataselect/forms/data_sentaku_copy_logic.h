#pragma once
// Rules of the data-selection dialog's paste and restore checks that need no
// window (the copy name is CopyNameOf, server_sentaku_logic.h): the refused
// combinations of combined kinds, the comparison of source and target and the
// combined-kind settings written after a paste or restore.
#include "db/data_info_rec.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A combined kind: combined, or combined with offices.
bool IsCombinedKind(int kind);

// True when a data set of combined kind source may not be pasted or restored
// onto one of kind target (normal or distributed onto combined, combined onto
// combined with offices and the reverse).
bool PatternRefused(int source, int target);
// The heading and the four lines that list the refused patterns.
extern const std::array<const char*, 5> PatternLines;

// The detail lines of the comparison of source and target for the operation
// word ("貼り付け" or "復元"); empty when they agree. targetCombined: stand-alone
// mode and a target of a combined kind (a restore then drops its children).
std::vector<std::string> CompareLines(const std::string& word, const TDataInfomationRec& source,
                                      const TDataInfomationRec& target, bool targetCombined);
// True when the record names no company and no fiscal year.
bool InfoIsEmpty(const TDataInfomationRec& info);

// The combined kind and child count written into the target's company
// settings after a paste or restore; none when nothing is written.
// serverMode: client/server and server-based mode.
std::optional<std::pair<int, int>> GassanKindToWrite(bool serverMode, int source, int target, int childCount);
