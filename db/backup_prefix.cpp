/*
 * Feeds a restore the leading part of a backup by counting down the bytes still due, and shows one
 * common message when the file cannot supply them.
 */
#include "db/backup_prefix.h"

#include "db/fb_error_handler.h"

#include <algorithm>
#include <filesystem>

namespace {

const char* const kRestoreJobFailed = "データベースの復元に失敗しました。";
const char* const kBackupReadFailed = "バックアップファイルの読み込みに失敗しました。";

}  // namespace

std::size_t TBackupPrefix::Read(char* buf, std::size_t max)
{
    if (left_ <= 0 || failed_) return 0;
    in_.read(buf, static_cast<std::streamsize>(std::min<std::int64_t>(left_, static_cast<std::int64_t>(max))));
    const auto got = static_cast<std::int64_t>(in_.gcount());
    // Reading nothing while bytes are still due means the file failed or ended early: with a
    // length of 100, an 80-byte file yields 80 and then 0 with failed_ set.
    if (got == 0) failed_ = true;
    left_ -= got;
    return static_cast<std::size_t>(got);
}

void ShowBackupReadFailure() { ShowErrorDetail(kRestoreJobFailed, kBackupReadFailed, platform::MsgType::Error); }

bool BackupPrefixReadable(const std::string& path, std::int64_t length)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    std::ifstream in(path, std::ios::binary);
    if (ec || !in || static_cast<std::int64_t>(size) < length) {
        ShowBackupReadFailure();
        return false;
    }
    return true;
}
