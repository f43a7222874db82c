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

}  // namespace platform
