#pragma once
// Company data that the program writes outside its data folders (the work
// files of sends, receives, saves, restores, updates and prints) lies in
// private folders: folders of this user that nobody else may enter, made so
// by MakePrivateFolder. What is made anywhere inside one stays this user's
// alone, whoever writes it: new files get mode 0600, new folders 0700.
// Folders elsewhere (data folders, the folders a user chooses) keep the
// ordinary modes.
#include <cstdio>
#include <string>
#include <sys/types.h>

namespace platform {

// folder is a real folder (not a link) of this user with no rights for anyone else.
bool IsPrivateFolder(const std::string& folder);

// Makes folder, and the missing folders above it, a private folder: made
// with mode 0700, an existing one of this user narrowed to 0700. Empty when
// it is one now; otherwise why not, in Japanese and naming the folder at
// fault: a link, not a folder, another user's, writable by others, or lying
// in a folder that others may change (not this user's or the system's, or
// writable by others without the sticky bit).
std::string MakePrivateFolder(const std::string& folder);

// path is, or lies inside, a folder that MakePrivateFolder made and that is
// still private (compared by its spelling, "." and ".." resolved).
bool IsInPrivateFolder(const std::string& path);

// Makes folder and the missing folders above it; true when it is a folder
// now, else false with errno. A folder made inside a private folder is
// private, others get 0777 less the umask.
bool MakeFolders(const std::string& folder);

// The mode (before the umask) of a new file at path: 0600 inside a private
// folder, else 0666.
mode_t NewFileMode(const std::string& path);

// Opens path for writing ("wb") as a new file of NewFileMode: an existing
// name is removed first, and the name is created exclusively, so that no
// link or file placed under it is ever written through. nullptr with errno.
std::FILE* OpenNewFile(const std::string& path);

// A file that another writer (the database engine, a child process, a copy
// or a rename) left inside a private folder gets the mode 0600 of the
// program's own files there; a file elsewhere keeps its mode. No link is
// followed. 0, or the errno of the failed step (ENOENT when there is no such
// file).
int KeepFilePrivate(const std::string& path);

}  // namespace platform
