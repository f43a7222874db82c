#pragma once
// The structure of a Windows metafile checked against its own size before a
// library reads it: header fields, every record's size, and the counts and
// offsets of the records that carry arrays, texts and bitmaps. Neither
// libwmf nor libemf2svg checks these against hostile files. No Qt here.
#include <string>
#include <string_view>

// Why the picture cannot be handed to the library (Japanese), "" when it can.
std::string WmfStructureFault(std::string_view wmf);
std::string EmfStructureFault(std::string_view emf);
