#pragma once
// Guarded file operations: deleting, copying and moving files and folders
// (a folder with everything below it) without confirmation. A path that
// names the filesystem root or one of the system folders is refused before
// anything is touched, however it is spelt (trailing or repeated separators,
// "." and "..", a relative path, a folder reached through a symbolic link).
// The last component of a source may hold the wildcards "*" and "?".
#include <functional>
#include <string>
#include <vector>

// Operation codes of ShellDelete and ShellCopyMove.
constexpr int FO_MOVE = 1;
constexpr int FO_COPY = 2;
constexpr int FO_DELETE = 3;
constexpr int FO_RENAME = 4;

// The system directory: "/usr", which holds the system's programs and libraries.
std::string GetSystemDirText();
// The folders a recursive operation never touches besides "/" itself.
const std::vector<std::string>& SystemFolders();

// False for an empty (after trimming) path, the filesystem root and every
// folder of SystemFolders(), compared after the path has been made absolute
// and normal; True otherwise.
bool IsSafePath(const std::string& path);

// The absolute, normal form of a path without a trailing separator (what the
// operations act on). "" for an empty path.
std::string NormalisePath(const std::string& path);

// Operation FO_DELETE removes the file or folder (with everything below it).
// With allowUndo the item goes to the desktop trash ($XDG_DATA_HOME/Trash)
// when it can, else it is deleted. A path refused by IsSafePath is not touched:
// "ルート・システムディレクトリは、削除できません。<%s> " is shown as an error
// (one line: not split at "," nor cut at "//" as ShowMessageList would)
// and the result is False. Failures are shown in an error box when showErrors
// is set. FO_RENAME (never used: it has no destination) and any other
// operation give False.
bool ShellDelete(const std::string& path, int operation, bool allowUndo, bool showErrors);

// FO_COPY copies, FO_MOVE moves source to destination, replacing existing
// files and creating missing folders. A source folder or file goes into an
// existing destination folder under its own name, otherwise it becomes the
// destination; the matches of a wildcard source go into the destination
// folder. Both paths (and the folder of a wildcard source) must pass
// IsSafePath, otherwise "指定ディレクトリ[%s->%s]の複写・移動はできません。 "
// is shown as an error and the result is False. True when everything was
// copied or moved; a failure is shown in an error box.
bool ShellCopyMove(const std::string& source, const std::string& destination, int operation);

// A plain file copy that replaces an existing destination; True on success.
bool CopyFileTo(const std::string& source, const std::string& destination);

// Removes one file (or empty folder) without a message; True when it was there.
bool RemoveFileQuietly(const std::string& path);

// Sees each file copy, move and removal of the calls above, each folder
// that EnsureDirectory makes and each request to the server's file routines
// (NotifyFileOperation), on the thread that makes it, before it is made: a
// copy or removal of a data set's file waits for the disk, a folder on a
// share or a server request for the server (a diagnostic tap, as the
// statement observer). The text is "copy <source> <destination>",
// "move <source> <destination>", "remove <path>", "make <folder>" or
// "server <MODE> <path1> <path2>". An empty observer removes it; the previous
// one is returned.
using FileOperationObserver = std::function<void(const std::string& what)>;
FileOperationObserver SetFileOperationObserver(FileOperationObserver observer);
void NotifyFileOperation(const std::string& what);
