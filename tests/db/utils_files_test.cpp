/*
 * Checks the file helpers on real files in temporary folders: buffered reading, the search for a
 * text marker and cutting off what follows it, paths, INI sections, and the choosers for folders,
 * files and computers. Choosers and questions go through process-wide hosts, so the tests put in
 * doubles that return prepared answers and record what was asked, and afterwards restore the
 * earlier hosts. Whether the file system's root may be used depends on a replaceable reader of
 * "EnableLUA"; the last test leaves that reader alone and goes through the registry store instead.
 */
#include "db/common/utils_files.h"

#include "db/common/buf_file_stream.h"
#include "db/common/utils.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kMarker = "## SelvaneZone";

// n bytes of a pattern without '#'.
std::string Filler(std::size_t n)
{
    std::string s(n, 'x');
    // The pattern repeats every 23 bytes, which divides none of the block sizes in use. A block
    // that is lost, doubled or shifted therefore changes the content.
    for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 23);
    return s;
}

std::string WithMarkerAt(std::size_t size, std::size_t at, const std::string& trailer)
{
    std::string s = Filler(size);
    // Overwrites as many bytes as it puts in, so the file keeps its size as long as the trailer
    // ends within it. The 14-byte marker at 1986 just fits into 2000 bytes.
    s.replace(at, trailer.size(), trailer);
    return s;
}

// Plays the user in front of the dialogs. Queued paths are handed out first and always count as
// accepted; after that each dialog gives answer, with ok as its result.
class ChooserDesktop : public IDesktopHost {
public:
    bool BrowseFolder(const std::string& caption, const std::string& root, const std::string& initial, std::string& chosen) override
    {
        lastCaption = caption;
        lastRoot = root;
        lastInitial = initial;
        return Answer(chosen);
    }
    bool SaveDialog(TSaveDialogSpec& dialog) override { return Answer(dialog.FileName); }
    bool BrowseComputer(const std::string& caption, std::string& name) override
    {
        lastCaption = caption;
        name = answer;
        return ok;
    }
    std::string lastCaption, lastRoot, lastInitial, answer;
    bool ok = true;
    std::deque<std::string> queue;   // chosen in turn before answer
    int shown = 0;

private:
    // Fills chosen even when it reports a cancel, so a chooser that copies the path without
    // looking at the result is caught.
    bool Answer(std::string& chosen)
    {
        ++shown;
        if (queue.empty()) {
            chosen = answer;
            return ok;
        }
        chosen = queue.front();
        queue.pop_front();
        return true;
    }
};

// Stands in for the message box: it records text, type and buttons of each question and returns
// the prepared answers in turn.
class RecordingHost : public platform::IDialogHost {
public:
    int MessageDlg(const std::string& text, platform::MsgType type, unsigned buttons, const std::string&) override
    {
        texts.push_back(text);
        types.push_back(type);
        this->buttons.push_back(buttons);
        if (answers.empty()) return platform::mrOk;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    std::vector<std::string> texts;
    std::vector<platform::MsgType> types;
    std::vector<unsigned> buttons;
    std::deque<int> answers;   // in turn; then OK
};

// "EnableLUA" as the platform gives it: 0 for root, 1 for any other account.
class ScopedUac {
public:
    // SetUacReader returns the reader it replaces, which the destructor puts back. Copying is
    // barred because a second object would restore it a second time.
    explicit ScopedUac(bool root) : previous_(SetUacReader([root] { return root ? 0LL : 1LL; })) {}
    ~ScopedUac() { SetUacReader(previous_); }
    ScopedUac(const ScopedUac&) = delete;
    ScopedUac& operator=(const ScopedUac&) = delete;

private:
    TUacReader previous_;
};

const std::string kNoRightsQuestion =
    "この場所に保存するアクセス許可がありません。\r管理者に連絡してアクセス許可を取得してください。\r\r"
    "代わりに［ドキュメント］フォルダに保存しますか？\r";

}  // namespace

