#pragma once
// What the routines may reach, taken from the environment of the process they
// run in (the database server, or the program itself with the embedded
// engine) and never from a database:
//   HX_SERVER_CONTROL_DB  the control databases the routines serve, ':'-separated
//                         files; a name may hold the wildcards * ? [...] (never
//                         matching '/'); unset: "/rideraridir/data/hxaccdef.fdb".
//                         Their file-manager databases (hxfileman.fdb in the same
//                         folder) are served too; any other database is refused.
//   HX_SERVER_WORK_DIR    the work folders, ':'-separated; unset: "/rideraridir/temp".
//   HX_SERVER_DATA_ROOTS  the folders data places may lie in, ':'-separated; unset: none.
// Paths are compared in their resolved form (links followed as the kernel
// follows them); the calling database by the name the engine gave its file
// when it was attached, which is never resolved again.
#include <filesystem>
#include <string>
#include <vector>

namespace hxudr {

// The path with its longest existing part resolved and the names after it as
// they are; a name that does not exist followed by ".." is refused (nothing
// on disk says where it leads once the name appears).
std::filesystem::path Resolved(const std::filesystem::path& p);
// A folder of the configuration or of a database row: normalised, then
// resolved as above, without a trailing separator.
std::filesystem::path FolderResolved(const std::filesystem::path& p);
// True when path is root or lies below it (both resolved).
bool Inside(const std::filesystem::path& path, const std::filesystem::path& root);

std::vector<std::filesystem::path> WorkFolders();
std::vector<std::filesystem::path> DataRoots();

enum class Caller { Control, FileManager };

// What the configuration makes of the database the engine has attached, by
// its file as the engine names it (links resolved when it was attached);
// any database the configuration does not name is refused.
Caller IdentifyCaller(const std::filesystem::path& databaseFile);

// The folder of that file, taken as the engine names it and never resolved
// again: a folder replaced by a link since the attach leads nowhere new.
std::filesystem::path DatabaseFolder(const std::filesystem::path& databaseFile);

}  // namespace hxudr
