/*
 * Checks the export base class through a subclass whose data writer adds only an empty DATA
 * element. Creating an exporter reads the product's registry values and the stored settings,
 * AssignCompany takes over the company's data, the node writers fill the XML document, and the
 * destructor writes the settings back. The tests therefore put the registry and settings files in
 * place first and let the exporter go out of scope before they read the settings again. The
 * registry and settings files lie in a temporary folder that two environment variables point to.
 */
#include "export/com_data_export.h"

#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "platform/inifile.h"
#include "platform/sjis.h"
#include "tests/export/xml_test_util.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

using Children = std::vector<std::pair<std::string, std::string>>;

namespace {

// The export base with a data writer that only marks its place.
class TTestExport : public TComDataExport {
public:
    using TComDataExport::TComDataExport;
    // Leaves DATA without content, which the byte check for "</BASIC><DATA/></REPORT>" counts on.
    void WriteDataNode(TXmlSaveDoc& doc) override { doc.AddElement(nullptr, "DATA"); }
};

// SetUp gives each test a registry with product version 12.0.3 but no settings file; a test that
// needs stored settings calls WriteSettings before it creates the exporter.
class ComDataExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The company record and AppInfo are globals, so they are reset on both sides of a test to
        // keep one test's values out of the next.
        ResetAccRecordGlobals();
        AppInfo = DefaultAppInfo();
        WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR12]\r\nProduct=ハルベクス財務 12\r\n"
                      "Version=12.0.3\r\n");
    }
    void TearDown() override
    {
        ResetAccRecordGlobals();
        AppInfo = TAppInfoRec();
    }

    // Replaces the whole registry file, so a test can switch products halfway. The text is
    // converted because the literals are UTF-8 and the file is Shift_JIS.
    void WriteRegistry(const std::string& text) { hxtest::WriteFileBytes(dir_ / "registry.ini", platform::Utf8ToSjis(text)); }
    std::string IniFolder() const { return dir_ / "appdata/brentix/rideraridir/ini"; }
    std::string IniPath() const { return IniFolder() + "/Marvoli.ini"; }
    void WriteSettings(const std::string& text)
    {
        // The exporter creates this folder too, but only in its constructor, which is also where
        // it reads the settings; the file has to exist before that.
        std::filesystem::create_directories(IniFolder());
        hxtest::WriteFileBytes(IniPath(), platform::Utf8ToSjis(text));
    }
    std::string Setting(const std::string& key) const
    {
        return platform::IniFile(IniPath()).ReadString("SYOUHIZEI", key, "<none>");
    }
    // Writes REPORT with SYSTEM, BASIC and DATA as the wizard's export run does.
    std::string Export(TComDataExport& e, const std::string& name = "out.xml")
    {
        // No root element is created here; REPORT comes from the node writers, so WriteSystemNode
        // has to run first. The call order is also the order of the nodes in the file.
        TXmlSaveDoc doc("1.0", "", "Shift_JIS");
        e.WriteSystemNode(doc);
        e.WriteBasicNode(doc);
        e.WriteDataNode(doc);
        doc.SaveToFile(dir_ / name);
        return dir_ / name;
    }

    // Must stay ahead of the two environment members: they are initialised from its path, and
    // members are destroyed in reverse order, so the variables are restored before the folder
    // goes.
    hxtest::TempDir dir_;
    hxtest::ScopedEnv appdata_{"HX_APPDATA_DIR", dir_ / "appdata"};
    hxtest::ScopedEnv registry_{"HX_REGISTRY_FILE", dir_ / "registry.ini"};
};

}  // namespace