TEST(BufFileStream, ReadsThroughItsBuffer)
{
    hxtest::TempDir dir("hx-bfs");
    const std::string data = Filler(5000);
    hxtest::WriteFileBytes(dir / "f", data);
    // The last argument is the buffer size in KB, so 1 gives the 1024 bytes checked below.
    TBufFileStream f(dir / "f", fmOpenRead | fmShareDenyNone, 1);   // 1 KB
    EXPECT_EQ(f.BufSize(), 1024);
    EXPECT_EQ(f.Size(), 5000);
    std::string got;
    // 700 bytes don't divide the 1024-byte buffer evenly, so reads have to run across a refill.
    // The 5000 bytes come as seven full reads and one of 100, then 0.
    char buf[700];
    std::int64_t n = 0;
    while ((n = f.Read(buf, 700)) > 0) got.append(buf, static_cast<std::size_t>(n));
    EXPECT_EQ(got, data);   // nothing beyond what the file held, nothing lost at the refills
    EXPECT_EQ(f.Position(), 5000);
    EXPECT_EQ(f.Read(buf, 700), 0);

    EXPECT_EQ(f.Seek(100, TSeekOrigin::Beginning), 100);
    ASSERT_EQ(f.Read(buf, 10), 10);
    EXPECT_EQ(std::string(buf, 10), data.substr(100, 10));
    // The 10 bytes read from 100 on leave the reader at 110, so -5 gives 105. The buffer has read
    // further ahead, and that position must not be used.
    EXPECT_EQ(f.Seek(-5, TSeekOrigin::Current), 105);   // from the logical position
    ASSERT_EQ(f.Read(buf, 5), 5);
    EXPECT_EQ(std::string(buf, 5), data.substr(105, 5));
    EXPECT_EQ(f.Seek(-10, TSeekOrigin::End), 4990);
    EXPECT_EQ(f.Read(buf, 700), 10);

    // One request may not exceed the buffer: 1024 bytes is the limit, and 1025 throws instead of
    // being split.
    EXPECT_THROW(f.Read(buf, 1025), EStreamError);
    try {
        f.Read(buf, 2048);
    } catch (const EStreamError& e) {
        EXPECT_STREQ(e.what(), "バッファの大きさを越えています。");
    }
    EXPECT_THROW(TBufFileStream(dir / "missing", fmOpenRead, 16), EStreamError);

    TBufFileStream w(dir / "new", fmCreate, 16);
    EXPECT_EQ(w.Write("abc", 3), 3);
    // The file is read while w is still open, so the write must have reached it without waiting
    // for the stream to close.
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "new"), "abc");
}

TEST(FileMarker, FindFileMarker)
{
    hxtest::TempDir dir("hx-marker");
    const std::string trailer = kMarker + "\r\nSHOUGOU=株式会社\r\n";
    // The trailer is stored in Shift-JIS, and the offsets below count bytes of the file, not
    // characters.
    const std::string trailerSjis = platform::Utf8ToSjis(trailer);

    // Straddling the first 512-byte block.
    hxtest::WriteFileBytes(dir / "a", WithMarkerAt(2000, 505, trailerSjis));
    std::string text;
    // The marker covers bytes 505 to 518, with the border at 512 inside it. A search that looks at
    // each block alone would miss it.
    EXPECT_EQ(FindFileMarker(dir / "a", kMarker, text), 505);
    EXPECT_EQ(text.rfind(kMarker, 0), 0u);
    EXPECT_NE(text.find("SHOUGOU=株式会社"), std::string::npos);   // read back from Shift-JIS
    EXPECT_LE(platform::SjisByteLength(text), 512u);

    // Only at offset 0: 0 and no text, for a short file and a long one.
    for (std::size_t size : {100u, 1500u, 4096u}) {
        hxtest::WriteFileBytes(dir / "b", WithMarkerAt(size, 0, kMarker));
        // Stale text shows that the call empties the string. Result 0 with no text is still
        // different from the -1 of a file without the marker.
        text = "stale";
        EXPECT_EQ(FindFileMarker(dir / "b", kMarker, text), 0) << size;
        EXPECT_EQ(text, "");
    }
    // At offset 0 and later, also within the first block: the later one counts.
    std::string twice = WithMarkerAt(1500, 0, kMarker);
    twice.replace(100, kMarker.size(), kMarker);
    hxtest::WriteFileBytes(dir / "c", twice);
    EXPECT_EQ(FindFileMarker(dir / "c", kMarker, text), 100);
    // In a short last block.
    const std::string shortLast = WithMarkerAt(1300, 1280, kMarker);
    hxtest::WriteFileBytes(dir / "d", shortLast);
    EXPECT_EQ(FindFileMarker(dir / "d", kMarker, text), 1280);
    // Only 20 bytes are left behind offset 1280, so the text is the marker and six bytes of
    // filler.
    EXPECT_EQ(text, shortLast.substr(1280));
    // The text ends at a zero byte.
    std::string zero = WithMarkerAt(3000, 2000, kMarker + "\r\nA=1\r\n");
    // The marker is followed by seven bytes of text, so the zero lands right behind them and the
    // filler after it must not be returned.
    zero[2000 + kMarker.size() + 7] = '\0';
    hxtest::WriteFileBytes(dir / "z", zero);
    EXPECT_EQ(FindFileMarker(dir / "z", kMarker, text), 2000);
    EXPECT_EQ(text, kMarker + "\r\nA=1\r\n");

    hxtest::WriteFileBytes(dir / "e", Filler(3000));
    // No marker, a folder, a missing file, an empty search text and an empty file all give -1
    // without an exception.
    EXPECT_EQ(FindFileMarker(dir / "e", kMarker, text), -1);
    EXPECT_EQ(FindFileMarker(dir.Path(), kMarker, text), -1);   // a folder
    EXPECT_EQ(FindFileMarker(dir / "missing", kMarker, text), -1);
    EXPECT_EQ(FindFileMarker(dir / "e", "", text), -1);
    hxtest::WriteFileBytes(dir / "empty", "");
    EXPECT_EQ(FindFileMarker(dir / "empty", kMarker, text), -1);
}

