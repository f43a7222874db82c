/*
 * Checks a backup folder by really using it: CheckSaveTarget makes it if needed, and TryWriteIn
 * creates and removes a file there, whose errno supplies the reason in the message.
 */
#include "dataselect/save_target.h"

#include "db/common/utils_files.h"
#include "platform/system_error_text.h"

#include <cerrno>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// errno of a file made and removed in the folder; 0 when both worked.
int TryWriteIn(const std::string& folder)
{
    // mkostemp replaces the XXXXXX in place, so probe must be writable and afterwards holds the
    // name that unlink needs.
    std::string probe = folder + "/hxacc-check-XXXXXX";
    const int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    ::close(fd);
    return ::unlink(probe.c_str()) == 0 ? 0 : errno;
}

}  // namespace

TSaveTargetProblem CheckSaveTarget(const std::string& folder)
{
    const std::string path = ExcludePathDelim(folder);
    try {
        if (!EnsureDirectory(path)) return {"バックアップフォルダの作成に失敗しました。", "保存先の場所が指定されていません。"};
    } catch (const fs::filesystem_error& e) {
        return {"バックアップフォルダの作成に失敗しました。",
                "フォルダ「" + path + "」を作成できませんでした（" + platform::SystemErrorText(e.code()) + "）。"};
    }
    if (const int err = TryWriteIn(path))
        return {"保存先の場所に書き込みできないため、保存できません。",
                "「" + path + "」（" + platform::SystemErrorText(err) + "）。書き込みできる場所を選んで下さい。"};
    return {};
}
