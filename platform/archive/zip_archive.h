#pragma once
// Stand-in for the ZIP archiver DLL: ZIP archives written with libzip, the
// entries optionally encrypted with the traditional PKWARE method (what
// Info-ZIP's unzip and the web analysis service read). No Qt here.
#include <string>

namespace platform {

// Results of ZipFiles besides the archiver's own codes.
inline constexpr int kZipNotLoaded = -1;      // the archiver is missing
inline constexpr int kZipNoEntryPoint = -2;   // the archiver lacks a call
inline constexpr int kZipNoEncryption = -3;   // a password was asked for, the archiver cannot encrypt
// The archiver's own codes (Info-ZIP's numbering).
inline constexpr int kZipErrNothing = 12;     // no file to add
inline constexpr int kZipErrWrite = 14;       // the archive could not be written
inline constexpr int kZipErrParams = 16;      // a command line the archiver does not take
inline constexpr int kZipErrOpen = 18;        // a file to add could not be read

// 1 when the archiver can encrypt with the traditional PKWARE method, else 0.
int ZipQueryEncryption();
// Replaces the answer of ZipQueryEncryption (tests); nullptr restores it.
void SetZipQueryEncryptionForTest(int (*answer)());

// Runs the archiver on the command line options + " " + zipFile + " " + files.
// Names may stand between double quotes. Options: "-P <password>" encrypts
// every entry, "-j" stores a file under its own name without its folders,
// "-D" writes no folder entries (none are ever written), "-q" quiet. The
// archive is made anew (an old file of that name is replaced) and appears
// only when complete. 0 on success, kZipNoEncryption, or an archiver code.
int ZipFiles(const std::string& options, const std::string& zipFile, const std::string& files);

}  // namespace platform