// The search goes from the end in blocks of 64 KiB: the last occurrence
// counts, a marker across the blocks' border is found, and a tail limit
// leaves out what lies further in.
TEST(FileMarker, FindFileMarkerFromTheEnd)
{
    hxtest::TempDir dir("hx-marker-end");
    const std::size_t big = 200000;
    // 200000 - 65536 = 134464. Going back from there the blocks start at 68928 and 3392, so a
    // marker at 1000 turns up only in the short rest at the front.
    const std::int64_t border = big - 65536;   // where the last block starts
    const auto at = [](std::int64_t offset) { return static_cast<std::size_t>(offset); };
    const auto len = static_cast<std::int64_t>(kMarker.size());
    std::string twice = WithMarkerAt(big, 1000, kMarker);
    twice.replace(150000, kMarker.size(), kMarker);
    // A tail of -1 sets no limit. With 2000 bytes, a tail of 800 starts at 1200 and holds the
    // marker; 799 starts at 1201 and cuts off its first byte, so nothing is found.
    const struct {
        std::string content;
        std::int64_t tail;
        std::int64_t found;
    } cases[] = {
        {twice, -1, 150000},                                              // the last one counts
        {WithMarkerAt(big, 1000, kMarker), -1, 1000},                     // several blocks in
        {WithMarkerAt(big, at(border - 5), kMarker), -1, border - 5},     // across the border of two blocks
        {WithMarkerAt(big, at(border), kMarker), -1, border},
        {WithMarkerAt(big, at(border - len), kMarker), -1, border - len},
        {WithMarkerAt(big, 0, kMarker), -1, 0},                           // only at offset 0
        {Filler(big), -1, -1},
        {WithMarkerAt(2000, 1200, kMarker), 800, 1200},                   // wholly in the last 800 bytes
        {WithMarkerAt(2000, 1200, kMarker), 799, -1},
        {WithMarkerAt(2000, 1986, kMarker), 14, 1986},                    // the marker is the tail
        {WithMarkerAt(2000, 0, kMarker), 5000, 0},                        // a tail longer than the file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.content.size() << " bytes, tail " << c.tail << ", found " << c.found);
        hxtest::WriteFileBytes(dir / "f", c.content);
        std::string text = "stale";
        EXPECT_EQ(FindFileMarker(dir / "f", kMarker, text, c.tail), c.found);
        if (c.found > 0)
            EXPECT_EQ(text, c.content.substr(static_cast<std::size_t>(c.found), 512));
        else
            EXPECT_EQ(text, "");
    }
}

