/*
 * Loads the product identity from AppInfo.ini into a caller's record, or fills that record with
 * built-in values, and works out which HTML manual page to open. ReadAppInfo hands its result back
 * through its parameter, so the AppInfo global changes when a caller passes it in or assigns to
 * it. The manual functions do not use that record: HtmlManualPath combines EditionKind, RunMode
 * and SystemDef.HelpFolder, which must be set beforehand. OpenHtmlManual then gives the finished
 * path to the desktop's opener.
 */
#include "db/common/appinfo.h"

#include "db/common/accrecord.h"
#include "platform/folders.h"
#include "platform/inifile.h"
#include "platform/shell.h"

#include <sys/stat.h>

TAppInfoRec AppInfo;

// OptionURL and OptionBlind are not assigned here, so they keep the record's own initial values,
// an empty string and 0.
TAppInfoRec DefaultAppInfo()
{
    TAppInfoRec r;
    r.OEM = "-";
    r.Since = "2009-2019";
    r.RegKey = "\\SOFTWARE\\BRENTIX";
    r.VerTest = "";
    r.CompanyName = "ブレンティクス株式会社";
    r.CompanyZipCode = "000-0000";
    r.CompanyAddr = "";
    r.CompanyTel = "";
    r.CompanyFax = "";
    r.CompanyMail = "";
    r.CompanyUrl = "https://www.brentix.example/";
    r.AppName = "hxzaimu";
    r.AppTitle = "ハルベクス財務";
    r.AppTitleCL = "ハルベクス財務 クライアント";
    r.ZaimuRegKey = "RIDERARIDIR";
    r.HomeDir = "brentix/rideraridir";
    r.ShareDir = "rideraridir";
    r.ServerDir = "/rideraridir/data";
    r.ServerTempDir = "/rideraridir/temp";
    r.DataDefFile = "hxaccdef.fdb";
    r.DataFile = "hxacc.fdb";
    r.DataBackupFile = "hxacc.fbk";
    // This is a printf pattern and not a finished file name: the number 3 would give "acc3.gbk".
    r.DataInitFile = "acc%d.gbk";
    r.DataIniFile = "hxacc.ini";
    r.DataListCnt = 120;
    r.VIviraTitle = "電子帳簿";
    r.VIviraDataDir = "hxzview";
    // Also a pattern, with the number zero-filled to two digits: 5 would give "hxz05cd".
    r.VIviraWriteDirFmt = "hxz%.2dcd";
    r.TesvoraTitle = "経営テスボラ";
    r.TesvoraRegKey = "TESVORA";
    r.TesvoraHomeDir = "brentix/rideraridir";
    r.VarazareTitle = "ハルベクス現金出納帳";
    r.VarazareRegKey = "VARAZARE";
    r.VarazareDataDir = "cb_data";
    r.VarazareBackupFile = "hxcashbook.fbk";
    r.MenuDataCon = "データ通信";
    r.MenuDataCon01 = "データ送信";
    r.MenuDataCon02 = "データ受信";
    r.MenuDataCon03 = "通信設定";
    r.TesvoraServer = "";
    r.PelmoraServer = "";
    return r;
}

