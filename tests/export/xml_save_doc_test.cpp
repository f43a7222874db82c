/*
 * Checks the XML writer from single escaped strings up to whole files on disk. Most tests build a
 * small document in memory, save it into a temporary folder and then look at it two ways: as raw
 * bytes, which show the encoding and the escaping, and as parsed child texts, which show what a
 * reader gets. A root element has to exist before elements are added under a nil parent. The last
 * two tests make a save fail half way, by a file size limit and by a full disk, and compare the
 * folder and the earlier file with what was there before.
 */
#include "export/xml_save_doc.h"
#include "tests/export/xml_test_util.h"
#include "tests/support/test_support.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <sys/wait.h>

#include <gtest/gtest.h>

using Children = std::vector<std::pair<std::string, std::string>>;

namespace {

// The declaration of a document created with an empty standalone value. It ends without the line
// feed, which the callers add or skip themselves.
std::string Declaration() { return "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>"; }

// Saves and reads the file back undecoded, so that expectations can name Shift_JIS bytes and
// character references exactly.
std::string Serialized(const TXmlSaveDoc& doc, const std::string& path)
{
    doc.SaveToFile(path);
    return hxtest::ReadFileBytes(path);
}

}  // namespace

TEST(XmlSaveDoc, EscapeTextReplacesTheFiveCharactersAmpersandFirst)
{
    // The order matters: were the ampersand replaced last, "<" would turn into "&lt;" and then
    // into "&amp;lt;". Text that is already escaped is escaped again, as "&amp;" shows, so a value
    // must pass through only once.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", ""},
        {"plain 会社", "plain 会社"},
        {"A&B", "A&amp;B"},
        {"x<'y", "x&lt;&apos;y"},
        {"<a href=\"b\">", "&lt;a href=&quot;b&quot;&gt;"},
        {"&amp;", "&amp;amp;"},
        {"&&''", "&amp;&amp;&apos;&apos;"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(TXmlSaveDoc::EscapeText(in), out) << in;
}

TEST(XmlSaveDoc, SavedFileHoldsValuesEscapedTwiceWithoutWhitespace)
{
    hxtest::TempDir dir;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootElement("REPORT");
    auto basic = doc.AddElement(nullptr, "BASIC");
    // The value is escaped when it is added and once more when the tree is written: A&B is held as
    // A&amp;B and reaches the file as A&amp;amp;B.
    doc.AddTextElement(basic, "KOMONSAKINAME", "A&B");
    doc.AddTextElement(basic, "NAME2", "x<'y");
    doc.AddTextElement(basic, "NAME3", "> \"q\"");
    doc.AddTextElement(basic, "EMPTY", "");
    const std::string bytes = Serialized(doc, dir / "out.xml");

    // rfind with position 0 can match only at the start of the file, so nothing may precede the
    // declaration.
    EXPECT_EQ(bytes.rfind(Declaration() + "\n", 0), 0u) << bytes;
    EXPECT_EQ(bytes.find("standalone"), std::string::npos);
    const std::string body = bytes.substr(Declaration().size() + 1);
    EXPECT_EQ(body,
              "<REPORT><BASIC><KOMONSAKINAME>A&amp;amp;B</KOMONSAKINAME><NAME2>x&amp;lt;&amp;apos;y</NAME2>"
              "<NAME3>&amp;gt; &amp;quot;q&amp;quot;</NAME3><EMPTY></EMPTY></BASIC></REPORT>\n");
    EXPECT_TRUE(exporttest::XmllintAccepts(dir / "out.xml"));
    // A reader gets the text escaped once; the empty element is there.
    EXPECT_EQ(exporttest::ChildTexts(dir / "out.xml", "REPORT/BASIC"),
              (Children{{"KOMONSAKINAME", "A&amp;B"}, {"NAME2", "x&lt;&apos;y"}, {"NAME3", "&gt; &quot;q&quot;"},
                        {"EMPTY", ""}}));
}

TEST(XmlSaveDoc, JapaneseTextIsShiftJisAndCharactersOutsideItAreReferences)
{
    hxtest::TempDir dir;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootElement("REPORT");
    auto basic = doc.AddElement(nullptr, "BASIC");
    // Shift_JIS as used here has no ①, ～ or emoji. Such characters go out as decimal references: ①
    // is U+2460, so &#9312;, and ～ is U+FF5E, so &#65374;.
    doc.AddTextElement(basic, "KOMONSAKINAME", "①商事～㈱－😀");
    doc.AddTextElement(basic, "KANA", "ｶﾌﾞｼｷｶﾞｲｼｬ 株式会社");
    const std::string bytes = Serialized(doc, dir / "out.xml");

    // 株式会社 in Shift_JIS; half-width katakana one byte each.
    EXPECT_NE(bytes.find("\x8a\x94\x8e\xae\x89\xef\x8e\xd0"), std::string::npos);
    // Ten bytes for ten characters, since the voiced sound marks count as characters of their own.
    EXPECT_NE(bytes.find("\xb6\xcc\xde\xbc\xb7\xb6\xde\xb2\xbc\xac"), std::string::npos);
    EXPECT_NE(bytes.find("&#9312;"), std::string::npos);
    EXPECT_NE(bytes.find("&#65374;"), std::string::npos);
    EXPECT_TRUE(exporttest::XmllintAccepts(dir / "out.xml"));
    // The parser resolves the references, so a reader gets back the full text although the
    // encoding could not hold it.
    EXPECT_EQ(exporttest::ChildTexts(dir / "out.xml", "REPORT/BASIC"),
              (Children{{"KOMONSAKINAME", "①商事～㈱－😀"}, {"KANA", "ｶﾌﾞｼｷｶﾞｲｼｬ 株式会社"}}));
}

TEST(XmlSaveDoc, CharactersXmlCannotHoldAreDroppedAndBadUtf8IsRefused)
{
    hxtest::TempDir dir;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    doc.CreateRootElement("REPORT");
    auto b = doc.AddElement(nullptr, "B");
    // The literal is split because b and c are hex digits and would otherwise be read into the
    // escapes \x01 and \x1f. The bytes ef bf be are U+FFFE, which is well-formed UTF-8 but no XML
    // character.
    doc.AddTextElement(b, "V", std::string("a\x01" "b\x1f" "c\t\r\nd") + "\xef\xbf\xbe" + "e");
    EXPECT_THROW(doc.AddTextElement(b, "W", "bad\xff"), EXmlSaveError);
    EXPECT_THROW(doc.AddTextElement(b, "W", "\xc0\xaf"), EXmlSaveError);        // overlong "/"
    EXPECT_THROW(doc.AddTextElement(b, "W", "\xed\xa0\x80"), EXmlSaveError);    // surrogate
    EXPECT_THROW(doc.AddElement(b, "W", "ATTR", "\xe3\x81"), EXmlSaveError);    // cut short
    EXPECT_EQ(doc.FindElement(b, "W"), nullptr);   // a refused element is not added
    doc.SaveToFile(dir / "out.xml");
    EXPECT_TRUE(exporttest::XmllintAccepts(dir / "out.xml"));
    // Tab, carriage return and line feed are allowed and stay. A parser turns a raw \r\n into \n,
    // so the \r survives only because it is written as a reference.
    EXPECT_EQ(exporttest::ChildTexts(dir / "out.xml", "REPORT/B"), (Children{{"V", "abc\t\r\nde"}}));
}

TEST(XmlSaveDoc, NamesMustBeXmlNamesTheEncodingHolds)
{
    hxtest::TempDir dir;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    EXPECT_THROW(doc.AddElement(nullptr, "SYSTEM"), EXmlSaveError);   // no root yet
    auto root = doc.CreateRootElement("REPORT");
    // Text can carry ① as a character reference, but a name has no such way out, so 名① is refused
    // while 名前 is accepted further down.
    for (const std::string bad : {"", "1A", "A B", "A&B", "A<B", "名①", "A'"}) {
        EXPECT_THROW(doc.AddElement(root, bad), EXmlSaveError) << bad;
        EXPECT_THROW(doc.AddTextElement(root, bad, "v"), EXmlSaveError) << bad;
        if (!bad.empty()) {
            EXPECT_THROW(doc.AddElement(root, "OK", bad, "v"), EXmlSaveError) << bad;
        }
    }
    // A refusal must leave the tree as it was, also where the element name OK is valid and only
    // the attribute name is bad.
    EXPECT_EQ(root->children, nullptr);
    doc.AddTextElement(root, "名前_1", "値", "属性", "a&b");
    doc.AddTextElement(root, "GIMUMENJOKAZEI10", "");
    const std::string bytes = Serialized(doc, dir / "out.xml");
    EXPECT_NE(bytes.find("\x96\xbc\x91\x4f_1"), std::string::npos);   // 名前 as Shift_JIS
    // Attribute values are escaped twice just like text: a&b, then a&amp;b, then a&amp;amp;b.
    EXPECT_NE(bytes.find("=\"a&amp;amp;b\""), std::string::npos);
    EXPECT_TRUE(exporttest::XmllintAccepts(dir / "out.xml"));
}

TEST(XmlSaveDoc, ElementsAreAppendedFoundAndTheirTextReplaced)
{
    hxtest::TempDir dir;
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    // Searching without a root gives null, whereas adding an element without one throws.
    EXPECT_EQ(doc.FindElement(nullptr, "BASIC"), nullptr);
    auto root = doc.CreateRootElement("REPORT");
    auto system = doc.AddElement(nullptr, "SYSTEM");
    auto basic = doc.AddElement(nullptr, "BASIC");
    EXPECT_EQ(system->parent, root);   // nil parent: the document element, not the document
    EXPECT_EQ(basic->parent, root);
    doc.AddTextElement(basic, "A", "1");
    doc.AddTextElement(basic, "K", "1");
    doc.AddTextElement(basic, "K", "first K stays");
    doc.AddTextElement(basic, "B", "");
    EXPECT_EQ(doc.FindElement(nullptr, "BASIC"), basic);
    EXPECT_EQ(doc.FindElement(nullptr, "K"), nullptr);   // only children are searched
    EXPECT_EQ(doc.FindElement(root, "DATA"), nullptr);

    // With two children named K the first one is changed and the second keeps its text.
    doc.SetChildValue(basic, "K", "2&");
    doc.SetChildValue(basic, "A", "");   // empty: unchanged
    // The empty value leaves the text alone, yet the attribute is still set.
    doc.SetChildValue(basic, "B", "", "ATTR", "v");
    EXPECT_THROW(doc.SetChildValue(basic, "MISSING", "1"), EXmlSaveError);
    doc.SaveToFile(dir / "out.xml");
    EXPECT_EQ(exporttest::ChildTexts(dir / "out.xml", "REPORT/BASIC"),
              (Children{{"A", "1"}, {"K", "2&amp;"}, {"K", "first K stays"}, {"B", ""}}));
    // An element added with empty text is written as a start and an end tag; one without any text
    // node is written in the short form, like SYSTEM in the next test.
    EXPECT_NE(hxtest::ReadFileBytes(dir / "out.xml").find("<B ATTR=\"v\"></B>"), std::string::npos);
}

TEST(XmlSaveDoc, DeclarationStandaloneAndSaving)
{
    hxtest::TempDir dir;
    {
        TXmlSaveDoc doc("1.0", "yes", "Shift_JIS");
        doc.CreateRootElement("R");
        EXPECT_EQ(Serialized(doc, dir / "a.xml"),
                  "<?xml version=\"1.0\" encoding=\"Shift_JIS\" standalone=\"yes\"?>\n<R/>\n");
    }
    EXPECT_THROW(TXmlSaveDoc("1.0", "maybe", "Shift_JIS"), EXmlSaveError);

    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    // A namespace URI is escaped once; libxml2 writes it as it is.
    doc.CreateRootElement("REPORT", "urn:x&y");
    // An existing file is replaced whole.
    hxtest::WriteFileBytes(dir / "b.xml", std::string(4096, 'z'));
    // The 4096 old bytes are longer than the new document, so a write over them without truncation
    // would leave a tail of z.
    EXPECT_EQ(Serialized(doc, dir / "b.xml"), Declaration() + "\n<REPORT xmlns=\"urn:x&amp;y\"/>\n");
    // The writer stays usable after saving.
    doc.AddElement(nullptr, "SYSTEM");
    EXPECT_EQ(Serialized(doc, dir / "b.xml"),
              Declaration() + "\n<REPORT xmlns=\"urn:x&amp;y\"><SYSTEM/></REPORT>\n");

    EXPECT_THROW(doc.SaveToFile(dir / "no-such-folder/c.xml"), EXmlSaveError);
    EXPECT_THROW(doc.SaveToFile(dir.Path()), EXmlSaveError);
    // An unknown encoding passes the constructor and is refused only when the document is saved.
    TXmlSaveDoc unknown("1.0", "", "NO-SUCH-ENCODING");
    unknown.CreateRootElement("R");
    EXPECT_THROW(unknown.SaveToFile(dir / "d.xml"), EXmlSaveError);
}

// A full disk or a kill while the intermediate file is written keeps the
// file the previous run wrote, byte for byte.
TEST(XmlSaveDoc, AFailedSaveKeepsTheEarlierFile)
{
    hxtest::TempDir dir;
    const std::string path = dir / "out.xml";
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    TXmlSaveDoc::TXmlNode root = doc.CreateRootElement("REPORT");
    // Each item takes at least 18 bytes in Shift_JIS, so the document exceeds 36,000 bytes and
    // cannot fit under the limit of 8192. The small document can, and provides the earlier file.
    for (int i = 0; i < 2000; ++i) doc.AddTextElement(root, "ITEM", "金額" + std::to_string(i));
    TXmlSaveDoc small("1.0", "", "Shift_JIS");
    small.CreateRootElement("EARLIER");
    small.SaveToFile(path);
    const std::string before = hxtest::ReadFileBytes(path);
    for (const bool killed : {false, true}) {
        // The result is a wait status, so the save runs in a child process. Exit code 0 means the
        // expected error, 2 an error with another text and 1 a save that went through.
        const int status = hxtest::RunWithFileLimit(8192, killed, [&] {
            try {
                doc.SaveToFile(path);
            } catch (const EXmlSaveError& e) {
                return std::string(e.what()).find("File too large") != std::string::npos ? 0 : 2;
            }
            return 1;
        });
        // In the killed round the child ends by a signal and has no exit code to check.
        if (killed) EXPECT_TRUE(WIFSIGNALED(status));
        else EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(hxtest::ReadFileBytes(path), before) << killed;
    }
    const std::string fresh = dir / "fresh.xml";
    const int status = hxtest::RunWithFileLimit(8192, false, [&] {
        try {
            doc.SaveToFile(fresh);
        } catch (const EXmlSaveError&) {
            return 0;
        }
        return 1;
    });
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(fresh));

    // The killed save left its temporary file; the next save into the folder takes it away.
    small.SaveToFile(dir / "next.xml");
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.Path())) names.push_back(e.path().filename().string());
    // The order of a directory listing is unspecified, so the names are sorted before they are
    // compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"next.xml", "out.xml"}));
}