TEST_F(ComDataExportTest, IdentityAfterCreation)
{
    TTestExport e(0, "");
    EXPECT_EQ(e.IniFolder, IniFolder());
    // The temporary folder starts without this directory, so the constructor must have made it.
    EXPECT_TRUE(std::filesystem::is_directory(IniFolder()));
    EXPECT_EQ(e.ProgramName, "ハルベクス財務 12");
    EXPECT_EQ(e.ProgramVer, "12.0.3");
    // The title ends with the product name from the registry; without a product it stops after
    // "from ".
    EXPECT_EQ(e.Title, "消費税のMarvoli（令和元年度版 以降） from ハルベクス財務 12");
    EXPECT_EQ(e.TargetName, "消費税のMarvoli");
    EXPECT_EQ(e.RequiredVersion, "12.0.0");
    EXPECT_EQ(e.ConnectedProgramVer, "12.0.3");
    EXPECT_EQ(e.Kind, "SY");
    EXPECT_EQ(e.GyoumuPrefix, "SY31");
    EXPECT_EQ(e.Version, 1);
    EXPECT_EQ(e.SelectKind, 0);
    EXPECT_EQ(e.DataVerMajor, "12");
    EXPECT_EQ(e.Sime, 99);
    EXPECT_EQ(e.Kishu, 0);
    EXPECT_EQ(e.DataType, 0);
    EXPECT_EQ(ExportSettingsSection("SY"), "SYOUHIZEI");
    EXPECT_EQ(ExportSettingsSection("RC_G"), "RENKETUNOUZEI_G");
    EXPECT_EQ(ExportSettingsSection("XX"), "");
}

TEST_F(ComDataExportTest, WithoutCallerFunctionTheSettingsGiveThePathAndAreWrittenBack)
{
    WriteSettings("[SYOUHIZEI]\r\nDATA=keep 1,2\r\nKOMONSAKI=前回商事\r\nEXPORTFILE=/exports/last.xml\r\n");
    {
        // Function 0 means no caller function: the given path is ignored for the stored one, and
        // the exporter works as function 1. The inner block ends its life, and so triggers the
        // write-back, before the settings are read.
        TTestExport e(0, "/caller/given.xml");
        EXPECT_EQ(e.CallerFunctionId, 0);
        EXPECT_EQ(e.FunctionId, 1);
        EXPECT_EQ(e.ExportFile, "/exports/last.xml");
        EXPECT_EQ(e.DataKey, "keep 1,2");
        EXPECT_EQ(e.Komonsaki, "前回商事");
        EXPECT_EQ(exporttest::ChildTexts(Export(e), "REPORT/SYSTEM").at(2), (std::pair<std::string, std::string>{"FUNCTIONID", "1"}));
        e.Komonsaki = "今回工業";
        e.ExportFile = "/exports/new.xml";
    }
    EXPECT_EQ(Setting("DATA"), "keep 1,2");
    EXPECT_EQ(Setting("KOMONSAKI"), "今回工業");
    EXPECT_EQ(Setting("EXPORTFILE"), "/exports/new.xml");
}

TEST_F(ComDataExportTest, WithACallerFunctionThePathIsTheCallersAndNotStored)
{
    WriteSettings("[SYOUHIZEI]\r\nDATA=d\r\nKOMONSAKI=k\r\nEXPORTFILE=/exports/last.xml\r\n");
    {
        // With function 7 the given path wins over the stored one. Only the path is held back on
        // destruction; the changed Komonsaki is still stored.
        TTestExport e(7, "/caller/given.xml");
        EXPECT_EQ(e.FunctionId, 7);
        EXPECT_EQ(e.ExportFile, "/caller/given.xml");
        EXPECT_EQ(exporttest::ChildTexts(Export(e), "REPORT/SYSTEM").at(2), (std::pair<std::string, std::string>{"FUNCTIONID", "7"}));
        e.ExportFile = "/changed.xml";
        e.Komonsaki = "新";
    }
    EXPECT_EQ(Setting("EXPORTFILE"), "/exports/last.xml");
    EXPECT_EQ(Setting("KOMONSAKI"), "新");
    EXPECT_EQ(Setting("DATA"), "d");
}

TEST_F(ComDataExportTest, MissingSettingsFileReadsEmptyAndIsCreatedOnDestruction)
{
    {
        // No settings file exists yet, and with function 0 the caller's path does not fill the
        // gap, so ExportFile is empty.
        TTestExport e(0, "/caller.xml");
        EXPECT_EQ(e.ExportFile, "");
        EXPECT_EQ(e.Komonsaki, "");
        EXPECT_EQ(e.DataKey, "");
        // A name the settings file cannot hold loses only its own key.
        e.Komonsaki = "😀商事";
        e.ExportFile = "/out.xml";
    }
    EXPECT_EQ(Setting("DATA"), "");
    // The emoji has no Shift_JIS form, so this key is left out altogether, while DATA is present
    // with an empty value and EXPORTFILE is stored as usual.
    EXPECT_EQ(Setting("KOMONSAKI"), "<none>");
    EXPECT_EQ(Setting("EXPORTFILE"), "/out.xml");
}

