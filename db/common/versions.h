#pragma once
// Version texts ("12.0.3") and their comparison.
#include "db/common/accrecord.h"

#include <cstdint>
#include <string>

// Splits the text at every "." into Major, Minor, Release and Build (an
// unreadable or empty item gives 0, items after the fourth are ignored) and
// keeps the text itself.
void ParseVersionText(const std::string& text, TVersionRec& version);
TVersionRec ParseVersionText(const std::string& text);
// Major * 65536 + Minor * 256 + Release as an unsigned 32-bit number; Build
// takes no part, and a Minor or Release of 256 or more spills into the next
// part (1.256.0 equals 2.0.0).
std::uint32_t VersionKey(const TVersionRec& version);
// Version text a is newer than b / the same as or newer than b.
bool VersionNewer(const std::string& a, const std::string& b);
bool VersionAtLeast(const std::string& a, const std::string& b);
