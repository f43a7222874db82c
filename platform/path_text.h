#pragma once
// Paths the program can use: its files, databases and data lists keep paths
// as Shift-JIS text, so every character of a path needs a CP932 form.
#include <string>
#include <string_view>

namespace platform {

// The first character of the path that CP932 cannot hold, as text to show:
// the character itself, or "\xNN" for a byte that is not UTF-8. Empty when
// the program can use the path.
std::string UnusablePathCharacter(std::string_view path);

// The database engine reads a file name in the character set of the locale
// (LC_CTYPE), and paths are UTF-8 here: a process whose environment gives a
// locale of another character set takes C.UTF-8 for LC_CTYPE instead, and so
// do its children (isql-fb, gfix, gbak) and a later setlocale(LC_ALL, "").
// Called first thing in main, before any thread or file name.
void UseUtf8FileNames();

}  // namespace platform