int ReadAppInfo(const std::string& exePath, TAppInfoRec& info)
{
    const std::string path = platform::IncludeTrailingPathDelimiter(platform::ExtractFileDir(exePath)) + "AppInfo.ini";
    struct stat st{};
    // Checking first keeps "no file" (0) apart from "reading failed" (-10). Whatever makes stat
    // fail counts as no file, and info is left as the caller had it.
    if (::stat(path.c_str(), &st) != 0) return 0;
    try {
        const platform::IniFile ini(path);
        const std::string oem = ini.ReadString("Application", "OEM", "");
        // A missing OEM key and an empty one look the same here because the fallback is "". Either
        // way the built-in record replaces info as a whole, and the file's other values are
        // ignored.
        if (oem.empty()) {
            info = DefaultAppInfo();
            return -1;
        }
        // A missing key yields "", not the value from DefaultAppInfo; the two sources are not
        // merged key by key.
        auto rd = [&ini](const char* section, const char* key) { return ini.ReadString(section, key, ""); };
        auto folder = [&rd](const char* section, const char* key) { return platform::NativeSeparators(rd(section, key)); };
        // Values are collected in a local record and moved to info at the end, so an exception
        // halfway returns -10 without leaving info partly filled.
        TAppInfoRec r;
        r.OEM = oem;
        r.Since = rd("Application", "Since");
        r.OptionURL = rd("Application", "OptionURL");
        r.OptionBlind = static_cast<int>(ini.ReadInteger("Application", "OptionBlind", 0));
        r.RegKey = rd("Application", "RegKey");
        r.VerTest = rd("Application", "VerTest");
        r.CompanyName = rd("Company", "Name");
        r.CompanyZipCode = rd("Company", "ZipCode");
        r.CompanyAddr = rd("Company", "Addr");
        r.CompanyTel = rd("Company", "TEL");
        r.CompanyFax = rd("Company", "FAX");
        r.CompanyMail = rd("Company", "Mail");
        r.CompanyUrl = rd("Company", "URL");
        r.AppName = rd("Zaimu", "AppName");
        r.AppTitle = rd("Zaimu", "AppTitle");
        r.AppTitleCL = rd("Zaimu", "AppTitle_CL");
        r.ZaimuRegKey = rd("Zaimu", "RegKey");
        r.HomeDir = folder("Zaimu", "HomeDir");
        r.ShareDir = folder("Zaimu", "ShareDir");
        r.ServerDir = folder("Zaimu", "ServerDir");
        r.ServerTempDir = folder("Zaimu", "ServerTempDir");
        r.DataDefFile = rd("Zaimu", "DataDefFile");
        r.DataFile = rd("Zaimu", "DataFile");
        r.DataBackupFile = rd("Zaimu", "DataBackupFile");
        r.DataInitFile = rd("Zaimu", "DataInitFile");
        r.DataIniFile = rd("Zaimu", "DataIniFile");
        // The fallback matches the count in DefaultAppInfo; without it a missing key would not
        // give 120.
        r.DataListCnt = static_cast<int>(ini.ReadInteger("Zaimu", "DataListCnt", 120));
        r.VIviraTitle = rd("VIvira", "AppTitle");
        r.VIviraDataDir = rd("VIvira", "DataDir");
        r.VIviraWriteDirFmt = rd("VIvira", "WriteDirFmt");
        r.TesvoraTitle = rd("Tesvora", "AppTitle");
        r.TesvoraRegKey = rd("Tesvora", "RegKey");
        r.TesvoraHomeDir = folder("Tesvora", "HomeDir");
        r.VarazareTitle = rd("Varazare", "AppTitle");
        r.VarazareRegKey = rd("Varazare", "RegKey");
        r.VarazareDataDir = rd("Varazare", "DataDir");
        r.VarazareBackupFile = rd("Varazare", "DataBackupFile");
        r.MenuDataCon = rd("Menu", "DataCon");
        r.MenuDataCon01 = rd("Menu", "DataCon01");
        r.MenuDataCon02 = rd("Menu", "DataCon02");
        r.MenuDataCon03 = rd("Menu", "DataCon03");
        r.TesvoraServer = rd("Application", "WebTesvoraServer");
        r.PelmoraServer = rd("Application", "PelmoraServer");
        info = std::move(r);
        return 1;
    } catch (...) {
        return -10;
    }
}

std::string HtmlManualPath(const std::string& page)
{
    if (page.empty()) return std::string();
    // These four start pages lie directly in a manual's folder, while other pages lie in its
    // ".files" subfolder. The test does not depend on RunMode.
    const bool mainPage = page == "olm.html" || page == "ecbolm.html" || page == "tvbolm.html" || page == "csbolm.html";
    std::string sub;
    if (EditionKind == 1 || EditionKind == 2) {
        switch (RunMode) {
        case 0: sub = mainPage ? "/zaimu/" : "/zaimu/olm.files/"; break;
        case 1: sub = mainPage ? "/" : "/ecbolm.files/"; break;
        case 2: sub = mainPage ? "/tesvora/" : "/tesvora/tvbolm.files/"; break;
        case 3: sub = mainPage ? "/" : "/csbolm.files/"; break;
        default: return std::string();
        }
    } else {
        switch (RunMode) {
        // Outside editions 1 and 2, run modes 0 to 2 share one manual, so they lead to the same
        // folder.
        case 0: case 1: case 2: sub = mainPage ? "/" : "/olm.files/"; break;
        case 3: sub = mainPage ? "/" : "/csbolm.files/"; break;
        default: return std::string();
        }
    }
    // Each sub begins with "/", so a trailing delimiter is removed first. With HelpFolder
    // "/opt/help/", edition 1, mode 0 and page "a.html" the result is
    // "/opt/help/zaimu/olm.files/a.html".
    return platform::ExcludeTrailingPathDelimiter(SystemDef.HelpFolder) + sub + page;
}

int OpenHtmlManual(const std::string& page)
{
    const std::string path = HtmlManualPath(page);
    if (path.empty()) return 0;
    return platform::ShellOpener().Open(path);
}
