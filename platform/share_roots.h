#pragma once
// Share roots: the folders under which shared data areas are kept, standing
// in for mapped network drives. A root is either a folder the operator added
// or a mounted network file system (NFS, SMB/CIFS, SSHFS, ...). Each root has
// a one-character key (A-Z, then 0-9) that is kept in the configuration file
// and never reused for another folder, so lists stored per key stay apart.
// Paths use "/" and are compared as they are spelt.
#include <string>
#include <vector>

namespace platform {

struct ShareRoot {
    std::string Key;      // one ASCII character
    std::string Folder;   // without a trailing "/"
    bool Mounted = false; // found in the mount table (not added by hand)
};

// The configuration file that keeps the keys ([ShareRoots] key=folder, and
// [MountKeys] key=folder for mounts seen). Unset: keys live in memory only.
void SetShareRootsFile(const std::string& path);
const std::string& ShareRootsFile();
// The mount table read for network file systems (default /proc/self/mounts;
// empty: none). Tests point it at a file of their own.
void SetMountTableFile(const std::string& path);

// The roots in key order: the added folders and the network mounts, each
// mount given a key the first time it is seen.
std::vector<ShareRoot> ListShareRoots();
// Adds a folder as a root (an existing root's key when it is one already);
// false when the folder does not exist or no key is left.
bool AddShareRoot(const std::string& folder, std::string& key);
// The key of the root that holds path (the longest matching root), or "".
std::string ShareRootKeyOf(const std::string& path);
// The root folder of a key, or "".
std::string ShareRootFolder(const std::string& key);
// The sub-folder of folder named name, matched ignoring ASCII case (the
// spelling found on disk); "" when there is none.
std::string FindFolderNoCase(const std::string& folder, const std::string& name);

// Drops the keys held in memory (tests; the file is read again on next use).
void ResetShareRoots();

}  // namespace platform
