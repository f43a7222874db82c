#pragma once
// The base of an export to the target tax program: its identity (the texts
// of the SYSTEM node), the installed accounting product read from the
// registry, the company and period values the wizard copies in, the output
// path, the export's section of the linkage settings file Marvoli.ini, and
// the REPORT / SYSTEM / BASIC nodes of the intermediate file. The DATA node is
// left to the derived export.
#include "export/xml_save_doc.h"
#include "platform/datetime.h"

#include <stdexcept>
#include <string>

struct TACCINF;
namespace platform {
class RegistryStore;
}

// An export that cannot be made. Code: the error code; Where: the place, or empty.
class EDataExportError : public std::runtime_error {
public:
    EDataExportError(const std::string& message, int code, const std::string& where = {});
    std::string Message() const { return what(); }
    int Code() const { return code_; }
    const std::string& Where() const { return where_; }

private:
    int code_;
    std::string where_;
};

// A value of the installed accounting product's registry key: under
// HKEY_LOCAL_MACHINE\<AppInfo.RegKey>, the last subkey whose lower-case name
// contains the lower-case AppInfo.ZaimuRegKey followed by the major version
// as two digits. Empty when the key, a matching subkey or the value is missing.
std::string ReadProductRegValue(int major, const std::string& valueName);
std::string ReadProductRegValue(const platform::RegistryStore& registry, int major, const std::string& valueName);

// The settings-file section of an export kind ("SY" -> "SYOUHIZEI"), empty for an unknown kind.
std::string ExportSettingsSection(const std::string& kind);

class TComDataExport {
public:
    // Reads the product's name and version and the settings section. Raises
    // nothing of its own: missing registry values leave the texts empty.
    TComDataExport(int functionId, const std::string& exportFile);
    // Writes the settings section back.
    virtual ~TComDataExport();
    TComDataExport(const TComDataExport&) = delete;
    TComDataExport& operator=(const TComDataExport&) = delete;

    // Marvoli.ini: DATA, KOMONSAKI, and EXPORTFILE only without a caller function identifier.
    void ReadSettings();
    void WriteSettings();
    std::string SettingsFile() const;

    // Copies the chosen company's values (of the ACCDEF1 record) into the
    // export: company name, fiscal year, tax settings, data kind. The period
    // cells (Stno, Edno, LastNo) are the caller's to set.
    void AssignCompany(const TACCINF& acc, const std::string& dataFolder);

    // Creates the document element REPORT and its SYSTEM node.
    void WriteSystemNode(TXmlSaveDoc& doc);
    // Appends BASIC to REPORT. KEIKASHOCHIKAZEISHISAN is written "1"; the data
    // writer replaces it once the calculation has set the transitional value.
    void WriteBasicNode(TXmlSaveDoc& doc);
    // Appends DATA; raises EDataExportError when the data cannot be exported.
    virtual void WriteDataNode(TXmlSaveDoc& doc) = 0;

    // Identity of the export.
    std::string IniFolder;
    std::string ProgramName;
    std::string ProgramVer;
    std::string RequiredVersion;
    std::string Title;                 // application title and window caption
    std::string TargetName;
    std::string ConnectedProgramVer;
    std::string Kind;
    std::string GyoumuPrefix;
    int CallerFunctionId = 0;
    int Version = 0;
    int FunctionId = 0;
    int SelectKind = 0;
    std::string DataVerMajor;
    std::string ExportFile;
    std::string DataKey;
    std::string Komonsaki;

    // Company and period, filled by the wizard.
    std::string DataFolder;
    int Nendo = 0;
    TDateTime Kishu = 0;
    TDateTime Kimatu = 0;
    int Sime = 99;
    int SyotokuSyurui = 0;
    int Stno = 0;
    int Edno = 0;
    int LastNo = 0;
    int TaxDefuh = 0;
    int TaxKanni = 0;
    int TaxJigyou = 0;
    int CalcMethod = 0;
    int DataType = 0;
    int CodeType = 0;
};
