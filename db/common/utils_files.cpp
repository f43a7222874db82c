/*
 * Reads and writes ini sections, resolves folders, handles whole files and runs the choosers for
 * folders, save names and computers. The folder getters fall back to the program folder through
 * OrProgramFolder when the environment or platform gives nothing. ReadFileTrailer uses
 * FindFileMarker to locate a trailer and can then cut the file there. SelectFolder,
 * ExecuteSaveDialog and CheckSaveFolder share one rule: when ReadUac gives 1 and the place is the
 * root, they offer the documents folder instead. ReadUac takes its answer from the reader
 * installed with SetUacReader, or from the registry when there is none.
 */
#include "db/common/utils_files.h"

#include "db/common/file_ops.h"
#include "db/common/utils.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/private_files.h"
#include "platform/registry.h"
#include "platform/sjis.h"
#include "platform/system_error_text.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // A variable that is set but empty counts as missing.
    return v && *v ? std::string(v) : fallback;
}

std::string HomeFolder() { return EnvOr("HOME", std::string()); }

// A folder that could not be made: the file system's error, whose text says
// so in Japanese (the library's own text carries the C library's English).
class FolderNotMade : public fs::filesystem_error {
public:
    // The base class gets the path and error code, so a handler for fs::filesystem_error can still
    // query them; the readable message is kept apart in text_. The code arrives by value, so a
    // later change of errno does not affect it.
    FolderNotMade(const std::string& path, int err)
        : fs::filesystem_error("", path, std::error_code(err, std::generic_category())),
          text_("フォルダ「" + path + "」を作成できませんでした（" + platform::SystemErrorText(err) + "）。")
    {
    }
    // The pointer refers to the member text_ and is valid as long as the exception object lives.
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
            // Fifteen significant digits keep 0.1 as "0.1"; seventeen would write
            // 0.10000000000000001.
            std::snprintf(buf, sizeof buf, "%.15g", d);
            return buf;
        }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
    };
    return std::visit(Visitor{}, value);
}

constexpr std::size_t kMarkerBlock = 512;           // the text read from the marker on
constexpr std::size_t kMarkerScanBlock = 64 * 1024;   // read at a time, from the end

