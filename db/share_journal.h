#pragma once
// The recoverable last step of a shared copy. The files of a transfer are
// copied beside their targets (".<name>.part") first; before the first target
// is replaced a journal in the target folder names them. A transfer killed
// between two renames leaves the journal, and the next access of the folder
// completes it, so that the database is always there under its own name.
//
// A folder being written carries STATUS 7 with the computer and the time
// that set it; a mark that outlived its transfer is taken over by the same
// computer at once and by any computer after kShareBusyTimeoutSeconds.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace share {

// An hour: longer than a transfer of a large data set over a slow network.
constexpr std::int64_t kShareBusyTimeoutSeconds = 60 * 60;

std::string JournalFile(const std::string& folder);
std::string PartFile(const std::string& folder, const std::string& name);
std::string AsideFile(const std::string& folder, const std::string& name);

// Writes the journal of a transfer into folder (durably); 0 or errno.
int WriteJournal(const std::string& folder, const std::vector<std::string>& names);
// Removes the journal and the set-aside files once every target is in place.
void FinishJournal(const std::string& folder, const std::vector<std::string>& names);

// Told after each rename of a transfer's last step (tests stop the program there).
extern std::function<void()> AfterRenameHook;

// Completes a transfer interrupted in folder: each named file whose copy is
// there replaces its target; a target that is missing gets its set-aside
// file back. True when a journal was found.
bool RecoverShareFolder(const std::string& folder);

// True when a STATUS 7 mark, set by busyPc at busyTime (seconds; 0 when not
// recorded, then fileTime is used), may be taken over by computer at now.
bool BusyMarkStale(const std::string& busyPc, std::int64_t busyTime, std::int64_t fileTime,
                   const std::string& computer, std::int64_t now);

}  // namespace share
