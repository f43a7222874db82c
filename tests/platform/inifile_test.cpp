/*
 * Exercises reading and writing of INI files, comparing raw bytes as well as values, since other
 * lines, encoding and line ends must survive an edit. Each test works in a folder of its own and
 * writes through IniFile, then reads the file directly or through a second IniFile to see what
 * reached the disk. The failure cases compare the bytes before and after a refused write.
 */
#include "platform/inifile.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <sys/stat.h>

using platform::IniFile;

TEST(IniFile, ProfileSemantics)
{
    hxtest::TempDir dir;
    hxtest::WriteFileBytes(dir / "a.ini",
                           "; comment\r\n[Zaimu]\r\n  AppName = hxzaimu  \r\nTitle=\"quoted\"\r\nNum=$1F\n[Other]\r\nk=v\r\n");
    const IniFile ini(dir / "a.ini");
    // Section and key names match in any case, and blanks around the key and the value are
    // dropped.
    EXPECT_EQ(ini.ReadString("zaimu", "APPNAME", "x"), "hxzaimu");
    EXPECT_EQ(ini.ReadString("Zaimu", "Title", ""), "quoted");
    EXPECT_EQ(ini.ReadString("Zaimu", "missing", "def"), "def");
    EXPECT_EQ(ini.ReadString("Nope", "k", "def"), "def");
    // A leading $ marks hexadecimal, so $1F is 16 + 15 = 31; text that is no number gives the
    // default, as the next line expects.
    EXPECT_EQ(ini.ReadInteger("Zaimu", "Num", 0), 31);
    EXPECT_EQ(ini.ReadInteger("Zaimu", "AppName", 120), 120);
    EXPECT_TRUE(ini.SectionExists("OTHER"));
    // Keys are listed in file order with the spelling of the file, and the comment line is not
    // among them.
    EXPECT_EQ(ini.ReadSection("Zaimu"), (std::vector<std::string>{"AppName", "Title", "Num"}));
    EXPECT_EQ(ini.ReadSectionValues("Other"), std::vector<std::string>{"k=v"});
}

TEST(IniFile, WritingKeepsOtherLinesAndUsesCp932CrLf)
{
    hxtest::TempDir dir;
    const std::string path = dir / "b.ini";
    hxtest::WriteFileBytes(path, "[S]\r\n;keep me\r\nA=1\r\n\r\n[T]\r\nB=2\r\n");
    ::chmod(path.c_str(), 0640);
    {
        IniFile ini(path);
        // The existing line A=1 is replaced where it stands and takes the spelling of this call,
        // so the file then holds a=.
        ini.WriteString("s", "a", "消費税");
        ini.WriteString("S", "C", "ﾃﾞｰﾀ～");
        ini.WriteString("New", "K", "①");
    }
    const std::string bytes = hxtest::ReadFileBytes(path);
    // The new key C goes directly after the last key of [S], ahead of the blank line that
    // separates [T]. A new section is appended after a blank line of its own.
    EXPECT_EQ(bytes, "[S]\r\n;keep me\r\na=" + platform::Utf8ToSjis("消費税") + "\r\nC=" + platform::Utf8ToSjis("ﾃﾞｰﾀ～") +
                         "\r\n\r\n[T]\r\nB=2\r\n\r\n[New]\r\nK=\x87\x40\r\n");
    struct stat st{};
    ::stat(path.c_str(), &st);
    // Saving must not widen or narrow the file's permissions, even if the file is replaced rather
    // than rewritten.
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    const IniFile again(path);
    EXPECT_EQ(again.ReadString("S", "A", ""), "消費税");
    EXPECT_EQ(again.ReadString("S", "C", ""), "ﾃﾞｰﾀ～");
    EXPECT_EQ(again.ReadString("NEW", "k", ""), "①");
}

TEST(IniFile, UnencodableValueWritesNothing)
{
    hxtest::TempDir dir;
    IniFile ini(dir / "c.ini");
    ini.WriteString("S", "A", "ok");
    const std::string before = hxtest::ReadFileBytes(dir / "c.ini");
    // The emoji has no Shift_JIS form. The write must fail before the file is touched, and the
    // object must not keep the value in memory either.
    EXPECT_THROW(ini.WriteString("S", "B", "😀"), platform::SjisEncodeError);
    EXPECT_EQ(hxtest::ReadFileBytes(dir / "c.ini"), before);
    EXPECT_FALSE(ini.ValueExists("S", "B"));
}

TEST(IniFile, DeleteAndEraseAndUnwritableFolder)
{
    hxtest::TempDir dir;
    IniFile ini(dir / "d.ini");
    // Constructing an IniFile for a missing path creates nothing; the first write does.
    EXPECT_FALSE(ini.Exists());
    ini.WriteBool("S", "On", true);
    ini.WriteInteger("S", "N", -5);
    ini.WriteString("T", "x", "y");
    EXPECT_TRUE(ini.ReadBool("S", "On", false));
    ini.DeleteKey("S", "ON");
    EXPECT_FALSE(ini.ValueExists("S", "On"));
    EXPECT_EQ(ini.ReadInteger("S", "N", 0), -5);
    ini.EraseSection("t");
    EXPECT_FALSE(ini.SectionExists("T"));
    // Missing parent folders are not created by a write; it throws instead.
    IniFile nowhere(dir / "no/such/folder/e.ini");
    EXPECT_THROW(nowhere.WriteString("S", "A", "1"), platform::IniFileError);
}

// A settings file on a file system that is really full (a 64 KiB tmpfs): the
// write is refused and the file stays as it was, byte for byte.
TEST(IniFile, AFullDiskKeepsTheFile)
{
    hxtest::SmallTmpfs disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (" << disk.Error() << ")";
    const std::string path = disk / "hxzaimu.ini";
    IniFile ini(path);
    for (int i = 0; i < 40; ++i) ini.WriteString("Data" + std::to_string(i), "Path", "/srv/hx/data/" + std::to_string(i));
    const std::string before = hxtest::ReadFileBytes(path);
    // The 9000-byte value cannot fit in the 4096 bytes left, so the save must run out of space.
    disk.FillLeaving(4096);
    const std::string longValue(9000, 'x');
    EXPECT_THROW(ini.WriteString("New", "Value", longValue), platform::IniFileError);
    EXPECT_EQ(hxtest::ReadFileBytes(path), before);
    EXPECT_EQ(IniFile(path).ReadString("Data7", "Path", ""), "/srv/hx/data/7");
    // The two entries are the settings file and the filler; a third would be a leftover of the
    // failed save.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), std::filesystem::directory_iterator()), 2)
        << "no temporary file is left";
    // The same object must still be usable after the failure once space is back.
    disk.RemoveFiller();
    ini.WriteString("New", "Value", longValue);
    EXPECT_EQ(IniFile(path).ReadString("New", "Value", ""), longValue);
}