// Reads exactly count bytes at offset; false on an error or a short file.
bool PreadAll(int fd, char* out, std::size_t count, std::int64_t offset)
{
    std::size_t done = 0;
    while (done < count) {
        // pread may deliver less than asked, so the loop continues after the bytes already read. A
        // result of 0 means the file ended early and counts as failure.
        const ssize_t n = ::pread(fd, out + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// ---- Ini files ---------------------------------------------------------------------

void WriteIniVariant(const std::string& fileName, const std::string& section, const std::string& key, bool del,
                     const TIniValue& value)
{
    platform::IniFile ini(fileName);
    // With del set the value is ignored.
    if (del) ini.DeleteKey(section, key);
    else ini.WriteString(section, key, ValueText(value));
    // Every call pays this pause, deletions included: writing 100 keys one by one takes at least a
    // second.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

std::string ReadIniSection(const std::string& fileName, const std::string& section)
{
    if (fileName.empty() || section.empty()) return std::string();
    const platform::IniFile ini(fileName);
    std::string text;
    // Each line gets CR LF, the last one too.
    for (const std::string& line : ini.ReadSectionValues(section)) text += line + "\r\n";
    return text;
}

void WriteIniSection(const std::string& fileName, const std::string& section, const std::vector<std::string>& list)
{
    platform::IniFile ini(fileName);
    // The section is replaced, not merged: keys absent from the list are gone afterwards, and an
    // empty list leaves just the erasure.
    ini.EraseSection(section);
    for (const std::string& line : list) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;   // no name
        // Split at the first "=", so "a=b=c" stores "b=c" under "a".
        ini.WriteString(section, line.substr(0, eq), line.substr(eq + 1));
    }
}

// ---- Files and folders ---------------------------------------------------------------

std::string GetShortPath(const std::string& longPath)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link whose target is gone still counts as found.
    if (longPath.empty() || !fs::exists(fs::symlink_status(longPath, ec))) throw EConvertError("ファイルが見つかりません。");
    return longPath;
}

// Returns false for an empty path and true when the folder exists or was made; a failed creation
// is reported by an exception, not by false.
bool EnsureDirectory(const std::string& path)
{
    const std::string p = ExcludePathDelim(path);
    if (p.empty()) return false;
    if (fs::is_directory(p)) return true;
    // Announced before the attempt, so listeners also hear of a creation that then fails. An
    // existing folder has already returned above.
    NotifyFileOperation("make " + p);
    // Inside a private folder (a work folder) the new folders are private too.
    if (!platform::MakeFolders(p)) throw FolderNotMade(p, errno);
    return true;
}

std::string ExcludePathDelim(const std::string& path)
{
    // The size test keeps the root "/" intact. One delimiter is removed, so "a//" becomes "a/".
    if (path.size() > 1 && path.back() == '/') return path.substr(0, path.size() - 1);
    return path;
}

std::string IncludePathDelim(const std::string& path)
{
    // An empty path becomes "/", the root; callers for whom empty means no folder must test for
    // that first.
    return !path.empty() && path.back() == '/' ? path : path + '/';
}

std::string GetSystemFolder() { return GetSystemDirText(); }

std::string GetDocumentsFolder() { return OrProgramFolder(platform::DocumentsFolder()); }

std::string GetAppDataFolder(bool common)
{
    if (common) return OrProgramFolder(platform::CommonAppDataFolder());
    const std::string home = HomeFolder();
    // XDG_CONFIG_HOME comes first, then .config under HOME, then the program folder when both are
    // missing.
    return OrProgramFolder(EnvOr("XDG_CONFIG_HOME", home.empty() ? std::string() : home + "/.config"));
}

std::string GetNamedFolder(const std::string& name)
{
    if (platform::SameTextAscii(name, "desktop")) {
        const std::string home = HomeFolder();
        return OrProgramFolder(EnvOr("XDG_DESKTOP_DIR", home.empty() ? std::string() : home + "/Desktop"));
    }
    if (platform::SameTextAscii(name, "mydocument")) return GetDocumentsFolder();
    // An unknown name is not an error; it yields the program folder.
    return OrProgramFolder(std::string());
}

std::string GetTempFolder(const std::string& def)
{
    const std::string temp = platform::TempFolder();
    std::error_code ec;
    // The fallback def is returned exactly as given, without removing a trailing delimiter.
    return !temp.empty() && fs::is_directory(temp, ec) ? ExcludePathDelim(temp) : def;
}

std::string GetUncPath(const std::string& path) { return path; }

std::vector<std::string> ListSubDirs(const std::string& folder, int namesOnly)
{
    std::vector<std::string> list;
    if (folder.find_first_not_of(' ') == std::string::npos) return list;
    std::error_code ec;
    // An error ends the walk without an exception: a missing folder gives an empty list, and a
    // failure halfway keeps the names found so far. The order is whatever the file system
    // delivers.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code e2;
        // is_directory follows links, so a link to a folder is listed; an entry that cannot be
        // examined is skipped.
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
    // A missing file may also set ec, but it counts as size 0 here; -1 is kept for other errors,
    // such as a denied search of a parent folder.
    if (ec && ec != std::errc::no_such_file_or_directory && ec != std::errc::not_a_directory) return -1;
    if (!fs::exists(st)) return 0;
    if (fs::is_directory(st)) return 0;
    const auto size = fs::file_size(fileName, ec);
    return ec ? -1 : static_cast<std::int64_t>(size);
}

bool AppendToFile(const std::string& fileName, std::string_view text)
{
    const std::string bytes = platform::Utf8ToSjis(text);
    // Without O_CREAT a missing file is not created, and the call returns false.
    const int fd = ::open(fileName.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // write may take only part of the bytes, hence the loop. If a later round fails, the bytes
        // already appended stay in the file.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) { ok = false; break; }
        done += static_cast<std::size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    // close stands before ok so that the descriptor is closed even after a failed write.
    return ::close(fd) == 0 && ok;
}

bool SameBytes(std::string_view a, std::string_view b, std::int64_t len)
{
    // Zero or negative lengths compare equal. Otherwise both texts must hold at least len bytes,
    // and only those first bytes are compared.
    if (len <= 0) return true;
    const auto n = static_cast<std::size_t>(len);
    if (a.size() < n || b.size() < n) return false;
    return std::memcmp(a.data(), b.data(), n) == 0;
}

// ---- A marker inside a file -------------------------------------------------------

std::int64_t FindFileMarker(const std::string& fileName, std::string_view marker, std::string& text,
                            std::int64_t tailBytes)
{
    text.clear();
    std::string m;
    // The file is searched for the Shift-JIS form of the marker; a marker that cannot be converted
    // is searched for with its own bytes.
    if (!platform::TryUtf8ToSjis(marker, m)) m = std::string(marker);
    // An empty marker must stop here: it would match everywhere, and m.size() - 1 below would wrap
    // around.
    if (m.empty()) return -1;
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st{};
    std::int64_t result = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        const std::int64_t size = st.st_size;
        // A negative tailBytes searches the whole file; otherwise the marker has to start within
        // the last tailBytes bytes.
        const std::int64_t lowest = tailBytes < 0 ? 0 : std::max<std::int64_t>(0, size - tailBytes);
        // Blocks from the end towards the start; each window holds a block
        // and the first bytes of the block after it, so that a marker that
        // straddles two blocks is found. The last occurrence is the trailer's.
        std::string window;
        std::int64_t end = size;
        bool failed = false;
        while (end > lowest && result < 0) {
            const std::int64_t start = std::max(lowest, end - static_cast<std::int64_t>(kMarkerScanBlock));
            // A straddling marker has at least one byte in the lower block, so m.size() - 1 bytes
            // of the upper one suffice: 7 for a marker of 8. That is too short to hold a whole
            // marker, so nothing is found twice.
            std::string carry = window.substr(0, std::min(window.size(), m.size() - 1));
            window.resize(static_cast<std::size_t>(end - start));
            if (!PreadAll(fd, window.data(), window.size(), start)) {
                failed = true;
                break;
            }
            window += carry;
            const std::size_t i = window.rfind(m);
            // The index counts from the block's start: in a file of 200000 bytes the first block
            // begins at 134464, so index 100 means position 134564.
            if (i != std::string::npos) result = start + static_cast<std::int64_t>(i);
            end = start;
        }
        if (failed) result = -1;
    }
    // A marker at the very start returns 0 with an empty text; the trailer is read for later
    // positions only.
    if (result > 0) {
        // Up to 512 bytes from the marker on, up to the first zero byte.
        char trailer[kMarkerBlock];
        const std::int64_t n = std::min<std::int64_t>(static_cast<std::int64_t>(kMarkerBlock), st.st_size - result);
        if (PreadAll(fd, trailer, static_cast<std::size_t>(n), result))
            text = platform::SjisToUtf8(std::string_view(trailer, ::strnlen(trailer, static_cast<std::size_t>(n))));
        else
            result = -1;
    }
    ::close(fd);
    return result;
}

bool ReadFileTrailer(const std::string& fileName, std::string_view marker, std::string& text, bool cut)
{
    text.clear();
    const std::int64_t pos = FindFileMarker(fileName, marker, text);
    // No marker, a file that cannot be read and a marker at position 0 all count as success with
    // nothing to cut, so true does not prove that a trailer was found. False means that the
    // shortening failed.
    if (pos < 1 || !cut) return true;
    // Shortened in place: no second copy of a large backup file, and no
    // moment at which the only copy is a work file.
    std::error_code ec;
    fs::resize_file(fileName, static_cast<std::uintmax_t>(pos), ec);
    return !ec;
}

// ---- Choosers ------------------------------------------------------------------------

namespace {

const char* const kNoRightsQuestion =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r"
    "代わりに［ドキュメント］フォルダに保存しますか？\r";

TUacReader& UacReaderSlot()
{
    // Created on first use and handed out by reference, so ReadUac sees what SetUacReader stored.
    static TUacReader reader;
    return reader;
}

long long ReadUac()
{
    if (const TUacReader& reader = UacReaderSlot()) return reader();
    TRegValue value;
    ReadRegValue(platform::RegistryStore::LocalMachine, "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System",
                 "EnableLUA", value);
    const long long* n = std::get_if<long long>(&value);
    // A value stored as text counts as 0, which switches the root question off.
    return n ? *n : 0;
}

// The system folder's drive is the root of the one file tree: "/", however
// many delimiters it is spelt with.
bool IsSystemRoot(const std::string& folder)
{
    return !folder.empty() && folder.find_first_not_of('/') == std::string::npos;
}

// The question for a place in the root; True for Yes.
bool DocumentsInstead()
{
    return platform::MessageDlg(kNoRightsQuestion, platform::MsgType::Warning, platform::mbYes | platform::mbNo) ==
           platform::mrYes;
}

}  // namespace

// Returns the reader that was installed before, so a caller can put it back later; an empty reader
// makes ReadUac use the registry again.
TUacReader SetUacReader(TUacReader reader)
{
    TUacReader previous = std::move(UacReaderSlot());
    UacReaderSlot() = std::move(reader);
    return previous;
}

bool SelectFolder(const std::string& caption, std::string& path, bool noUacCheck, const std::string& root)
{
    // Read once before the loop, so the answer does not change between rounds.
    const long long uac = noUacCheck ? 0 : ReadUac();
    const std::string title = caption.empty() ? "フォルダを選択して下さい" : caption;
    for (;;) {
        std::string chosen;
        if (!DesktopHost().BrowseFolder(title, root, path, chosen)) return false;
        // Taken over before the checks: the next round opens at this choice, and path keeps it
        // even when a later check or a cancel returns false.
        path = chosen;
        // The limit is in Shift-JIS bytes: 128 double-byte characters are 256 bytes and already
        // too long.
        if (platform::SjisByteLength(path) > 255) {
            platform::MessageDlg("選択した場所(パス)の文字長が処理できる範囲を超えました。\r別の場所を選択して下さい。\r",
                                 platform::MsgType::Error, platform::mbOK);
            return false;
        }
        if (uac != 1 || !IsSystemRoot(path)) return true;
        if (DocumentsInstead()) {
            path = GetDocumentsFolder();
            return true;
        }
    }
}

bool ExecuteSaveDialog(TSaveDialogSpec& dialog, std::string& fileName)
{
    const long long uac = ReadUac();
    for (;;) {
        if (!DesktopHost().SaveDialog(dialog)) return false;
        fileName = dialog.FileName;
        // Answering No shows the dialog again with the same spec; Yes keeps the file name and
        // changes only its folder.
        if (uac != 1 || !IsSystemRoot(platform::ExtractFilePath(fileName))) return true;
        if (DocumentsInstead()) {
            fileName = IncludePathDelim(GetDocumentsFolder()) + platform::ExtractFileName(fileName);
            return true;
        }
    }
}

bool CheckSaveFolder(std::string& folder)
{
    // The caller's folder gains its delimiter even when the result is false. The documents folder
    // assigned below comes without one, so callers must add it before appending a name.
    folder = IncludePathDelim(folder);
    if (ReadUac() != 1 || !IsSystemRoot(folder)) return true;
    if (!DocumentsInstead()) return false;
    folder = GetDocumentsFolder();
    return true;
}

bool CheckSaveFilePath(std::string& filePath)
{
    std::string folder = platform::ExtractFilePath(filePath);
    // Without this return CheckSaveFolder would turn the empty folder into "/" and the name would
    // land in the root.
    if (folder.empty()) return true;   // a bare file name stays as it is
    const std::string name = platform::ExtractFileName(filePath);
    // After No filePath keeps its old value.
    if (!CheckSaveFolder(folder)) return false;
    filePath = IncludePathDelim(folder) + name;
    return true;
}

bool SelectComputer(const std::string& caption, std::string& name)
{
    std::string chosen;
    if (!DesktopHost().BrowseComputer(caption.empty() ? "コンピュータを選択して下さい" : caption, chosen)) return false;
    // Assigned only after a choice, so a cancel leaves the caller's name alone.
    name = chosen;
    return true;
}