TEST(FileMarker, ReadFileTrailerCutsAtTheMarker)
{
    hxtest::TempDir dir("hx-trailer");
    const std::string body = Filler(1000);
    const std::string file = dir / "backup.fbk";
    hxtest::WriteFileBytes(file, body + kMarker + "\r\nSHOUGOU=ABC\r\n");

    std::string text;
    EXPECT_TRUE(ReadFileTrailer(file, kMarker, text, false));
    EXPECT_EQ(text, kMarker + "\r\nSHOUGOU=ABC\r\n");
    // 1000 bytes of body, the marker and 15 bytes behind it: with false the file is only read.
    EXPECT_EQ(fs::file_size(file), 1000u + kMarker.size() + 15);

    EXPECT_TRUE(ReadFileTrailer(file, kMarker, text, true));
    EXPECT_EQ(text, kMarker + "\r\nSHOUGOU=ABC\r\n");
    EXPECT_EQ(fs::file_size(file), 1000u);
    EXPECT_EQ(hxtest::ReadFileBytes(file), body);
    EXPECT_FALSE(fs::exists(dir / "backup.wk_"));
    // Lists the whole folder, so a leftover work file under any name would show up too.
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"backup.fbk"});

    // Nothing more to cut.
    EXPECT_TRUE(ReadFileTrailer(file, kMarker, text, true));
    EXPECT_EQ(text, "");
    EXPECT_EQ(fs::file_size(file), 1000u);

    // A backup whose own bytes hold the marker's text loses only the trailer behind them.
    const std::string data = Filler(300) + kMarker + Filler(700);
    hxtest::WriteFileBytes(file, data + kMarker + "\r\nSHOUGOU=DEF\r\n");
    EXPECT_TRUE(ReadFileTrailer(file, kMarker, text, true));
    EXPECT_EQ(text, kMarker + "\r\nSHOUGOU=DEF\r\n");
    EXPECT_EQ(hxtest::ReadFileBytes(file), data);
}

TEST(Files, AppendSizeAndBytes)
{
    hxtest::TempDir dir("hx-files");
    const std::string f = dir / "log.txt";
    EXPECT_FALSE(AppendToFile(f, "x"));   // only an existing file
    EXPECT_FALSE(fs::exists(f));
    hxtest::WriteFileBytes(f, "abc");
    EXPECT_TRUE(AppendToFile(f, "会社\r\n"));
    // Text is appended in Shift-JIS: the two characters take four bytes, which with "abc" and the
    // line end makes the 9 bytes checked below.
    EXPECT_EQ(hxtest::ReadFileBytes(f), "abc\x89\xEF\x8E\xD0\r\n");
    // This character does not exist in Shift-JIS. The size is still 9 afterwards, so nothing of
    // the failed text was written.
    EXPECT_THROW(AppendToFile(f, "\xF0\x9F\x98\x80"), platform::SjisEncodeError);
    EXPECT_EQ(GetFileSizeOf(f), 9);
    // A missing file counts as 0 bytes, the same as an empty one.
    EXPECT_EQ(GetFileSizeOf(dir / "none"), 0);

    EXPECT_TRUE(SameBytes("abcdef", "abcxyz", 3));
    EXPECT_FALSE(SameBytes("abcdef", "abcxyz", 4));
    // A count beyond the strings' length gives false, even though the two are equal.
    EXPECT_FALSE(SameBytes("ab", "ab", 3));
    EXPECT_TRUE(SameBytes("", "", 0));
}

