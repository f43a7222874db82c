/*
 * Holds and writes the data that passes a company's figures to a consumption-tax program as XML.
 * The constructor looks up the installed product in the registry, sets the fixed values of the
 * target and reads the remembered settings; the destructor saves them again. AssignCompany has to
 * run before WriteBasicNode, which writes the fields it fills, and WriteSystemNode comes before
 * both nodes' content because it creates the REPORT root.
 */
#include "export/com_data_export.h"

#include "db/common/utils_files.h"

#include "db/common/accrecord.h"
#include "db/common/appinfo.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/registry.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace {

constexpr int ProductMajor = 12;

// Folds only A to Z, whatever the locale. ReadProductRegValue applies it to both sides of its
// comparison, so the case of key names does not matter.
std::string LowerAscii(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
    return s;
}

// Adds a backslash only where one is needed; an empty key returns the subkey alone.
std::string JoinKey(const std::string& key, const std::string& sub)
{
    if (key.empty() || key.back() == '\\') return key + sub;
    return key + "\\" + sub;
}

// Each key is written on its own: a value the file cannot hold (a character
// outside CP932) loses only its own key.
void WriteKey(platform::IniFile& ini, const std::string& section, const std::string& key, const std::string& value)
{
    try {
        ini.WriteString(section, key, value);
    } catch (const std::exception&) {
    }
}

}  // namespace

EDataExportError::EDataExportError(const std::string& message, int code, const std::string& where)
    : std::runtime_error(message), code_(code), where_(where)
{
}

// Walks the subkeys from last to first and reads the value from the first matching one. If that
// key lacks the value, the result is empty and no further key is tried.
std::string ReadProductRegValue(const platform::RegistryStore& registry, int major, const std::string& valueName)
{
    const std::string root = platform::RegistryStore::LocalMachine;
    if (!registry.KeyExists(root, AppInfo.RegKey)) return {};
    char digits[16];
    // Pads the version to two digits: 9 becomes 09, 12 stays 12.
    std::snprintf(digits, sizeof digits, "%.2d", major);
    const std::string pattern = LowerAscii(AppInfo.ZaimuRegKey) + digits;
    const std::vector<std::string> names = registry.SubKeyNames(root, AppInfo.RegKey);
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (LowerAscii(*it).find(pattern) == std::string::npos) continue;
        return registry.ReadString(root, JoinKey(AppInfo.RegKey, *it), valueName).value_or(std::string());
    }
    return {};
}

std::string ReadProductRegValue(int major, const std::string& valueName)
{
    const platform::RegistryStore registry;
    return ReadProductRegValue(registry, major, valueName);
}

// The kind must match exactly, including case and suffix: HJ and HJ_G have separate sections. An
// unknown kind returns an empty name.
std::string ExportSettingsSection(const std::string& kind)
{
    static const std::array<std::pair<const char*, const char*>, 9> sections{{
        {"HJ", "HOJINZEI"},
        {"HJ_G", "HOJINZEI_G"},
        {"SY", "SYOUHIZEI"},
        {"UG", "UTIWAKESYO"},
        {"UG_G", "GAIKYOUSYO"},
        {"ST", "SYOTOKUZEI"},
        {"ST_G", "SYOTOKUZEI_G"},
        {"RC", "RENKETUNOUZEI"},
        {"RC_G", "RENKETUNOUZEI_G"},
    }};
    for (const auto& [k, section] : sections)
        if (kind == k) return section;
    return {};
}

TComDataExport::TComDataExport(int functionId, const std::string& exportFile)
{
    IniFolder = platform::CommonAppDataFolder() + "/" + AccHomeDir + "/ini";
    try {
        EnsureDirectory(IniFolder);
    } catch (const std::exception&) {
        // a failure shows when the settings are written
    }

    ProgramName = ReadProductRegValue(ProductMajor, "Product");
    ProgramVer = ReadProductRegValue(ProductMajor, "Version");

    RequiredVersion = "12.0.0";
    Title = "消費税のMarvoli（令和元年度版 以降） from " + ProgramName;
    ConnectedProgramVer = "12.0.3";
    TargetName = "消費税のMarvoli";
    Kind = "SY";
    CallerFunctionId = functionId;
    GyoumuPrefix = "SY31";
    Version = 1;
    // A zero id is exported as 1, but CallerFunctionId keeps the zero because the settings methods
    // test it.
    FunctionId = functionId != 0 ? functionId : 1;
    // With Kind fixed to SY above, SelectKind becomes 0.
    if (Kind.find("ST") != std::string::npos) SelectKind = 2;
    else if (Kind.find("SY") != std::string::npos) SelectKind = 0;
    else SelectKind = 1;
    DataVerMajor = std::to_string(ProductMajor);

    // Must precede ReadSettings, which replaces the path with the remembered one when
    // CallerFunctionId is 0; other callers keep the path they passed.
    ExportFile = exportFile;
    ReadSettings();
}

