#include "db/share_journal.h"

#include "platform/durable_file.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace share {

std::function<void()> AfterRenameHook;

std::string JournalFile(const std::string& folder) { return folder + "/.hxshare.journal"; }
std::string PartFile(const std::string& folder, const std::string& name) { return folder + "/." + name + ".part"; }
std::string AsideFile(const std::string& folder, const std::string& name) { return folder + "/." + name + ".old"; }

int WriteJournal(const std::string& folder, const std::vector<std::string>& names)
{
    std::string text;
    for (const std::string& n : names) text += n + "\n";
    return platform::WriteFileDurable(JournalFile(folder), text);
}

void FinishJournal(const std::string& folder, const std::vector<std::string>& names)
{
    // The new names reach the disk before anything that could bring back the old ones goes.
    (void)platform::SyncFolder(folder);
    std::error_code ec;
    for (const std::string& n : names) fs::remove(AsideFile(folder, n), ec);
    fs::remove(JournalFile(folder), ec);
    (void)platform::SyncFolder(folder);
}

bool RecoverShareFolder(const std::string& folder)
{
    std::ifstream in(JournalFile(folder), std::ios::binary);
    if (!in) return false;
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) {
        // Only plain names of this folder.
        if (line.empty() || line.find('/') != std::string::npos || line == "." || line == "..") continue;
        names.push_back(line);
    }
    in.close();
    std::error_code ec;
    for (const std::string& n : names) {
        const std::string dest = folder + "/" + n, part = PartFile(folder, n), aside = AsideFile(folder, n);
        // The journal is written only once every copy is whole and on the
        // disk: a copy still beside its target completes the transfer.
        if (fs::exists(part, ec)) {
            if (fs::exists(dest, ec)) {
                fs::remove(aside, ec);
                if (platform::RenameDurable(dest, aside) != 0) return true;   // the journal stays for the next access
            }
            if (platform::RenameDurable(part, dest) != 0) return true;
        } else if (!fs::exists(dest, ec) && fs::exists(aside, ec)) {
            if (platform::RenameDurable(aside, dest) != 0) return true;
        }
    }
    FinishJournal(folder, names);
    return true;
}

bool BusyMarkStale(const std::string& busyPc, std::int64_t busyTime, std::int64_t fileTime,
                   const std::string& computer, std::int64_t now)
{
    if (!busyPc.empty() && busyPc == computer) return true;
    const std::int64_t since = busyTime > 0 ? busyTime : fileTime;
    return since > 0 && now - since >= kShareBusyTimeoutSeconds;
}

}  // namespace share