TEST(Files, FoldersAndPaths)
{
    hxtest::TempDir dir("hx-folders");
    // Missing parents are created too, and a closing slash does no harm. An existing folder also
    // gives true.
    EXPECT_TRUE(EnsureDirectory(dir / "a/b/c/"));
    EXPECT_TRUE(fs::is_directory(dir / "a/b/c"));
    EXPECT_TRUE(EnsureDirectory(dir / "a"));
    // An empty path gives false, while a path that can't be created throws; callers have to deal
    // with both.
    EXPECT_FALSE(EnsureDirectory(""));
    hxtest::WriteFileBytes(dir / "plain", "x");
    EXPECT_THROW(EnsureDirectory(dir / "plain/sub"), fs::filesystem_error);
    // The failure reads in Japanese, with the system's reason, whatever the locale.
    try {
        EnsureDirectory(dir / "plain/sub");
    } catch (const fs::filesystem_error& e) {
        EXPECT_EQ(std::string(e.what()), "フォルダ「" + (dir / "plain/sub") + "」を作成できませんでした（フォルダではありません）。");
        EXPECT_EQ(e.code(), std::errc::not_a_directory);
        EXPECT_EQ(e.path1(), fs::path(dir / "plain/sub"));
    }

    EXPECT_EQ(ExcludePathDelim("/a/b/"), "/a/b");
    EXPECT_EQ(ExcludePathDelim("/a/b//"), "/a/b/");   // one only
    // The root keeps its slash, since without it the path would be empty.
    EXPECT_EQ(ExcludePathDelim("/"), "/");
    EXPECT_EQ(IncludePathDelim("/a"), "/a/");
    EXPECT_EQ(IncludePathDelim("/a/"), "/a/");

    EXPECT_EQ(GetShortPath(dir / "plain"), dir / "plain");
    try {
        // An existing path comes back unchanged, but a missing one throws instead of returning its
        // input.
        GetShortPath(dir / "none");
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "ファイルが見つかりません。");
    }
    EXPECT_EQ(GetUncPath("/srv/share/x"), "/srv/share/x");

    fs::create_directories(dir / "list/one");
    fs::create_directories(dir / "list/two");
    hxtest::WriteFileBytes(dir / "list/file", "x");
    // With 1 the bare names are listed, with 0 the full paths. Plain files are left out, and the
    // sort is needed because the file system gives no fixed order.
    std::vector<std::string> names = ListSubDirs(dir / "list", 1);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"one", "two"}));
    std::vector<std::string> full = ListSubDirs(dir / "list", 0);
    std::sort(full.begin(), full.end());
    EXPECT_EQ(full, (std::vector<std::string>{dir / "list/one", dir / "list/two"}));
    EXPECT_TRUE(ListSubDirs("  ", 1).empty());
    EXPECT_TRUE(ListSubDirs(dir / "none", 1).empty());

    // Set with a closing slash on purpose: GetDocumentsFolder has to return the path without it.
    hxtest::ScopedEnv docs("HX_DOCUMENTS_DIR", dir / "docs/");
    hxtest::ScopedEnv desk("XDG_DESKTOP_DIR", dir / "desk");
    hxtest::ScopedEnv temp("HX_TEMP_DIR", dir / "list");
    hxtest::ScopedEnv common("HX_APPDATA_DIR", dir / "common");
    hxtest::ScopedEnv config("XDG_CONFIG_HOME", dir / "config");
    EXPECT_EQ(GetDocumentsFolder(), dir / "docs");
    EXPECT_EQ(GetNamedFolder("MyDocument"), dir / "docs");
    EXPECT_EQ(GetNamedFolder("DESKTOP"), dir / "desk");
    // An unknown name falls back to the program's folder instead of failing.
    EXPECT_EQ(GetNamedFolder("other"), platform::ProgramFolder());
    EXPECT_EQ(GetAppDataFolder(true), dir / "common");
    EXPECT_EQ(GetAppDataFolder(false), dir / "config");
    EXPECT_EQ(GetTempFolder("/fallback"), dir / "list");
    {
        // A folder that is set but doesn't exist is passed over for the fallback. The inner scope
        // puts the earlier value back.
        hxtest::ScopedEnv gone("HX_TEMP_DIR", dir / "missing");
        EXPECT_EQ(GetTempFolder("/fallback"), "/fallback");
    }
    EXPECT_EQ(GetSystemFolder(), "/usr");
}