TEST_F(ComDataExportTest, SystemAndBasicNodesOfASimplifiedIndividual)
{
    TACCINF acc;
    acc.SHOUGOU = "A&B";
    acc.NENDO = 5;
    acc.KISHU = platform::EncodeDate(2019, 4, 1);
    acc.KIMATU = platform::EncodeDate(2020, 3, 31);
    acc.SIME = 99;
    acc.DATATYPE = 2;
    acc.CODETYPE = 2;
    acc.TAXKANNI = 1;
    acc.TAXDEFUH = 1;
    acc.TAXJIGYOU = 3;
    TTestExport e(3, "");
    e.AssignCompany(acc, "/data/0001");
    EXPECT_EQ(e.DataFolder, "/data/0001");
    EXPECT_EQ(e.Nendo, 5);
    // An individual with CODETYPE 2 gives 3 here, while in the next test codes 1 and 4 keep their
    // numbers and a corporation with code 2 gives 0.
    EXPECT_EQ(e.SyotokuSyurui, 3);
    EXPECT_EQ(e.TaxJigyou, 3);
    EXPECT_EQ(e.TaxDefuh, 1);
    const std::string path = Export(e);

    EXPECT_EQ(exporttest::ChildTexts(path, "REPORT/SYSTEM"),
              (Children{{"GYOUMUPREFIX", "SY31"}, {"VERSION", "1"}, {"FUNCTIONID", "3"}, {"CONNECTEDPROGRAMVER", "12.0.3"},
                        {"PROGRAMNAME", "ハルベクス財務 12"}, {"PROGRAMVER", "12.0.3"}}));
    // TAXKANNI 1 turns KAZEIKUBUN into 2 and leaves SHIIREZEIGAKUKEISAN empty, though its element
    // is still written. The dates lose their separators: 1 April 2019 becomes 20190401.
    EXPECT_EQ(exporttest::ChildTexts(path, "REPORT/BASIC"),
              (Children{{"KOMONSAKINAME", "A&amp;B"}, {"JIGYOUNENDOFROM", "20190401"}, {"JIGYOUNENDOTO", "20200331"},
                        {"HOUJINKOJINKUBUN", "2"}, {"KAZEIKUBUN", "2"}, {"KEIKASHOCHIKAZEISHISAN", "1"},
                        {"URIAGEZEIGAKUKEISAN", "1"}, {"SHIIREZEIGAKUKEISAN", ""}}));
    const std::string bytes = hxtest::ReadFileBytes(path);
    // The name is escaped twice, once as a value and once by the XML writer: "A&B" becomes
    // "A&amp;B" and then "A&amp;amp;B". Reading the node undoes one level, which is why the check
    // above still sees "&amp;".
    EXPECT_NE(bytes.find("<KOMONSAKINAME>A&amp;amp;B</KOMONSAKINAME>"), std::string::npos);
    EXPECT_NE(bytes.find("</BASIC><DATA/></REPORT>"), std::string::npos);
    EXPECT_TRUE(exporttest::XmllintAccepts(path));
}