// The same on a file system that is really full (a 64 KiB tmpfs): the save
// fails with ENOSPC, the earlier file stays byte for byte, no temporary file
// is left, and without an earlier file none appears under the name.
TEST(XmlSaveDoc, AFullDiskKeepsTheEarlierFile)
{
    hxtest::SmallTmpfs disk(64 * 1024);
    if (!disk.Mounted()) GTEST_SKIP() << "no tmpfs could be mounted here (" << disk.Error() << ")";
    const std::string path = disk / "out.xml";
    TXmlSaveDoc doc("1.0", "", "Shift_JIS");
    TXmlSaveDoc::TXmlNode root = doc.CreateRootElement("REPORT");
    // The 600 items come to about 11,900 bytes: too much for the 8192 left free below, but little
    // enough for the 64 KiB disk once the filler is gone.
    for (int i = 0; i < 600; ++i) doc.AddTextElement(root, "ITEM", "金額" + std::to_string(i));
    TXmlSaveDoc small("1.0", "", "Shift_JIS");
    small.CreateRootElement("EARLIER");
    small.SaveToFile(path);
    const std::string before = hxtest::ReadFileBytes(path);
    disk.FillLeaving(8192);
    for (const std::string& name : {std::string("out.xml"), std::string("fresh.xml")}) {
        SCOPED_TRACE(name);
        // Starting from 0 makes a save that does not throw fail the comparison with ENOSPC.
        int err = 0;
        try {
            doc.SaveToFile(disk / name);
        } catch (const EXmlSaveError& e) {
            err = e.SystemError;
        }
        EXPECT_EQ(err, ENOSPC);
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(disk.Path())) names.push_back(e.path().filename());
        std::sort(names.begin(), names.end());
        // The same list holds in both rounds: no temporary file remains, and fresh.xml does not
        // appear.
        EXPECT_EQ(names, (std::vector<std::string>{"filler", "out.xml"}));
    }
    EXPECT_EQ(hxtest::ReadFileBytes(path), before);
    // With room again the same save goes through.
    disk.RemoveFiller();
    doc.SaveToFile(path);
    // A size above 8192 shows that the document really needed more room than the full disk had.
    EXPECT_GT(hxtest::ReadFileBytes(path).size(), 8192u);
}