TEST(Files, IniHelpers)
{
    hxtest::TempDir dir("hx-ini");
    const std::string ini = dir / "h.ini";
    WriteIniVariant(ini, "SEC", "Name", false, std::string("値"));
    WriteIniVariant(ini, "SEC", "Count", false, 12LL);
    WriteIniVariant(ini, "SEC", "Flag", false, true);
    EXPECT_EQ(ReadIniSection(ini, "SEC"), "Name=値\r\nCount=12\r\nFlag=True\r\n");
    // With the fourth argument true, writing 0 removes the key instead of storing it; the other
    // keys stay.
    WriteIniVariant(ini, "SEC", "Count", true, 0LL);
    EXPECT_EQ(ReadIniSection(ini, "SEC"), "Name=値\r\nFlag=True\r\n");
    EXPECT_EQ(ReadIniSection("", "SEC"), "");
    EXPECT_EQ(ReadIniSection(ini, ""), "");

    // Replaces the whole section, so Name and Flag disappear. A line is split at its first "=",
    // which keeps "x=y" as the value of B, and lines without "=" or without a name are dropped.
    WriteIniSection(ini, "SEC", {"A=1", "B=x=y", "no name", "=v"});
    EXPECT_EQ(ReadIniSection(ini, "SEC"), "A=1\r\nB=x=y\r\n");
    EXPECT_EQ(platform::IniFile(ini).ReadString("SEC", "Name", "gone"), "gone");
}

TEST(Choosers, FolderSaveAndComputer)
{
    auto desk = std::make_shared<ChooserDesktop>();
    auto previousDesk = SetDesktopHost(desk);
    auto dialogs = std::make_shared<RecordingHost>();
    auto previousDialogs = platform::SetDialogHost(dialogs);

    std::string path = "/home/user";
    desk->answer = "/data/here";
    EXPECT_TRUE(SelectFolder("", path, false, "/"));
    EXPECT_EQ(path, "/data/here");
    EXPECT_EQ(desk->lastCaption, "フォルダを選択して下さい");
    EXPECT_EQ(desk->lastInitial, "/home/user");
    // 256 characters in all, which is too long: the choice is refused with a message and the
    // result is false.
    desk->answer = "/" + std::string(255, 'a');
    EXPECT_FALSE(SelectFolder("選択", path, true, ""));
    ASSERT_EQ(dialogs->texts.size(), 1u);
    EXPECT_EQ(dialogs->texts[0], "選択した場所(パス)の文字長が処理できる範囲を超えました。\r別の場所を選択して下さい。\r");
    desk->ok = false;
    path = "/keep";
    EXPECT_FALSE(SelectFolder("", path, false, ""));
    // The desktop did fill in a path before it reported the cancel, yet the caller's variable must
    // stay as it was.
    EXPECT_EQ(path, "/keep");

    desk->ok = true;
    desk->answer = "/tmp/out.csv";
    TSaveDialogSpec dialog;
    std::string file;
    EXPECT_TRUE(ExecuteSaveDialog(dialog, file));
    EXPECT_EQ(file, "/tmp/out.csv");

    std::string folder = "/";
    {
        ScopedUac root(true);
        EXPECT_TRUE(CheckSaveFolder(folder));
        EXPECT_EQ(folder, "/");
    }
    {
        // Another account may not write there: the question, answered No here.
        ScopedUac user(false);
        dialogs->answers = {platform::mrNo};
        EXPECT_FALSE(CheckSaveFolder(folder));
        // Compared with the last text because the message about the long path is already in the
        // list.
        EXPECT_EQ(dialogs->texts.back(), kNoRightsQuestion);
    }
    folder = "/data";
    EXPECT_TRUE(CheckSaveFolder(folder));
    // An accepted folder comes back with a closing slash. The file paths checked below are left as
    // they are.
    EXPECT_EQ(folder, "/data/");
    std::string fp = "/data/x.xml";
    EXPECT_TRUE(CheckSaveFilePath(fp));
    EXPECT_EQ(fp, "/data/x.xml");
    fp = "x.xml";
    EXPECT_TRUE(CheckSaveFilePath(fp));
    EXPECT_EQ(fp, "x.xml");

    std::string pc;
    desk->answer = "SERVER1";
    EXPECT_TRUE(SelectComputer("", pc));
    EXPECT_EQ(pc, "SERVER1");
    EXPECT_EQ(desk->lastCaption, "コンピュータを選択して下さい");

    SetDesktopHost(previousDesk);
    platform::SetDialogHost(previousDialogs);
    // Without a desktop every chooser is cancelled.
    EXPECT_FALSE(SelectComputer("", pc));
}

