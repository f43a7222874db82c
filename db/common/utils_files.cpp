#include "db/common/utils_files.h"

#include "db/common/buf_file_stream.h"
#include "db/common/file_ops.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/private_files.h"
#include "platform/sjis.h"
#include "platform/system_error_text.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", std::string()); }

// A folder that could not be made: the file system's error, whose text says
// so in Japanese (the library's own text carries the C library's English).
class FolderNotMade : public fs::filesystem_error {
public:
    FolderNotMade(const std::string& path, int err)
        : fs::filesystem_error("", path, std::error_code(err, std::generic_category())),
          text_("フォルダ「" + path + "」を作成できませんでした（" + platform::SystemErrorText(err) + "）。")
    {
    }
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

std::string OrProgramFolder(const std::string& folder)
{
    return ExcludePathDelim(folder.empty() ? platform::ProgramFolder() : folder);
}

std::string ValueText(const TIniValue& value)
{
    struct Visitor {
        std::string operator()(const std::string& s) const { return s; }
        std::string operator()(long long n) const { return std::to_string(n); }
        std::string operator()(double d) const
        {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(Visitor{}, value);
}

constexpr std::size_t kMarkerBlock = 512;
constexpr std::uint8_t kMarkerBufferKB = 16;

// Reads up to count bytes (fewer only at the end of the file).
std::size_t ReadBlock(TBufFileStream& f, char* out, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t n = f.Read(out + done, static_cast<std::int64_t>(count - done));
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    return done;
}

}  // namespace

// ---- Ini files ---------------------------------------------------------------------

void WriteIniVariant(const std::string& fileName, const std::string& section, const std::string& key, bool del,
                     const TIniValue& value)
{
    platform::IniFile ini(fileName);
    if (del) ini.DeleteKey(section, key);
    else ini.WriteString(section, key, ValueText(value));
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string ReadIniSection(const std::string& fileName, const std::string& section)
{
    if (fileName.empty() || section.empty()) return std::string();
    const platform::IniFile ini(fileName);
    std::string text;
    for (const std::string& line : ini.ReadSectionValues(section)) text += line + "\r\n";
    return text;
}

void WriteIniSection(const std::string& fileName, const std::string& section, const std::vector<std::string>& list)
{
    platform::IniFile ini(fileName);
    ini.EraseSection(section);
    for (const std::string& line : list) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;   // no name
        ini.WriteString(section, line.substr(0, eq), line.substr(eq + 1));
    }
}

// ---- Files and folders ---------------------------------------------------------------

std::string GetShortPath(const std::string& longPath)
{
    std::error_code ec;
    if (longPath.empty() || !fs::exists(fs::symlink_status(longPath, ec))) throw EConvertError("ファイルが見つかりません。");
    return longPath;
}

bool EnsureDirectory(const std::string& path)
{
    const std::string p = ExcludePathDelim(path);
    if (p.empty()) return false;
    if (fs::is_directory(p)) return true;
    // Inside a private folder (a work folder) the new folders are private too.
    if (!platform::MakeFolders(p)) throw FolderNotMade(p, errno);
    return true;
}

std::string ExcludePathDelim(const std::string& path)
{
    if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
}

std::string IncludePathDelim(const std::string& path)
{
    return !path.empty() && path.back() == '/' ? path : path + '/';
}

std::string GetSystemFolder() { return GetSystemDirText(); }

std::string GetDocumentsFolder() { return OrProgramFolder(platform::DocumentsFolder()); }

std::string GetAppDataFolder(bool common)
{
    if (common) return OrProgramFolder(platform::CommonAppDataFolder());
    const std::string home = HomeFolder();
    return OrProgramFolder(EnvOr("XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config"));
}

std::string GetNamedFolder(const std::string& name)
{
    if (platform::SameTextAscii(name, "desktop")) {
        const std::string home = HomeFolder();
        return OrProgramFolder(EnvOr("XDG_DESKTOP_DIR", home.empty() ? std::string() : home + "/Desktop"));
    }
    if (platform::SameTextAscii(name, "mydocument")) return GetDocumentsFolder();
    return OrProgramFolder(std::string());
}

std::string GetTempFolder(const std::string& def)
{
    const std::string temp = platform::TempFolder();
    std::error_code ec;
    return !temp.empty() && fs::is_directory(temp, ec) ? ExcludePathDelim(temp) : def;
}

std::string GetUncPath(const std::string& path) { return path; }

std::vector<std::string> ListSubDirs(const std::string& folder, int namesOnly)
{
    std::vector<std::string> list;
    if (folder.find_first_not_of(' ') == std::string::npos) return list;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        if (!it->is_directory(e2)) continue;
        const std::string name = it->path().filename().string();
        list.push_back(namesOnly == 1 ? name : IncludePathDelim(folder) + name);
    }
    return list;
}

std::int64_t GetFileSizeOf(const std::string& fileName)
{
    std::error_code ec;
    const fs::file_status st = fs::status(fileName, ec);
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) return -1;
    if (!fs::exists(st)) return 0;
    if (fs::is_directory(st)) return 0;
    const auto size = fs::file_size(fileName, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

bool AppendToFile(const std::string& fileName, std::string_view text)
{
    const std::string bytes = platform::Utf8ToSjis(text);
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
}

bool SameBytes(std::string_view a, std::string_view b, std::int64_t len)
{
    if (len <= 0) return true;
    const auto n = static_cast<std::size_t>(len);
    if (a.size() < n || b.size() < n) return false;
    return std::memcmp(a.data(), b.data(), n) == 0;
}

// ---- A marker inside a file -------------------------------------------------------

std::int64_t FindFileMarker(const std::string& fileName, std::string_view marker, std::string& text)
{
    text.clear();
    std::string m;
    if (!platform::TryUtf8ToSjis(marker, m)) m = std::string(marker);
    if (m.empty()) return -1;
    try {
        TBufFileStream f(fileName, fmOpenRead | fmShareDenyNone, kMarkerBufferKB);
        // The window holds the previous block and the current one, so that a
        // marker that straddles two blocks is found.
        std::string window;
        std::int64_t windowStart = 0;   // file offset of window[0]
        std::int64_t result = -1;
        char block[kMarkerBlock];
        while (true) {
            const std::size_t n = ReadBlock(f, block, kMarkerBlock);
            window.append(block, n);
            std::size_t i = window.find(m);
            if (i != std::string::npos && windowStart + static_cast<std::int64_t>(i) == 0) {
                result = 0;   // an occurrence at offset 0 does not count; look on
                i = window.find(m, 1);
            }
            if (i != std::string::npos) {
                result = windowStart + static_cast<std::int64_t>(i);
                break;
            }
            if (n == 0) break;
            if (window.size() > n) {
                const std::size_t drop = window.size() - n;
                window.erase(0, drop);
                windowStart += static_cast<std::int64_t>(drop);
            }
        }
        if (result > 0) {
            f.Seek(result, TSeekOrigin::Beginning);
            char trailer[kMarkerBlock];
            const std::size_t n = ReadBlock(f, trailer, kMarkerBlock);
            text = platform::SjisToUtf8(std::string_view(trailer, ::strnlen(trailer, n)));
        }
        return result;
    } catch (const std::exception&) {
        return -1;
    }
}

bool ReadFileTrailer(const std::string& fileName, std::string_view marker, std::string& text, bool cut)
{
    text.clear();
    const std::int64_t pos = FindFileMarker(fileName, marker, text);
    if (pos < 1 || !cut) return true;
    // Shortened in place: no second copy of a large backup file, and no
    // moment at which the only copy is a work file.
    std::error_code ec;
    fs::resize_file(fileName, static_cast<std::uintmax_t>(pos), ec);
    return !ec;
}

// ---- Choosers ------------------------------------------------------------------------

bool SelectFolder(const std::string& caption, std::string& path, bool /*noUacCheck*/, const std::string& root)
{
    std::string chosen;
    if (!DesktopHost().BrowseFolder(caption.empty() ? "フォルダを選択して下さい" : caption, root, path, chosen)) return false;
    path = chosen;
    if (platform::SjisByteLength(path) > 255) {
        platform::MessageDlg("選択した場所(パス)の文字長が処理できる範囲を超えました。\r別の場所を選択して下さい。\r",
                             platform::MsgType::Error, platform::mbOK);
        return false;
    }
    return true;
}

bool ExecuteSaveDialog(TSaveDialogSpec& dialog, std::string& fileName)
{
    if (!DesktopHost().SaveDialog(dialog)) return false;
    fileName = dialog.FileName;
    return true;
}

bool CheckSaveFolder(std::string& folder)
{
    folder = IncludePathDelim(folder);
    return true;
}

bool CheckSaveFilePath(std::string& filePath)
{
    std::string folder = platform::ExtractFilePath(filePath);
    if (folder.empty()) return true;   // a bare file name stays as it is
    const std::string name = platform::ExtractFileName(filePath);
    if (!CheckSaveFolder(folder)) return false;
    filePath = folder + name;
    return true;
}

bool SelectComputer(const std::string& caption, std::string& name)
{
    std::string chosen;
    if (!DesktopHost().BrowseComputer(caption.empty() ? "コンピュータを選択して下さい" : caption, chosen)) return false;
    name = chosen;
    return true;
}
