#pragma once
// The copy of a paste between two shared data areas. The source's data set,
// with the data sets of its sub-folders (distributed children), is copied
// into a work folder beside the destination; the work folder takes the
// destination's place only when every copy is complete, so a failed copy
// leaves the destination as it was.
#include <string>

class TDataInfomation;

// true when the destination now holds the complete copy. childOnly copies
// only the data-set files of source into dest (a distributed child's paste).
bool CopyDataArea(TDataInfomation& info, const std::string& source, const std::string& dest, bool childOnly);
