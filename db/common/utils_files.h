#pragma once
// File, folder and ini-file helpers, the search for a marker inside a large
// file and the folder, file and computer choosers.
#include "db/common/desktop_host.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// A conversion that cannot be done (the class library's conversion error).
class EConvertError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// ---- Ini files ---------------------------------------------------------------------

using TIniValue = std::variant<std::string, long long, double, bool>;
// Deletes the key (del) or writes the value as text (a Boolean as "True" or
// "False"); then waits 10 ms. Errors of the ini file pass to the caller.
void WriteIniVariant(const std::string& fileName, const std::string& section, const std::string& key, bool del,
                     const TIniValue& value);
// The "name=value" lines of the section, each followed by CR LF; "" when the
// file name or the section is empty.
std::string ReadIniSection(const std::string& fileName, const std::string& section);
// Erases the section and writes each "name=value" line of list into it.
void WriteIniSection(const std::string& fileName, const std::string& section, const std::vector<std::string>& list);

// ---- Files and folders ---------------------------------------------------------------

// The path itself (Linux has no short names); EConvertError("ファイルが見つかりません。")
// when nothing is there.
std::string GetShortPath(const std::string& longPath);
// True when the folder exists, else the result of creating it with all
// missing parents ("" gives False); creation errors pass to the caller.
bool EnsureDirectory(const std::string& path);
// Removes or adds one trailing "/" ("/" itself stays).
std::string ExcludePathDelim(const std::string& path);
std::string IncludePathDelim(const std::string& path);
// Special folders, without a trailing "/". The system folder is
// GetSystemDirText() ("/usr"); the others fall back on the program's folder.
std::string GetSystemFolder();
std::string GetDocumentsFolder();
// Common: the common application-data folder (platform::CommonAppDataFolder);
// otherwise the user's settings folder ($XDG_CONFIG_HOME, else ~/.config).
std::string GetAppDataFolder(bool common);
// "desktop" ($XDG_DESKTOP_DIR, else ~/Desktop), "mydocument" (the documents
// folder), any other name the program's folder; names in any case.
std::string GetNamedFolder(const std::string& name);
// The work (TEMP) folder when it exists, else def.
std::string GetTempFolder(const std::string& def);
// Linux has no mapped network drives: the path itself.
std::string GetUncPath(const std::string& path);
// The sub-folders of folder, as names (namesOnly 1) or full paths, "." and
// ".." left out, in the file system's order; empty for a blank or missing folder.
std::vector<std::string> ListSubDirs(const std::string& folder, int namesOnly);
// The file's size; 0 when there is no such file, -1 on an error.
std::int64_t GetFileSizeOf(const std::string& fileName);
// Appends the text, in Shift-JIS, to the end of an existing file. False when
// the file cannot be opened or written; a character Shift-JIS cannot hold
// throws platform::SjisEncodeError before anything is written.
bool AppendToFile(const std::string& fileName, std::string_view text);
// True when the first len bytes of a and b are equal (False when either is shorter).
bool SameBytes(std::string_view a, std::string_view b, std::int64_t len);

// ---- A marker inside a file -------------------------------------------------------

// Byte offset of the last occurrence of marker (in Shift-JIS) in the file,
// looked for from the end in blocks (a trailer appended to a file is found
// by reading its last block); with tailBytes 0 or more only an occurrence
// that lies wholly in the file's last tailBytes bytes counts. An occurrence
// at offset 0 does not count: with no later one the result is 0. -1 when
// the marker is absent, empty or the file cannot be read. text: up to 512
// bytes from the marker on, up to the first zero byte, read as Shift-JIS.
std::int64_t FindFileMarker(const std::string& fileName, std::string_view marker, std::string& text,
                            std::int64_t tailBytes = -1);
// text as FindFileMarker gives it; with cut, the file is shortened to the
// bytes before the marker (when there is one above offset 0). False when the
// file should have been cut and could not be (it is then left as it was).
bool ReadFileTrailer(const std::string& fileName, std::string_view marker, std::string& text, bool cut);

// ---- Choosers (through the desktop host) -------------------------------------------
//
// The system's root folder ("/") needs an administrator's rights to write
// in when "EnableLUA" (ReadRegValue) is 1, as it is for an account that is
// not root. A folder or file chosen there asks, as a warning with Yes/No,
// "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r代わりに［ドキュメント］フォルダに保存しますか？\r":
// Yes takes the documents folder instead. Paths compare as spelt ("/" and
// "//" both name the root).

// How the choosers read "EnableLUA"; a test puts its own reading in place
// (nullptr restores ReadRegValue). Returns the previous one.
using TUacReader = std::function<long long()>;
TUacReader SetUacReader(TUacReader reader);

// The folder dialog starting at path ("フォルダを選択して下さい" without a
// caption). True with the chosen folder in path; a path over 255 bytes shows
// "選択した場所(パス)の文字長が処理できる範囲を超えました。\r別の場所を選択して下さい。\r"
// and gives False. The root asks the question unless noUacCheck is set:
// Yes gives the documents folder, No shows the dialog again.
bool SelectFolder(const std::string& caption, std::string& path, bool noUacCheck, const std::string& root);
// Runs the save dialog; True with fileName set to the chosen file. A file in
// the root asks the question: Yes puts it in the documents folder, No shows
// the dialog again.
bool ExecuteSaveDialog(TSaveDialogSpec& dialog, std::string& fileName);
// True, with a trailing "/" added to folder; the root asks the question:
// Yes gives True with the documents folder, No gives False.
bool CheckSaveFolder(std::string& folder);
// CheckSaveFolder on the folder part (a bare file name stays); on True the
// path is rebuilt from the (possibly new) folder and the file name.
bool CheckSaveFilePath(std::string& filePath);
// The computer browser ("コンピュータを選択して下さい" without a caption).
bool SelectComputer(const std::string& caption, std::string& name);