// WriteSettings catches standard exceptions itself, which matters here because an exception
// leaving a destructor ends the program.
TComDataExport::~TComDataExport()
{
    WriteSettings();
}

std::string TComDataExport::SettingsFile() const { return IniFolder + "/Marvoli.ini"; }

// Needs IniFolder, Kind and CallerFunctionId set beforehand: they decide the file, the section and
// whether the export path is read.
void TComDataExport::ReadSettings()
{
    const platform::IniFile ini(SettingsFile());
    const std::string section = ExportSettingsSection(Kind);
    DataKey = ini.ReadString(section, "DATA", "");
    Komonsaki = ini.ReadString(section, "KOMONSAKI", "");
    if (CallerFunctionId == 0) ExportFile = ini.ReadString(section, "EXPORTFILE", "");
}

void TComDataExport::WriteSettings()
{
    try {
        platform::IniFile ini(SettingsFile());
        const std::string section = ExportSettingsSection(Kind);
        WriteKey(ini, section, "DATA", DataKey);
        WriteKey(ini, section, "KOMONSAKI", Komonsaki);
        if (CallerFunctionId == 0) WriteKey(ini, section, "EXPORTFILE", ExportFile);
    } catch (const std::exception&) {
        // The settings are not checked: a file that cannot be read or written
        // keeps what it had.
    }
}

void TComDataExport::AssignCompany(const TACCINF& acc, const std::string& dataFolder)
{
    DataFolder = dataFolder;
    // Replaces the name read from the settings, so the destructor saves this company's name.
    Komonsaki = acc.SHOUGOU;
    Nendo = acc.NENDO;
    Kishu = acc.KISHU;
    Kimatu = acc.KIMATU;
    Sime = acc.SIME;
    TaxDefuh = acc.TAXDEFUH;
    TaxKanni = acc.TAXKANNI;
    TaxJigyou = acc.TAXJIGYOU;
    CalcMethod = 0;
    DataType = acc.DATATYPE;
    CodeType = acc.CODETYPE;
    // Stays 0 unless DATATYPE is 2. Then CODETYPE 2 gives 3, CODETYPE 4 gives 4 and other charts
    // give 1.
    SyotokuSyurui = 0;
    if (acc.DATATYPE == 2) {
        SyotokuSyurui = 1;
        if (acc.CODETYPE == 2) SyotokuSyurui = 3;
        else if (acc.CODETYPE == 4) SyotokuSyurui = 4;
    }
}

void TComDataExport::WriteSystemNode(TXmlSaveDoc& doc)
{
    doc.CreateRootElement("REPORT", "");
    TXmlSaveDoc::TXmlNode system = doc.AddElement(nullptr, "SYSTEM");
    doc.AddTextElement(system, "GYOUMUPREFIX", GyoumuPrefix);
    doc.AddTextElement(system, "VERSION", std::to_string(Version));
    doc.AddTextElement(system, "FUNCTIONID", std::to_string(FunctionId));
    doc.AddTextElement(system, "CONNECTEDPROGRAMVER", ConnectedProgramVer);
    doc.AddTextElement(system, "PROGRAMNAME", ProgramName);
    doc.AddTextElement(system, "PROGRAMVER", ProgramVer);
}

void TComDataExport::WriteBasicNode(TXmlSaveDoc& doc)
{
    // The node belongs to prefix SY31 alone, the one the constructor sets; with another prefix
    // nothing is added.
    if (GyoumuPrefix != "SY31") return;
    TXmlSaveDoc::TXmlNode basic = doc.AddElement(nullptr, "BASIC");
    doc.AddTextElement(basic, "KOMONSAKINAME", Komonsaki);
    doc.AddTextElement(basic, "JIGYOUNENDOFROM", platform::FormatDateTime("yyyymmdd", Kishu));
    doc.AddTextElement(basic, "JIGYOUNENDOTO", platform::FormatDateTime("yyyymmdd", Kimatu));
    // Only DATATYPE 2 is written as 2; medical data, type 3, is written as 1 like corporate data.
    doc.AddTextElement(basic, "HOUJINKOJINKUBUN", DataType == 2 ? "2" : "1");
    doc.AddTextElement(basic, "KAZEIKUBUN", TaxKanni != 0 ? "2" : "1");
    doc.AddTextElement(basic, "KEIKASHOCHIKAZEISHISAN", "1");
    doc.AddTextElement(basic, "URIAGEZEIGAKUKEISAN", "1");
    // Depends on TaxKanni like KAZEIKUBUN: a nonzero value writes 2 there and passes an empty text
    // here.
    doc.AddTextElement(basic, "SHIIREZEIGAKUKEISAN", TaxKanni == 0 ? "1" : "");
}
