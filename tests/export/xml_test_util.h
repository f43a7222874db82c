#pragma once
// Reading back what the XML writer saved.
#include <string>
#include <utility>
#include <vector>

namespace exporttest {

// Runs "xmllint --noout" on the file; true when it accepts it.
bool XmllintAccepts(const std::string& path);
// The child elements of the element at the slash path ("REPORT/SYSTEM") of
// the parsed file, as name and text content, in document order.
std::vector<std::pair<std::string, std::string>> ChildTexts(const std::string& path, const std::string& elementPath);

}  // namespace exporttest