// The system's root for an account that needs an administrator's rights to
// write there: every chooser asks, Yes takes the documents folder, No shows
// the dialog again (or refuses the folder). Other folders, root's account
// and a folder dialog told not to check never ask.
TEST(Choosers, TheRootAsksForTheDocumentsFolder)
{
    enum class Routine { Folder, Save, CheckFolder, CheckPath };
    constexpr int Yes = platform::mrYes, No = platform::mrNo;
    const std::string docs = "/home/taro/文書";
    // One row is one run. For {"/", "/data/next"} with No, the first choice brings the question,
    // No opens the dialog again and the second choice is taken: asked once, shown twice. The
    // system's own /usr is not questioned, only the root itself, also when written as "//".
    const struct {
        Routine routine;
        std::vector<std::string> chosen;   // in the dialog, in turn; for the checks the first is the input
        bool root;
        bool noUacCheck;
        std::vector<int> answers;
        bool result;
        std::string out;
        std::size_t asked;
        int shown;
    } cases[] = {
        {Routine::Folder, {"/"}, false, false, {Yes}, true, docs, 1, 1},
        {Routine::Folder, {"//"}, false, false, {Yes}, true, docs, 1, 1},
        {Routine::Folder, {"/", "/data/next"}, false, false, {No}, true, "/data/next", 1, 2},
        {Routine::Folder, {"/", "/", "/data"}, false, false, {No, No}, true, "/data", 2, 3},
        {Routine::Folder, {"/"}, false, true, {}, true, "/", 0, 1},
        {Routine::Folder, {"/"}, true, false, {}, true, "/", 0, 1},
        {Routine::Folder, {"/data"}, false, false, {}, true, "/data", 0, 1},
        {Routine::Folder, {"/usr"}, false, false, {}, true, "/usr", 0, 1},
        {Routine::Save, {"/x.csv"}, false, false, {Yes}, true, docs + "/x.csv", 1, 1},
        {Routine::Save, {"/x.csv", "/data/y.csv"}, false, false, {No}, true, "/data/y.csv", 1, 2},
        {Routine::Save, {"/x.csv"}, true, false, {}, true, "/x.csv", 0, 1},
        {Routine::Save, {"/data/x.csv"}, false, false, {}, true, "/data/x.csv", 0, 1},
        {Routine::CheckFolder, {"/"}, false, false, {Yes}, true, docs, 1, 0},
        {Routine::CheckFolder, {"/"}, false, false, {No}, false, "/", 1, 0},
        {Routine::CheckFolder, {"//"}, false, false, {No}, false, "//", 1, 0},
        {Routine::CheckFolder, {"/"}, true, false, {}, true, "/", 0, 0},
        {Routine::CheckFolder, {"/data"}, false, false, {}, true, "/data/", 0, 0},
        {Routine::CheckFolder, {"/Data/"}, false, false, {}, true, "/Data/", 0, 0},
        {Routine::CheckPath, {"/x.xml"}, false, false, {Yes}, true, docs + "/x.xml", 1, 0},
        {Routine::CheckPath, {"/x.xml"}, false, false, {No}, false, "/x.xml", 1, 0},
        {Routine::CheckPath, {"/x.xml"}, true, false, {}, true, "/x.xml", 0, 0},
        {Routine::CheckPath, {"/data/x.xml"}, false, false, {}, true, "/data/x.xml", 0, 0},
        {Routine::CheckPath, {"x.xml"}, false, false, {}, true, "x.xml", 0, 0},
    };
    hxtest::ScopedEnv documents("HX_DOCUMENTS_DIR", docs + "/");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.routine)) + " " + c.chosen.front() + (c.root ? " root" : " user") +
                     (c.noUacCheck ? " nocheck" : ""));
        auto desk = std::make_shared<ChooserDesktop>();
        desk->queue.assign(c.chosen.begin(), c.chosen.end());
        // If a chooser shows its dialog more often than the row provides for, it gets a cancel and
        // the result is wrong, instead of the loop running on.
        desk->ok = false;   // once the queue is used up: cancelled
        auto previousDesk = SetDesktopHost(desk);
        auto dialogs = std::make_shared<RecordingHost>();
        dialogs->answers.assign(c.answers.begin(), c.answers.end());
        auto previousDialogs = platform::SetDialogHost(dialogs);
        ScopedUac uac(c.root);

        std::string out = "/start";
        bool result = false;
        TSaveDialogSpec spec;
        switch (c.routine) {
        case Routine::Folder: result = SelectFolder("", out, c.noUacCheck, ""); break;
        case Routine::Save: result = ExecuteSaveDialog(spec, out); break;
        // The checks take the path in out itself and open no dialog, so their rows expect shown to
        // be 0.
        case Routine::CheckFolder: out = c.chosen.front(); result = CheckSaveFolder(out); break;
        case Routine::CheckPath: out = c.chosen.front(); result = CheckSaveFilePath(out); break;
        }
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(desk->shown, c.shown);
        // Has to stop the test on a mismatch, since the loop below indexes the recorded questions
        // up to asked.
        ASSERT_EQ(dialogs->texts.size(), c.asked);
        for (std::size_t i = 0; i < c.asked; ++i) {
            EXPECT_EQ(dialogs->texts[i], kNoRightsQuestion);
            EXPECT_EQ(dialogs->types[i], platform::MsgType::Warning);
            EXPECT_EQ(dialogs->buttons[i], platform::mbYes | platform::mbNo);
        }
        if (c.routine == Routine::Folder && c.shown > 1) {
            // After No the dialog opens at the refused root, not at the "/start" the call began
            // with.
            EXPECT_EQ(desk->lastInitial, "/") << "shown again where it was";
        }
        platform::SetDialogHost(previousDialogs);
        SetDesktopHost(previousDesk);
    }
}

