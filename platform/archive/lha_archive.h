#pragma once
// Stand-in for the LHA archiver DLL: "a" writes -lh5- archives with our own
// encoder (a level-2 header, CP932 names, stored as -lh0- when packing does
// not make the file smaller); "e" and the CRC check read through liblhasa.
// No Qt here.
#include <cstdint>
#include <limits>
#include <string>

namespace platform {

// Results of Unlha and the Lha* calls: 0 for success.
enum LhaResult : int {
    LhaOk = 0,
    LhaBadCommand = 0x8001,   // unknown command or wrong arguments
    LhaNoFile = 0x8002,       // the file to add or the archive is missing
    LhaWriteError = 0x8003,   // the archive or an extracted file could not be written
    LhaBadArchive = 0x8004,   // not an archive, a broken header or a CRC error
    LhaTooLarge = 0x8005,     // the members would unpack to more bytes than allowed
};

// The command line of the DLL: "a \"archive\" \"file\"" adds a file (by its
// base name) to an archive, which is made when missing; "e \"archive\"
// \"folder\\\"" extracts every file of the archive into the folder, without
// the paths stored in it. A trailing backslash or slash of the folder is
// ignored. 0 on success, else one of the LhaResult codes.
int Unlha(const std::string& commandLine);

// "a": appends the file to the archive as a new member (members already
// there are kept as they are). The archive is written beside and renamed.
int LhaAddFile(const std::string& archive, const std::string& file);
// "e": every regular file of the archive into folder, each written beside
// and renamed once its CRC matched. When the members' sizes (as their
// headers give them, which is what the decoder writes) add up to more than
// maxBytes, the member that would pass the bound is not written, the
// members this call wrote are removed and the result is LhaTooLarge.
int LhaExtract(const std::string& archive, const std::string& folder,
               std::uint64_t maxBytes = std::numeric_limits<std::uint64_t>::max());

// Mode 2 is the full check: every member is decoded and its CRC compared.
// Other modes only read the headers. True for a sound archive with at least
// one member.
bool UnlhaCheckArchive(const std::string& archive, int mode);

}  // namespace platform
