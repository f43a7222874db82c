#pragma once
// The part of a backup before its information trailer, read piece by piece
// as a restore takes it as its input: the user's file is neither copied nor
// changed.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

class TBackupPrefix {
public:
    TBackupPrefix(const std::string& path, std::int64_t length) : in_(path, std::ios::binary), left_(length) {}
    // Up to max bytes into buf; 0 at the end. Failed when the file could not
    // be read or ended before the length: such a restore must not succeed.
    std::size_t Read(char* buf, std::size_t max);
    bool Failed() const { return failed_; }

private:
    std::ifstream in_;
    std::int64_t left_;
    bool failed_ = false;
};

// True when the first length bytes of the backup at path can be read (it is
// there, opens and is long enough); otherwise the read failure is shown.
bool BackupPrefixReadable(const std::string& path, std::int64_t length);
// The restore's message for a backup that could not be read.
void ShowBackupReadFailure();