// "EnableLUA" comes from the account the program runs as: 0 for root, 1 for
// any other, unless the registry store sets it; the choosers read it there
// when no reader is put in place.
TEST(Choosers, EnableLuaIsTheAccountsUnlessTheStoreSetsIt)
{
    hxtest::TempDir dir("hx-uac");
    const std::string policies = "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System]\r\n";
    hxtest::WriteFileBytes(dir / "none.ini", policies + "Other=dword:00000001\r\n");
    hxtest::WriteFileBytes(dir / "on.ini", policies + "EnableLUA=dword:00000001\r\n");
    hxtest::WriteFileBytes(dir / "off.ini", policies + "EnableLUA=dword:00000000\r\n");
    fs::permissions(dir.Path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);   // readable by another account
    // Gives -1 when no number was read. No case expects that, so a missing value can't pass for 0.
    const auto readEnableLua = [] {
        TRegValue v;
        ReadRegValue("HKEY_LOCAL_MACHINE", "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System", "EnableLUA", v);
        const long long* n = std::get_if<long long>(&v);
        return n ? *n : -1;
    };
    auto dialogs = std::make_shared<RecordingHost>();
    auto previousDialogs = platform::SetDialogHost(dialogs);
    // The question is answered with No, so a refused folder means that it was asked; without the
    // question "/" is accepted.
    const auto rootAsks = [&] {
        dialogs->answers = {platform::mrNo};
        std::string folder = "/";
        return !CheckSaveFolder(folder);
    };
    // The store file, as root and as another account: the value read, and whether "/" asks.
    const struct {
        const char* file;
        bool root;
        long long value;
    } cases[] = {
        {"none.ini", true, 0}, {"none.ini", false, 1}, {"on.ini", true, 1},
        {"on.ini", false, 1},  {"off.ini", true, 0},   {"off.ini", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.file) + (c.root ? " root" : " user"));
        hxtest::ScopedEnv store("HX_REGISTRY_FILE", dir / c.file);
        const long long expected = c.value;
        // Gives 0 for success as a plain number, because this check may run under another user and
        // its outcome has to come back to the test.
        const auto check = [&] { return readEnableLua() == expected && rootAsks() == (expected == 1) ? 0 : 1; };
        // A case for the current account runs directly. When the tests run as root, the other
        // cases switch to user 65534; under any other account the root cases are left out.
        if (c.root != (::geteuid() == 0)) {
            if (::geteuid() != 0) continue;   // only root can become another account
            EXPECT_EQ(hxtest::RunAsUser(65534, check), 0);
        } else {
            EXPECT_EQ(readEnableLua(), expected);
            EXPECT_EQ(rootAsks(), expected == 1);
        }
    }
    platform::SetDialogHost(previousDialogs);
}
