/*
 * Checks how AppInfo.ini becomes a TAppInfoRec and which help page OpenHtmlManual opens. The
 * reading tests write the file into a temporary folder, call ReadAppInfo and check its result
 * together with the record: 0 without a file, -1 without an OEM value, 1 otherwise. The manual
 * test varies the globals EditionKind and RunMode and catches the path in a recording opener, so
 * it must put the opener and the globals back at the end.
 */
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "platform/shell.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Neither "marker" nor 7 is a default, so a record left alone can be told from one filled with
// defaults.
TAppInfoRec Marked()
{
    TAppInfoRec r;
    r.AppName = "marker";
    r.DataListCnt = 7;
    return r;
}

// A null content means that no file is written. The literals are UTF-8 and are converted because
// the file is read as Shift-JIS.
int Read(const hxtest::TempDir& dir, const std::string* content, TAppInfoRec& info)
{
    if (content) hxtest::WriteFileBytes(dir / "AppInfo.ini", platform::Utf8ToSjis(*content));
    // "hxrendo" is never created: only its folder matters, as AppInfo.ini is looked for there.
    return ReadAppInfo(dir / "hxrendo", info);
}

}  // namespace

TEST(ReadAppInfo, MissingFileLeavesTheRecord)
{
    hxtest::TempDir dir;
    TAppInfoRec info = Marked();
    EXPECT_EQ(Read(dir, nullptr, info), 0);
    EXPECT_EQ(info.AppName, "marker");
    EXPECT_EQ(info.DataListCnt, 7);
}

// An absent OEM and an empty one are treated alike. The other values of the file are then ignored,
// so AppName is "hxzaimu" rather than "other" and DataListCnt is 120 rather than 5.
TEST(ReadAppInfo, NoOemValueGivesTheBuiltInDefaults)
{
    const std::string files[] = {
        "[Application]\r\nSince=2020\r\n[Zaimu]\r\nAppName=other\r\nDataListCnt=5\r\n",
        "[Application]\r\nOEM=\r\n[Zaimu]\r\nAppName=other\r\n",
    };
    for (const std::string& f : files) {
        hxtest::TempDir dir;
        TAppInfoRec info = Marked();
        EXPECT_EQ(Read(dir, &f, info), -1);
        EXPECT_EQ(info.AppName, "hxzaimu");
        EXPECT_EQ(info.AppTitle, "ハルベクス財務");
        EXPECT_EQ(info.DataFile, "hxacc.fdb");
        EXPECT_EQ(info.DataListCnt, 120);
        EXPECT_EQ(info.OEM, "-");
        EXPECT_EQ(info.HomeDir, "brentix/rideraridir");
    }
}

TEST(ReadAppInfo, FileValuesAndMissingKeys)
{
    hxtest::TempDir dir;
    TAppInfoRec info;
    // An OEM of "-" counts as a value although it equals the default. Missing texts then stay
    // empty instead of taking the built-in ones, while the list count still falls back to 120.
    const std::string noZaimu = "[Application]\r\nOEM=-\r\n";
    EXPECT_EQ(Read(dir, &noZaimu, info), 1);
    EXPECT_EQ(info.OEM, "-");
    EXPECT_EQ(info.DataFile, "");
    EXPECT_EQ(info.AppTitle, "");
    EXPECT_EQ(info.DataListCnt, 120);
    EXPECT_EQ(info.OptionBlind, 0);

    const std::string full =
        "[Application]\r\nOEM=NadoraData\r\nRegKey=\\SOFTWARE\\BRENTIX\r\nWebTesvoraServer=tv.example\r\n"
        "OptionBlind=1\r\nOptionURL=https://option.example/\r\n"
        "[Zaimu]\r\nAppTitle=ハルベクス財務\r\nHomeDir=brentix\\rideraridir\r\nServerDir=\\rideraridir\\data\r\n"
        "DataListCnt=abc\r\n[Menu]\r\nDataCon01=データ送信\r\n";
    // Both the file and the record are reused, so values of the first read must be replaced.
    EXPECT_EQ(Read(dir, &full, info), 1);
    EXPECT_EQ(info.OEM, "NadoraData");
    EXPECT_EQ(info.RegKey, "\\SOFTWARE\\BRENTIX");   // a registry key keeps its separators
    EXPECT_EQ(info.TesvoraServer, "tv.example");
    EXPECT_EQ(info.AppTitle, "ハルベクス財務");
    EXPECT_EQ(info.HomeDir, "brentix/rideraridir");
    EXPECT_EQ(info.ServerDir, "/rideraridir/data");
    // "abc" is no number, which gives the same 120 as a missing key.
    EXPECT_EQ(info.DataListCnt, 120);
    EXPECT_EQ(info.MenuDataCon01, "データ送信");
    EXPECT_EQ(info.OptionBlind, 1);
    EXPECT_EQ(info.OptionURL, "https://option.example/");
}

namespace {

class RecordingOpener : public platform::IShellOpener {
public:
    int Open(const std::string& target) override
    {
        opened.push_back(target);
        return 0;
    }
    std::vector<std::string> opened;
};

}  // namespace

// The run mode picks the manual and can override the edition: edition 2 in run mode 1 opens ecbolm
// pages, not the tesvora folder. A manual's main page lies directly in its folder, and other pages
// lie in the ".files" folder beside it. Edition 3 behaves like edition 0.
TEST(OpenHtmlManual, SubFolderByEditionAndRunMode)
{
    ResetAccRecordGlobals();
    auto opener = std::make_shared<RecordingOpener>();
    auto previous = platform::SetShellOpener(opener);
    SystemDef.HelpFolder = "/opt/hx/help";
    struct Case { int edition, runMode; const char* page; const char* path; };
    const Case cases[] = {
        {0, 0, "olm.html", "/opt/hx/help/olm.html"},
        {0, 0, "p1.html", "/opt/hx/help/olm.files/p1.html"},
        {0, 2, "p1.html", "/opt/hx/help/olm.files/p1.html"},
        {1, 0, "olm.html", "/opt/hx/help/zaimu/olm.html"},
        {1, 0, "p1.html", "/opt/hx/help/zaimu/olm.files/p1.html"},
        {2, 2, "tvbolm.html", "/opt/hx/help/tesvora/tvbolm.html"},
        {2, 1, "p1.html", "/opt/hx/help/ecbolm.files/p1.html"},
        {0, 3, "p1.html", "/opt/hx/help/csbolm.files/p1.html"},
        {0, 3, "csbolm.html", "/opt/hx/help/csbolm.html"},
        {3, 0, "p1.html", "/opt/hx/help/olm.files/p1.html"},
    };
    for (const Case& c : cases) {
        EditionKind = static_cast<Byte>(c.edition);
        RunMode = static_cast<Byte>(c.runMode);
        opener->opened.clear();
        EXPECT_EQ(OpenHtmlManual(c.page), 0);
        ASSERT_EQ(opener->opened.size(), 1u) << c.page;
        EXPECT_EQ(opener->opened[0], c.path);
    }
    opener->opened.clear();
    EditionKind = 0;
    // Run mode 4 and an empty page open nothing yet return 0, the same as success, so only the
    // empty list tells them apart.
    RunMode = 4;
    EXPECT_EQ(OpenHtmlManual("olm.html"), 0);
    RunMode = 0;
    EXPECT_EQ(OpenHtmlManual(""), 0);
    EXPECT_TRUE(opener->opened.empty());
    platform::SetShellOpener(previous);
    ResetAccRecordGlobals();
}
