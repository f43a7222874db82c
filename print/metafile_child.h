#pragma once
// Metafile pictures converted to SVG in a child process (the program
// hxmetafile next to the running executable), so that a fault of the
// libraries on a hostile picture ends the child and never the program. No Qt here.
#include "print/metafile_svg.h"

#include <cstddef>
#include <string>

// The child's limits: address space beyond what it holds at its start, CPU
// time, the picture it reads and the SVG it may answer, wall-clock time.
inline constexpr std::size_t kMetafileChildMemory = std::size_t{512} << 20;
inline constexpr unsigned kMetafileChildCpuSeconds = 10;
inline constexpr std::size_t kMetafileMaxInput = std::size_t{64} << 20;
inline constexpr std::size_t kMetafileMaxSvg = std::size_t{128} << 20;
inline constexpr int kMetafileChildTimeoutMs = 15000;

// The SVG of the picture in file (an EMF when emf, else a WMF), or why not
// (Japanese): the structure is checked here first, then the child converts.
MetafileSvg ConvertMetafileApart(const std::string& file, bool emf, int timeoutMs = kMetafileChildTimeoutMs);

// The converter's path: hxmetafile in the folder of the running executable.
std::string MetafileConverter();