TEST_F(ComDataExportTest, BasicNodeOfAGeneralCorporationAndTheDataKinds)
{
    struct Case {
        int dataType, codeType, taxKanni;
        std::string houjin, kazei, shiire;
        int syotoku;
    };
    // Data kinds 1 and 3 both count as a corporation ("1") and only kind 2 as an individual ("2").
    // A TAXKANNI other than 0 gives tax kind "2" and an empty purchase method.
    const std::vector<Case> cases = {
        {1, 0, 0, "1", "1", "1", 0},
        {3, 0, 0, "1", "1", "1", 0},
        {2, 1, 0, "2", "1", "1", 1},
        {2, 4, 2, "2", "2", "", 4},
        {1, 2, 1, "1", "2", "", 0},
    };
    // One exporter serves all the cases, so AssignCompany must overwrite what the previous company
    // left: SyotokuSyurui has to fall from 4 back to 0 in the last case.
    TTestExport e(0, "");
    for (const Case& c : cases) {
        TACCINF acc;
        acc.SHOUGOU = "x<'y ①～";
        acc.KISHU = platform::EncodeDate(2021, 1, 1);
        acc.KIMATU = platform::EncodeDate(2021, 12, 31);
        acc.DATATYPE = c.dataType;
        acc.CODETYPE = c.codeType;
        acc.TAXKANNI = c.taxKanni;
        e.AssignCompany(acc, "");
        EXPECT_EQ(e.SyotokuSyurui, c.syotoku);
        const std::string path = Export(e);
        const Children basic = exporttest::ChildTexts(path, "REPORT/BASIC");
        ASSERT_EQ(basic.size(), 8u);
        EXPECT_EQ(basic[0].second, "x&lt;&apos;y ①～");
        EXPECT_EQ(basic[1].second, "20210101");
        EXPECT_EQ(basic[2].second, "20211231");
        EXPECT_EQ(basic[3].second, c.houjin) << c.dataType;
        EXPECT_EQ(basic[4].second, c.kazei) << c.taxKanni;
        EXPECT_EQ(basic[7].second, c.shiire) << c.taxKanni;
        const std::string bytes = hxtest::ReadFileBytes(path);
        // The circled digit (U+2460 = 9312) and the wide tilde (U+FF5E = 65374) are written as
        // numeric references, yet the parsed value above holds the characters themselves.
        EXPECT_NE(bytes.find("x&amp;lt;&amp;apos;y &#9312;&#65374;"), std::string::npos);
        EXPECT_TRUE(exporttest::XmllintAccepts(path));
    }
}

TEST_F(ComDataExportTest, ProductKeyLookup)
{
    // The later of two matching keys wins, the match ignores case and the
    // major version must be in the name; a matching key without the value
    // gives an empty text.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR12]\r\nProduct=first\r\nVersion=12.0.1\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RiderAriDir12Pro]\r\nProduct=second\r\nVersion=12.1.0\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR11]\r\nProduct=old\r\nVersion=11.0.0\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\TESVORA12]\r\nProduct=other\r\n");
    {
        TTestExport e(0, "");
        EXPECT_EQ(e.ProgramName, "second");
        EXPECT_EQ(e.ProgramVer, "12.1.0");
    }
    EXPECT_EQ(ReadProductRegValue(11, "Product"), "old");
    EXPECT_EQ(ReadProductRegValue(12, "Missing"), "");

    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR12]\r\nProduct=has a name\r\nVersion=12.0.3\r\n"
                  "[HKEY_LOCAL_MACHINE\\SOFTWARE\\BRENTIX\\RIDERARIDIR12X]\r\nVersion=12.9.9\r\n");
    // The last matching key alone decides. RIDERARIDIR12X has no Product, and the lookup does not
    // fall back to the earlier key that has one.
    EXPECT_EQ(ReadProductRegValue(12, "Product"), "");
    EXPECT_EQ(ReadProductRegValue(12, "Version"), "12.9.9");

    // The key name matches but its parent differs, so no product is found. The export still works
    // and writes both program elements empty.
    WriteRegistry("[HKEY_LOCAL_MACHINE\\SOFTWARE\\OTHER\\RIDERARIDIR12]\r\nProduct=elsewhere\r\n");
    TTestExport none(0, "");
    EXPECT_EQ(none.ProgramName, "");
    EXPECT_EQ(none.ProgramVer, "");
    EXPECT_EQ(none.Title, "消費税のMarvoli（令和元年度版 以降） from ");
    const Children system = exporttest::ChildTexts(Export(none), "REPORT/SYSTEM");
    EXPECT_EQ(system.at(4), (std::pair<std::string, std::string>{"PROGRAMNAME", ""}));
    EXPECT_EQ(system.at(5), (std::pair<std::string, std::string>{"PROGRAMVER", ""}));
}

TEST(DataExportError, CarriesCodeAndPlace)
{
    const EDataExportError e("計算対象外のデータ　または　計算条件が選択されました。", 17);
    EXPECT_EQ(e.Message(), "計算対象外のデータ　または　計算条件が選択されました。");
    EXPECT_EQ(e.Code(), 17);
    EXPECT_EQ(e.Where(), "");
    try {
        // Caught as std::runtime_error to show that general handlers receive it too; the cast then
        // gets the code and place back.
        throw EDataExportError("m", 6, "sy31");
    } catch (const std::runtime_error& r) {
        const auto* d = dynamic_cast<const EDataExportError*>(&r);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Code(), 6);
        EXPECT_EQ(d->Where(), "sy31");
    }
}
