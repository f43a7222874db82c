/*
 * Provides folder lookup, an error log, number reading and the splitting of record lines. Log text
 * goes from WriteKestraneError through WriteKestraneLog to a file in the documents folder, as
 * CP932 lines ending in CRLF. SplitLine does the cutting for GetLineField and for callers that
 * want several fields at once.
 */
#include "print/model/engine_utils.h"

#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/format_float.h"
#include "platform/sjis.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

bool GetShellFolderPath(int csidl, std::string& path)
{
    switch (csidl) {
    case CSIDL_PERSONAL:
    case CSIDL_COMMON_DOCUMENTS:
        path = platform::DocumentsFolder();
        return true;
    case CSIDL_APPDATA:
    case CSIDL_LOCAL_APPDATA:
    case CSIDL_COMMON_APPDATA:
        path = platform::CommonAppDataFolder();
        return true;
    // path keeps its old value when the answer is false.
    default:
        platform::MessageDlg("特殊フォルダ(" + std::to_string(csidl) + ")の場所を取得できませんでした。\r"
                             "このフォルダはこのシステムでは使えません。",
                             platform::MsgType::Error, platform::mbOK);
        return false;
    }
}

std::string KestraneLogFile()
{
    std::string folder = platform::DocumentsFolder();
    GetShellFolderPath(CSIDL_PERSONAL, folder);
    return platform::JoinPath(folder, "Kestrane_Error.log");
}

void WriteKestraneLog(std::string_view text)
{
    try {
        const std::string line = platform::FormatDateTime("yy/mm/dd hh:nn:ss", platform::Now()) + "  " +
                                 std::string(text) + "\r\n";
        const std::string bytes = platform::Utf8ToSjis(platform::ReplaceNonSjis(line, "?"));
        // O_APPEND puts each write at the current end of the file, so several writers do not
        // overwrite each other's lines.
        const int fd = ::open(KestraneLogFile().c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return;
        std::size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        ::close(fd);
    } catch (...) {
        // the log is the last resort: nothing to report a failure to
    }
}

void WriteKestraneError(std::string_view tag, std::string_view message)
{
    WriteKestraneLog(std::string(tag) + ":" + std::string(message));
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

double StrToFloatZero(std::string_view text)
{
    return platform::StrToFloatDef(text, 0.0);
}

// Returns the index of the last field, even when fields is too short to hold it. With the
// delimiter ; the line a;b;;c//x loses its comment, stores a, b, an empty text and c, and returns
// 3. Slots past the last field keep their content, and an empty line stores nothing.
int SplitLine(std::string_view line, std::string_view delimiter, std::span<std::string> fields)
{
    const std::size_t comment = line.find("//");
    if (comment != std::string_view::npos) line = line.substr(0, comment);
    if (line.empty()) return 0;
    int index = 0;
    auto store = [&](std::string_view text) {
        if (static_cast<std::size_t>(index) < fields.size()) fields[static_cast<std::size_t>(index)] = std::string(text);
    };
    // An empty delimiter would be found at 0 again and again without shortening the line, so the
    // loop below would not end.
    if (delimiter.empty()) {
        store(line);
        return 0;
    }
    for (std::size_t at = line.find(delimiter); at != std::string_view::npos; at = line.find(delimiter)) {
        store(line.substr(0, at));
        line.remove_prefix(at + delimiter.size());
        ++index;
    }
    store(line);
    return index;
}

std::string GetLineField(std::string_view line, std::string_view delimiter, int n)
{
    std::array<std::string, 101> fields;
    const int last = SplitLine(line, delimiter, fields);
    // Index 100 is the highest that can be answered; SplitLine counts further fields without
    // storing them.
    if (n < 0 || n > last || static_cast<std::size_t>(n) >= fields.size()) return {};
    const std::string& f = fields[static_cast<std::size_t>(n)];
    // The casts below keep bytes from 0x80 up, as in Japanese text, from comparing as negative and
    // being trimmed like blanks.
    std::size_t b = 0, e = f.size();
    while (b < e && static_cast<unsigned char>(f[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(f[e - 1]) <= ' ') --e;
    return f.substr(b, e - b);
}
