#pragma once
// Text as the client program sends it: paths in Shift-JIS (CP932), which the
// file system names in UTF-8; a text that does not convert is refused.
#include <string>

namespace hxudr {

std::string FromClient(const std::string& sjis);
std::string ToClient(const std::string& utf8);
// Without leading and trailing blanks (spaces, tabs, line ends).
std::string Trim(const std::string& s);
// ASCII letters in upper case.
std::string Upper(std::string s);

}  // namespace hxudr
