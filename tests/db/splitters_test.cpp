/*
 * Checks the delimited text splitters and the list of product versions. A splitter gets its
 * delimiter and mode first and then the text, and leaves the pieces in a public list. The version
 * list merges built-in editions with those found in the registry, which the fixture replaces with
 * an ini file in a temporary folder, so a test decides what is installed by writing that file
 * before Execute.
 */
#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "db/seihin_version_list.h"
#include "db/text_splitters.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {

// Delimiter and Mode are set before SetText so that they apply to this text. Count is kept beside
// Items, and the two must agree for each case.
std::vector<std::string> Split(const std::string& text, char delim, unsigned char mode)
{
    TMojiBunkatu m;
    m.Delimiter = delim;
    m.Mode = mode;
    m.SetText(text);
    EXPECT_EQ(m.Count, static_cast<int>(m.Items.size()));
    return m.Items;
}

using V = std::vector<std::string>;

TEST(TextSplitter, ModesAndQuotes)
{
    // Mode 0 splits at spaces as well as at the delimiter; mode 1 splits at the delimiter and
    // trims each item. So "a b,c" gives three items in mode 0 and two in mode 1. An empty text
    // gives one empty item, not none, and a trailing delimiter adds an empty item.
    struct Case {
        const char* text;
        char delim;
        unsigned char mode;
        V items;
    } cases[] = {
        {"", ',', 0, {""}},
        {"", ',', 1, {""}},
        {"a,,b", ',', 0, {"a", "", "b"}},
        {"a,", ',', 0, {"a", ""}},
        {"a,", ',', 1, {"a", ""}},
        {"a b,c", ',', 0, {"a", "b", "c"}},
        {"a b,c", ',', 1, {"a b", "c"}},
        {" a , b ", ',', 1, {"a", "b"}},
        {"\"x,y\",z", ',', 0, {"x,y", "z"}},
        {"\"x,y\",z", ',', 1, {"x,y", "z"}},
        {"\"say \"\"hi\"\"\",z", ',', 0, {"say \"hi\"", "z"}},
        {"12.0.3", '.', 0, {"12", "0", "3"}},
        {"12.0", '.', 0, {"12", "0"}},
        {"消費税,ﾃﾞｰﾀ①", ',', 0, {"消費税", "ﾃﾞｰﾀ①"}},
        {"DATA/ 3/5", '/', 1, {"DATA", "3", "5"}},
        {"a b;c", ';', 1, {"a b", "c"}},
    };
    for (const auto& c : cases) EXPECT_EQ(Split(c.text, c.delim, c.mode), c.items) << c.text << " mode " << int(c.mode);
    TMojiBunkatu m;
    // No delimiter is set here, so this also fixes the comma as the default. An index outside the
    // list gives an empty text, not an error.
    m.SetText("a,b");
    EXPECT_EQ(m.GetItem(-1), "");
    EXPECT_EQ(m.GetItem(2), "");
    EXPECT_EQ(m.GetItem(1), "b");
    m.Clear();
    EXPECT_EQ(m.Count, 0);
}

TEST(TextSplitter, StringList2KeepsSpacesAndTrimsOnRequest)
{
    TStringList2 list;
    SetQuotedCommaText(list, " a b ,\"c,d\"");
    EXPECT_EQ(list.Strings, (V{" a b ", "c,d"}));
    // A space before a quote belongs to an unquoted item (spaces are not skipped).
    list.TrimItems = true;
    // The second load replaces the items of the first. As the quote is not the first character of
    // its item, it no longer protects the comma, and "c,d" falls into two items that keep their
    // quote marks.
    LoadDelimitedText(list, " a b , \"c,d\" ");
    EXPECT_EQ(list.Strings, (V{"a b", "\"c", "d\""}));
}

class VersionList : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        AppInfo = DefaultAppInfo();
        AppInfo.RegKey = "\\SOFTWARE\\BRENTIX";
        AppInfo.ZaimuRegKey = "RIDERARIDIR";
    }
    void TearDown() override { ResetAccRecordGlobals(); }
    hxtest::TempDir dir_{"hx-reg"};
    // Has to stay below dir_: members are built in the order of declaration, and this one takes
    // its path from the folder.
    hxtest::ScopedEnv reg_{"HX_REGISTRY_FILE", dir_ / "registry.ini"};
};

TEST_F(VersionList, BuiltInEditionsNewestFirst)
{
    TSeihinVersionList list;
    list.Execute(true);
    EXPECT_EQ(list.Names, (V{"11版", "10版", "09版"}));
    EXPECT_EQ(list.Count, 3);
    EXPECT_EQ(list.GetVersionText(0), "3.0");
    EXPECT_EQ(list.GetVersionText(3), "");
    // GetText ends each name with a line break, the last one included.
    EXPECT_EQ(list.GetText(), "11版\r\n10版\r\n09版\r\n");
    EXPECT_EQ(list.IndexOfName("10版"), 1);
    EXPECT_EQ(list.IndexOfName("12版"), -1);

    TSeihinVersionList head;
    // The head item takes index 0 and has no version, so the editions move down by one.
    head.HeadItem = "選択なし";
    head.Execute(true);
    EXPECT_EQ(head.Names, (V{"選択なし", "11版", "10版", "09版"}));
    EXPECT_EQ(head.GetVersionText(0), "");
    EXPECT_EQ(head.GetVersionName(0), "選択なし");

    EditionKind = 1;
    // Running Execute again on the same object replaces the names. With EditionKind 1 the built-in
    // editions drop out and the head item alone remains.
    head.Execute(true);
    EXPECT_EQ(head.Names, (V{"選択なし"}));
}

TEST_F(VersionList, NumberedEditionsAndInstalledVersions)
{
    // The keys differ in case (RiderariDir12 beside RIDERARIDIR13) and both must match
    // ZaimuRegKey. The file is written in Shift-JIS because the Type values hold Japanese text.
    hxtest::WriteFileBytes(dir_ / "registry.ini", platform::Utf8ToSjis(
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RiderariDir12]\r\nVersion=12.0.3\r\nType=12版(ネット)\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR13]\r\nVersion=13.1.0\r\nType=13.1版\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR11]\r\nVersion=3.0.5\r\nType=dup\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR14]\r\nVersion=14.0\r\nType=two parts\r\n"
                           "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\OTHER15]\r\nVersion=15.0.0\r\nType=other\r\n"));
    SystemDef.AppVerMajor = 5;
    TSeihinVersionList list;
    list.Execute(false);
    // Built-ins, 12版 and 13版 for majors 4 and 5, then the installed 12.0 and 13.1
    // (3.0.5 repeats 11版; a two-part version and another product's key are skipped).
    EXPECT_EQ(list.Count, 7);
    EXPECT_EQ(list.IndexOfName("dup"), -1);
    EXPECT_EQ(list.IndexOfName("two parts"), -1);
    EXPECT_EQ(list.IndexOfName("other"), -1);
    // The order is by number: compared as text, "5.0" would come before "13.1".
    list.Sort(true);
    std::vector<std::string> versions;
    for (int i = 0; i < list.Count; ++i) versions.push_back(list.GetVersionText(i));
    // Versions are cut to two parts, 12.0.3 to "12.0". That is why the installed 3.0.5 counts as a
    // repeat of the built-in 3.0.
    EXPECT_EQ(versions, (V{"13.1", "12.0", "5.0", "4.0", "3.0", "2.0", "1.0"}));
    EXPECT_EQ(list.GetVersionName(1), "12版(ネット)");
}

}  // namespace
