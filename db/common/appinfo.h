#pragma once
// The application identity file AppInfo.ini beside the program: which
// product of the family runs, under which titles, keys, folders and files.
#include <string>

struct TAppInfoRec {
    std::string OEM;
    std::string Since;
    std::string OptionURL;
    int OptionBlind = 0;      // 1: the medical data kinds are not offered
    std::string RegKey;
    std::string VerTest;
    std::string CompanyName, CompanyZipCode, CompanyAddr, CompanyTel, CompanyFax, CompanyMail, CompanyUrl;
    std::string AppName;
    std::string AppTitle;
    std::string AppTitleCL;
    std::string ZaimuRegKey;
    std::string HomeDir;
    std::string ShareDir;
    std::string ServerDir;
    std::string ServerTempDir;
    std::string DataDefFile;
    std::string DataFile;
    std::string DataBackupFile;
    std::string DataInitFile;
    std::string DataIniFile;
    int DataListCnt = 0;
    std::string VIviraTitle;
    std::string VIviraDataDir;
    std::string VIviraWriteDirFmt;
    std::string TesvoraTitle;
    std::string TesvoraRegKey;
    std::string TesvoraHomeDir;
    std::string VarazareTitle;
    std::string VarazareRegKey;
    std::string VarazareDataDir;
    std::string VarazareBackupFile;
    std::string MenuDataCon, MenuDataCon01, MenuDataCon02, MenuDataCon03;
    std::string TesvoraServer;
    std::string PelmoraServer;
};

extern TAppInfoRec AppInfo;

// The built-in identity, used when the file has no OEM value.
TAppInfoRec DefaultAppInfo();

// Reads AppInfo.ini from the folder of exePath (the program's own file name):
// 1 read, 0 no file (info unchanged), -1 no OEM value (info set to the
// built-in defaults), -10 reading failed. Folder values written with "\" come
// back with "/".
int ReadAppInfo(const std::string& exePath, TAppInfoRec& info);

// Opens a page of the HTML manual under SystemDef.HelpFolder with the
// desktop's opener; returns the opener's result, 0 without opening anything
// for an empty page or a run mode that has no manual.
int OpenHtmlManual(const std::string& page);
// The full path OpenHtmlManual opens, or "" when it opens nothing.
std::string HtmlManualPath(const std::string& page);
