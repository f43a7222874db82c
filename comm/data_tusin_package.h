#pragma once
// The package of a relay-server transfer (backup, LHA archive, encrypted
// file in the send or receive folder; the remote file in a slot folder) and
// the small file and message helpers that the data-set and the cash-book
// transfers share. Internal to the communication form's sources.
#include "comm/relay/relay_client.h"

#include <cstdint>
#include <exception>
#include <functional>
#include <string>

namespace tusinpkg {

// One relay-server request with the client of the settings, run off the
// window thread; a missing installation value is a failure to connect
// (thrown for the share flag, whose connection failures reach the caller).
relay::Outcome RelayExchange(const std::function<relay::Outcome(const relay::Client&)>& run, relay::Use use);
// The message of a share-flag request whose connection failed (the error it threw).
std::string ShareFlagFailure(const std::exception& e);

struct Package {
    std::string Folder, Backup, Archive, Encrypted, Remote;
};

// Runs one step of the LHA archiver (the archive, its check, the extraction)
// on the calling thread and gives its result; a test stands in to slow it.
extern std::function<int(const std::function<int()>& step)> ArchiveStepProc;

// The files of a send or receive: "hxacc" names, "jxacc" for the cloud kinds.
Package PackageOf(bool send, bool cloud, const std::string& backupFileName);
// Deletes the three package files.
void RemoveFiles(const Package& p);

// True when the file is gone afterwards. Removed off the window thread (a
// backup of a big company takes a while to free).
bool RemoveOld(const std::string& path);
// Removes one file on the calling thread, true when it is gone; a test
// stands in to watch it.
extern std::function<bool(const std::string& path)> RemoveFileProc;
bool Exists(const std::string& path);
// Makes a send or receive folder the user's private folder (platform's
// MakePrivateFolder): empty when done, else why not, naming the folder.
std::string MakeFolder(const std::string& path);
// text with a non-empty reason as a further line (inside the frame of a framed text).
std::string WithReason(const std::string& text, const std::string& reason);
std::string Quoted(const std::string& s);
// What unpacking a received package may write into folder: a quarter of its
// free space less 64 MiB, so that what is left still holds the backup's copy
// in the restore work folder and the restored database (up to about twice
// the backup's size).
std::uint64_t UnpackLimit(const std::string& folder);
// "/NN" of a slot 1..10.
std::string SlotFolder(int slot);

// Local file steps: an error with one Yes button; connection, FTP and
// server messages: an error with OK.
void FileError(const std::string& text);
// The framed text of a failed FTP step; a network failure adds its second
// line (server and reason) and goes to the log.
std::string FtpFailureText(const std::string& text, const std::exception& e);
void NetFailure(const std::string& text);
void Warning(const std::string& text);

extern const char* const kAntivirus;

// The texts of the send-package steps that the transfers word differently.
struct PackTexts {
    const char* FolderFailed;    // the send folder could not be made
    const char* ArchiverFailed;  // the archiver returned non-zero
    const char* ArchiveFailed;   // the archive step failed otherwise
};
extern const PackTexts kDataSetTexts;
extern const PackTexts kCashBookTexts;

}  // namespace tusinpkg
