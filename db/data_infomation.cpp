// The data-set information and the data information file.
#include "db/data_infomation.h"

#include "db/acc_classes.h"
#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/common/file_ops.h"
#include "db/common/string_utils.h"
#include "db/common/utils.h"
#include "db/common/utils_files.h"
#include "db/common/versions.h"
#include "db/data_module.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "db/share_journal.h"
#include "platform/datetime.h"
#include "platform/dialogs.h"
#include "platform/durable_file.h"
#include "platform/inifile.h"

#include <algorithm>
#include <ctime>
#include <sys/stat.h>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <optional>
#include <vector>

namespace fs = std::filesystem;
using platform::IniFile;
using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::Transaction;

TDataListUpdateProc DataListUpdateProc;

namespace {

const char* const kDatasts = "DATASTS";
const char* const kDatainfo = "DATAINFO";
constexpr std::int64_t kIscDsqlError = 335544569;

const char* const kMsgInfoRec = "基本情報の取得に失敗しました。\r(iniファイル)";
const char* const kMsgLockInfo = "ロック情報の取得に失敗しました。";
const char* const kMsgUpdate = "データ情報の更新に失敗しました。";
const char* const kMsgKengen = "データ使用権限の問い合わせに失敗しました。";
const char* const kMsgPassword = "データのパスワード認証に失敗しました。";

// The computer and the time of a STATUS 7 mark, so that one that outlived
// its transfer can be taken over.
void WriteBusyHolder(const std::string& iniPath)
{
    IniFile ini(iniPath);
    ini.WriteString(kDatasts, "BUSY_PC", SystemDef.ComputerName);
    ini.WriteString(kDatasts, "BUSY_TIME", std::to_string(static_cast<long long>(std::time(nullptr))));
}

std::string DateText(const platform::fb::Field& f)
{
    return f.IsNull() ? std::string() : platform::FormatDateTime("yyyy/mm/dd", f.AsDateTime());
}

std::string VersionText(const TDataInfomationRec& rec)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", rec.VerMajor, rec.VerMinor1, rec.VerMinor2);
    return buf;
}

// A transaction started here unless active; only that one is committed.
class QuietCommitTransaction {
public:
    explicit QuietCommitTransaction(Transaction& t) : t_(t) {}
    ~QuietCommitTransaction() { CommitQuietly(); }
    QuietCommitTransaction(const QuietCommitTransaction&) = delete;
    QuietCommitTransaction& operator=(const QuietCommitTransaction&) = delete;
    void Begin()
    {
        if (!t_.InTransaction()) {
            t_.StartTransaction();
            owned_ = true;
        }
    }
    bool Owned() const { return owned_; }
    void Commit()
    {
        if (owned_ && t_.InTransaction()) t_.Commit();
        owned_ = false;
    }
    void CommitQuietly()
    {
        if (!owned_) return;
        owned_ = false;
        try {
            if (t_.InTransaction()) t_.Commit();
        } catch (...) {
            try {
                t_.Rollback();
            } catch (...) {
                t_.ReleaseHandle();
            }
        }
    }

private:
    Transaction& t_;
    bool owned_ = false;
};

// Disconnects the company database (no marks) when it goes out of scope.
class CompanyDisconnect {
public:
    explicit CompanyDisconnect(const std::string& folder) : folder_(folder) {}
    ~CompanyDisconnect()
    {
        try {
            DM->fnAccDatDisconnect(folder_, 0, 0);
        } catch (...) {
        }
    }
    CompanyDisconnect(const CompanyDisconnect&) = delete;
    CompanyDisconnect& operator=(const CompanyDisconnect&) = delete;

private:
    std::string folder_;
};

// Reports the exception being handled: a database failure through the shared
// handler, anything else with its details.
void ReportCurrent(const std::string& where, const std::string& message)
{
    try {
        throw;
    } catch (const FbError& e) {
        HandleFbAccessError(e, where, message, false);
    } catch (const std::exception& e) {
        ShowErrorDetail(message, e.what(), platform::MsgType::Error);
    } catch (...) {
        ShowErrorDetail(message, std::string(), platform::MsgType::Error);
    }
}

// Keeps the shared-copy keys of the folder's file in a record that is about
// to rewrite the whole file.
void KeepShareState(const std::string& folder, TDataInfomationRec& rec)
{
    const std::string path = TDataInfomation::IniFileName(folder);
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return;
    const IniFile ini(path);
    rec.ShareStatus = static_cast<std::uint8_t>(ini.ReadInteger(kDatasts, "SHARE_STATUS", 1));
    rec.ShareOpCode = static_cast<std::int32_t>(ini.ReadInteger(kDatasts, "SHARE_OPCODE", 0));
    rec.ShareOpName = ini.ReadString(kDatasts, "SHARE_OPERATOR", "");
}

}  // namespace

TDataInfomation::TDataInfomation()
{
    VersionList.Execute(false);
    InitDataInfoRec(InfoRec);
    InitMessage2Info(2, MessageInfo);
    CopyFileProc = [](const std::string& source, const std::string& target) { return CopyFileTo(source, target); };
}

// The database's name without its extension ("hxacc").
std::string TDataInfomation::DataFileStem()
{
    const auto dot = AccDataFile.rfind('.');
    return dot == std::string::npos ? AccDataFile : AccDataFile.substr(0, dot);
}

// Completes a transfer that was interrupted in folder (db/share_journal.h);
// a failure leaves the journal for the next access.
void TDataInfomation::RecoverFolder(const std::string& folder)
{
    try {
        share::RecoverShareFolder(folder);
    } catch (const std::exception&) {
    }
}

// One state of the [DATASTS] section (STATUS or SHARE_STATUS) with its
// holder: removed for the free state 1, the logged-on operator otherwise.
void TDataInfomation::WriteStateKeys(const std::string& iniPath, const char* statusKey, const char* codeKey,
                                     const char* nameKey, std::uint8_t status)
{
    IniFile ini(iniPath);
    ini.WriteInteger(kDatasts, statusKey, status);
    if (status == 1) {
        ini.DeleteKey(kDatasts, codeKey);
        ini.DeleteKey(kDatasts, nameKey);
    } else {
        ini.WriteInteger(kDatasts, codeKey, SystemDef.OpCode);
        ini.WriteString(kDatasts, nameKey, SystemDef.OpName);
    }
}

// STATUS with its holder; the computer and the time go with STATUS 7 only.
void TDataInfomation::WriteDataState(const std::string& iniPath, std::uint8_t status)
{
    WriteStateKeys(iniPath, "STATUS", "OPCODE", "OPERATOR", status);
    if (status == 7) {
        WriteBusyHolder(iniPath);
    } else {
        IniFile ini(iniPath);
        ini.DeleteKey(kDatasts, "BUSY_PC");
        ini.DeleteKey(kDatasts, "BUSY_TIME");
    }
}

std::string TDataInfomation::IniFileName(const std::string& folder)
{
    return folder + "/" + DataFileStem() + ".ini";
}

bool TDataInfomation::Inactive(const std::string& folder) const
{
    return folder.empty() || DataConnectMode == 1 || DataConnectMode == 2;
}

void TDataInfomation::InitDataInfoRec(TDataInfomationRec& rec) const { rec = TDataInfomationRec(); }

// ---- The company database's summary ---------------------------------------------------

int TDataInfomation::GetDataInfoRec(TDataInfomationRec& rec)
{
    InitDataInfoRec(rec);
    TDM& dm = *DM;
    const bool wasConnected = dm.IBDatabaseDAT.Connected();
    Query q(&dm.IBDatabaseDAT, &dm.IBTransactionDAT);
    {
        QuietCommitTransaction tr(dm.IBTransactionDAT);
        try {
            if (!wasConnected) dm.IBDatabaseDAT.Open();
            tr.Begin();
            dbhelp::ResetQuery(q);
            q.SQL.Add("SELECT ENTTEXT,DATATYPE,CODETYPE,SCODE1,SKANA,SHOUGOU,TANTOU,NENDO,KISHU,KIMATU,SITEN,BUMON,DATALOCK");
            q.SQL.Add("FROM ACCDEF1");
            q.SQL.Add("WHERE REC=1");
            q.ExecQuery();
            if (!q.Eof()) {
                rec.DataListName = q.FieldByName("ENTTEXT").AsString();
                rec.DataKbn = q.FieldByName("DATATYPE").AsInteger();
                rec.CodeKbn = q.FieldByName("CODETYPE").AsInteger();
                rec.Code = q.FieldByName("SCODE1").AsString();
                rec.Kana = q.FieldByName("SKANA").AsString();
                rec.Shougou = q.FieldByName("SHOUGOU").AsString();
                rec.Tanto = q.FieldByName("TANTOU").AsInteger();
                rec.Nendo = q.FieldByName("NENDO").AsInteger();
                rec.Kishu = DateText(q.FieldByName("KISHU"));
                rec.Kimatu = DateText(q.FieldByName("KIMATU"));
                rec.Siten = q.FieldByName("SITEN").AsInteger();
                rec.Bumon = q.FieldByName("BUMON").AsInteger();
                rec.UpdateLock = q.FieldByName("DATALOCK").AsInteger();
            }
            q.Close();
            rec.GassanKbn = static_cast<std::uint8_t>(GetAccReg("基本設定", "合算データ区分", "整数", "0").AsInteger());

            dbhelp::ResetQuery(q);
            q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
            q.SQL.Add("WHERE REC=1");
            q.SQL.Add("ORDER BY MAJOR,MINOR1,MINOR2");
            q.ExecQuery();
            if (!q.Eof()) {
                rec.VerMajor = q.FieldByName("MAJOR").AsInteger();
                rec.VerMinor1 = q.FieldByName("MINOR1").AsInteger();
                rec.VerMinor2 = q.FieldByName("MINOR2").AsInteger();
                GetVersionLabel(rec.VerMajor, rec.VerMinor1, rec.VerText);
            }
            q.Close();

            if (rec.Siten > 0) {
                dbhelp::ResetQuery(q);
                q.SQL.Add("SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST");
                q.SQL.Add("WHERE SCODE <> ''");
                q.ExecQuery();
                rec.SitenCnt = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
                q.Close();
            }
            if (rec.Bumon > 0) {
                dbhelp::ResetQuery(q);
                q.SQL.Add("SELECT COUNT(BCODE) AS RECCNT FROM BUMONMST");
                q.SQL.Add("WHERE BCODE <> ''");
                q.ExecQuery();
                rec.BumonCnt = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
                q.Close();
            }
            rec.Siwake = dm.GetYukouSiwakeCount("");
            rec.TotalSiwake = dm.GetSiwakeTotal("");
            try {
                rec.GassanKbn = static_cast<std::uint8_t>(GetAccReg("基本設定", "合算データ区分", "整数", "0").AsInteger());
            } catch (...) {
                rec.GassanKbn = 0;
            }
            rec.UseMyNumber = static_cast<std::int32_t>(GetAccReg("基本設定", "＃USE", "整数", "0").AsInteger());

            const std::string version = VersionText(rec);
            if (dm.fnCloudShareEnabled(0) && VersionNewer(version, "11.0.0")) {
                dbhelp::ResetQuery(q);
                q.SQL.Add("SELECT CLOUD_LINE");
                q.SQL.Add("FROM ACCDEF1");
                q.SQL.Add("WHERE REC=1");
                q.ExecQuery();
                rec.CloudShare = (!q.Eof() && q.FieldByName("CLOUD_LINE").AsInteger() > 0) ? 1 : 0;
                q.Close();
            }
            if (VersionAtLeast(version, "12.0.0")) {
                dbhelp::ResetQuery(q);
                q.SQL.Add("SELECT READ_ONLY");
                q.SQL.Add("FROM ACCDEF1");
                q.SQL.Add("WHERE REC=1");
                q.ExecQuery();
                rec.ReadOnly = q.Eof() ? 0 : q.FieldByName("READ_ONLY").AsInteger();
                q.Close();
            }
            tr.Commit();
            return 1;
        } catch (const FbError& e) {
            q.Close();
            tr.CommitQuietly();
            if (e.IBErrorCode() == kIscDsqlError) {
                if (!wasConnected && dm.IBDatabaseDAT.Connected()) dm.fnAccDatDisconnect("", 0, 0);
                throw;
            }
            HandleFbAccessError(e, "TDataInfomation.GetDataInfoRec", kMsgInfoRec, false);
        } catch (const std::exception& e) {
            q.Close();
            tr.CommitQuietly();
            ShowErrorDetail(kMsgInfoRec, e.what(), platform::MsgType::Error);
        }
    }
    if (!wasConnected && dm.IBDatabaseDAT.Connected()) dm.fnAccDatDisconnect("", 0, 0);
    return 0;
}

int TDataInfomation::ReadDataInfo(const std::string& folder, TDataInfomationRec& rec)
{
    InitDataInfoRec(rec);
    if (!DM->FExist(folder + "/" + AccDataFile, DataConnectMode)) return 0;
    CompanyDisconnect disconnect(folder);
    if (!DM->fnAccDatConnected(SystemDef.HostName, folder, 0)) return 0;
    return GetDataInfoRec(rec);
}

// ---- Reading the file or the data list ------------------------------------------------

int TDataInfomation::ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec)
{
    InitDataInfoRec(rec);
    if (folder.empty()) return 1;
    if (DataConnectMode == 1 || DataConnectMode == 2) return ReadFromDataList(host, folder, rec);

    RecoverFolder(folder);
    const std::string dbPath = folder + "/" + AccDataFile;
    const std::string iniPath = IniFileName(folder);
    std::error_code ec;
    const bool dbThere = fs::is_regular_file(dbPath, ec);
    const bool iniThere = fs::is_regular_file(iniPath, ec);
    if (!dbThere && !iniThere) return 0;
    if (!iniThere && GetUncPath(folder) == folder) {
        if (!DM->fnAccDatConnected(host, folder, 1)) {
            rec.Status = 0;
            return 1;
        }
        DM->fnAccDatDisconnect(folder, 1, 0);
    }

    const IniFile ini(iniPath);
    rec.Status = static_cast<std::uint8_t>(ini.ReadInteger(kDatasts, "STATUS", 1));
    rec.OpCode = static_cast<std::int32_t>(ini.ReadInteger(kDatasts, "OPCODE", 0));
    rec.OpName = ini.ReadString(kDatasts, "OPERATOR", "");
    rec.ShareStatus = static_cast<std::uint8_t>(ini.ReadInteger(kDatasts, "SHARE_STATUS", 1));
    rec.ShareOpCode = static_cast<std::int32_t>(ini.ReadInteger(kDatasts, "SHARE_OPCODE", 0));
    rec.ShareOpName = ini.ReadString(kDatasts, "SHARE_OPERATOR", "");
    rec.UpdateLock = static_cast<std::int32_t>(ini.ReadInteger(kDatasts, "UPDATE_LOCK", 0));
    rec.ReadOnly = static_cast<std::int32_t>(ini.ReadInteger(kDatasts, "READ_ONLY", 0));

    auto number = [&](const char* key) { return static_cast<std::int32_t>(ini.ReadInteger(kDatainfo, key, 0)); };
    rec.DataListName = ini.ReadString(kDatainfo, "DATALISTNAME", "");
    rec.Code = ini.ReadString(kDatainfo, "CODE", "");
    rec.DataKbn = number("DATAKBN");
    rec.CodeKbn = number("CODEKBN");
    rec.Shougou = ini.ReadString(kDatainfo, "SHOUGOU", "");
    rec.Kana = ini.ReadString(kDatainfo, "KANA", "");
    rec.Nendo = number("NENDO");
    rec.Kishu = ini.ReadString(kDatainfo, "KISHU", "");
    rec.Kimatu = ini.ReadString(kDatainfo, "KIMATU", "");
    rec.Tanto = number("TANTO");
    rec.Siten = number("SITEN");
    rec.SitenCnt = number("SITENCNT");
    rec.Bumon = number("BUMON");
    rec.BumonCnt = number("BUMONCNT");
    rec.Siwake = number("SIWAKE");
    rec.TotalSiwake = number("TOTALSIWAKE");
    std::vector<int> parts;
    {
        const std::string text = ini.ReadString(kDatainfo, "VERSION1", "");
        std::size_t start = 0;
        while (start <= text.size()) {
            const auto dot = text.find('.', start);
            const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!part.empty()) parts.push_back(dbhelp::IntOrZero(part));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
    }
    parts.resize(std::max<std::size_t>(parts.size(), 3), 0);
    rec.VerMajor = parts[0];
    rec.VerMinor1 = parts[1];
    rec.VerMinor2 = parts[2];
    rec.VerText = ini.ReadString(kDatainfo, "VERSION2", "");
    rec.GassanKbn = static_cast<std::uint8_t>(number("GASSANKBN"));
    rec.UseMyNumber = number("USEMYNUMBER");
    rec.CloudShare = static_cast<std::uint8_t>(number("CLOUD_SHARE"));
    if (rec.DataListName.empty()) rec.DataListName = rec.Shougou;
    return 1;
}

int TDataInfomation::ReadFromDataList(const std::string& host, const std::string& folder, TDataInfomationRec& rec)
{
    TDM& dm = *DM;
    const std::string upper = dbhelp::AsciiUpper(folder);
    const std::string table =
        (upper.find("/DATA/") != std::string::npos || upper.find("\\DATA\\") != std::string::npos) ? "DATALIST"
                                                                                                    : "DATALIST_EX";
    bool connectedHere = false;
    bool found = false;
    {
        Query q(&dm.IBDatabaseDEF, &dm.IBTransactionDEF);
        QuietCommitTransaction tr(dm.IBTransactionDEF);
        try {
            if (!dm.IBDatabaseDEF.Connected()) {
                dm.fnAccDefConnected(host, 0);
                connectedHere = dm.IBDatabaseDEF.Connected();
            }
            tr.Begin();
            q.SQL.Add("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,");
            q.SQL.Add("D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,D.UPDATE_LOCK,D.VER_TEXT");
            q.SQL.Add(",D.VER_MAJOR,D.VER_MINOR1,D.VER_MINOR2");
            q.SQL.Add(",D.CLOUD");
            q.SQL.Add(",D.READ_ONLY");
            q.SQL.Add("FROM " + table + " D");
            q.SQL.Add("LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)");
            // Folders compare as spelt, as the data lists store them.
            q.SQL.Add("WHERE (D.DATALOCK<>0)AND(D.PASNAME=:PASNAME)AND(D.GROUPID=:GROUPID)");
            q.ParamByName("PASNAME").SetString(folder);
            q.ParamByName("GROUPID").SetInteger(SystemDef.GroupId);
            for (q.ExecQuery(); !q.Eof(); q.Next()) {
                found = true;
                rec.Status = 3;
                rec.OpCode = q.FieldByName("OPCODE").AsInteger() + SystemDef.GroupId * 10000;
                rec.OpName = q.FieldByName("OPNAME").AsString();
                rec.DataListName = q.FieldByName("ENTTEXT").AsString();
                rec.Code = q.FieldByName("DATACODE").AsString();
                rec.DataKbn = q.FieldByName("DATATYPE").AsInteger();
                rec.CodeKbn = q.FieldByName("CODETYPE").AsInteger();
                rec.Shougou = q.FieldByName("SHOUGOU").AsString();
                rec.Nendo = q.FieldByName("NENDO").AsInteger();
                rec.Kishu = DateText(q.FieldByName("KISHU"));
                rec.Kimatu = DateText(q.FieldByName("KIMATU"));
                rec.Tanto = q.FieldByName("TANTOU").AsInteger();
                rec.UpdateLock = q.FieldByName("UPDATE_LOCK").AsInteger();
                rec.VerMajor = q.FieldByName("VER_MAJOR").AsInteger();
                rec.VerMinor1 = q.FieldByName("VER_MINOR1").AsInteger();
                rec.VerMinor2 = q.FieldByName("VER_MINOR2").AsInteger();
                rec.VerText = q.FieldByName("VER_TEXT").AsString();
                rec.CloudShare = static_cast<std::uint8_t>(q.FieldByName("CLOUD").AsInteger());
                rec.ReadOnly = q.FieldByName("READ_ONLY").AsInteger();
            }
            q.Close();
            tr.Commit();
        } catch (const FbError& e) {
            q.Close();
            tr.CommitQuietly();
            HandleFbAccessError(e, "TDataInfomation.ReadIniFile", kMsgLockInfo, false);
        } catch (...) {
            q.Close();
            tr.CommitQuietly();
        }
    }
    auto closeControl = [&] {
        if (connectedHere && dm.IBDatabaseDEF.Connected()) {
            try {
                dm.IBDatabaseDEF.Close();
            } catch (...) {
                dm.IBDatabaseDEF.ForceClose();
            }
        }
    };
    if (found) {
        closeControl();
        return 0;
    }
    InitDataInfoRec(rec);
    int result = 1;
    if (!dm.fnAccDatConnected(host, folder, 0)) {
        rec.Status = 0;
    } else {
        {
            CompanyDisconnect disconnect(folder);
            GetDataInfoRec(rec);
        }
        rec.Status = dm.AccDatInConnection(1, host, 1, folder) ? 2 : 1;
    }
    closeControl();
    return result;
}

int TDataInfomation::ReadDataIni(const std::string& folder, TDataInfomationRec& rec)
{
    return ReadIniFile(SystemDef.HostName, folder, rec);
}

// ---- Writing the file -------------------------------------------------------------------

void TDataInfomation::SetDataStatus(const std::string& folder, std::uint8_t status)
{
    if (!Inactive(folder)) WriteDataState(IniFileName(folder), status);
}

void TDataInfomation::SetShareStatus(const std::string& folder, std::uint8_t status)
{
    if (!Inactive(folder)) WriteStateKeys(IniFileName(folder), "SHARE_STATUS", "SHARE_OPCODE", "SHARE_OPERATOR", status);
}

void TDataInfomation::WriteIniFile(const std::string& folder, const std::string& section, const TDataInfomationRec& rec)
{
    if (Inactive(folder)) return;
    InfoRec = rec;
    const TDataInfomationRec& r = InfoRec;
    IniFile ini(IniFileName(folder));
    if (section.empty() || section == kDatasts) {
        ini.EraseSection(kDatasts);
        ini.WriteInteger(kDatasts, "STATUS", r.Status);
        if (r.OpCode != 0) {
            ini.WriteInteger(kDatasts, "OPCODE", r.OpCode);
            ini.WriteString(kDatasts, "OPERATOR", r.OpName);
        }
        ini.WriteInteger(kDatasts, "SHARE_STATUS", r.ShareStatus);
        if (r.ShareOpCode != 0) {
            ini.WriteInteger(kDatasts, "SHARE_OPCODE", r.ShareOpCode);
            ini.WriteString(kDatasts, "SHARE_OPERATOR", r.ShareOpName);
        }
        ini.WriteInteger(kDatasts, "UPDATE_LOCK", r.UpdateLock);
        ini.WriteInteger(kDatasts, "READ_ONLY", r.ReadOnly);
    }
    if (section.empty() || section == kDatainfo) {
        ini.EraseSection(kDatainfo);
        ini.WriteString(kDatainfo, "DATALISTNAME", r.DataListName);
        ini.WriteString(kDatainfo, "CODE", r.Code);
        ini.WriteInteger(kDatainfo, "DATAKBN", r.DataKbn);
        ini.WriteInteger(kDatainfo, "CODEKBN", r.CodeKbn);
        ini.WriteString(kDatainfo, "SHOUGOU", r.Shougou);
        ini.WriteString(kDatainfo, "KANA", r.Kana);
        ini.WriteInteger(kDatainfo, "NENDO", r.Nendo);
        ini.WriteString(kDatainfo, "KISHU", r.Kishu);
        ini.WriteString(kDatainfo, "KIMATU", r.Kimatu);
        ini.WriteInteger(kDatainfo, "TANTO", r.Tanto);
        ini.WriteInteger(kDatainfo, "SITEN", r.Siten);
        ini.WriteInteger(kDatainfo, "SITENCNT", r.SitenCnt);
        ini.WriteInteger(kDatainfo, "BUMON", r.Bumon);
        ini.WriteInteger(kDatainfo, "BUMONCNT", r.BumonCnt);
        ini.WriteInteger(kDatainfo, "SIWAKE", r.Siwake);
        ini.WriteInteger(kDatainfo, "TOTALSIWAKE", r.TotalSiwake);
        ini.WriteString(kDatainfo, "VERSION1", VersionText(r));
        ini.WriteString(kDatainfo, "VERSION2", r.VerText);
        ini.WriteInteger(kDatainfo, "GASSANKBN", r.GassanKbn);
        ini.WriteInteger(kDatainfo, "USEMYNUMBER", r.UseMyNumber);
        ini.WriteInteger(kDatainfo, "CLOUD_SHARE", r.CloudShare);
    }
}

void TDataInfomation::WriteIniValue(const std::string& folder, const std::string& section, const std::string& key,
                                    const TVariant& value, bool remove)
{
    if (Inactive(folder)) return;
    WriteIniVariant(IniFileName(folder), section, key, remove, TIniValue(value.AsString()));
}

void TDataInfomation::RefreshIniFile(const std::string& folder, const std::string& section)
{
    if (Inactive(folder)) return;
    if (!section.empty()) {
        InitDataInfoRec(InfoRec);
        if (section == kDatainfo) {
            CompanyDisconnect disconnect(folder);
            // A database that cannot be opened leaves the file's summary as it is.
            if (!DM->fnAccDatConnected(SystemDef.HostName, folder, 0)) return;
            GetDataInfoRec(InfoRec);
        }
        const TDataInfomationRec rec = InfoRec;
        WriteIniFile(folder, section, rec);
        return;
    }
    if (GetUncPath(folder) != folder) return;
    if (DM->fnAccDatConnected(SystemDef.HostName, folder, 1)) DM->fnAccDatDisconnect(folder, 1, 0);
}

void TDataInfomation::UpdateDataInfomation(const std::string& host, const std::string& folder, TDataInfomationRec& rec)
{
    TDM& dm = *DM;
    CompanyDisconnect disconnect(folder);
    if (!dm.fnAccDatConnected(host, folder, 0)) return;
    Query q(&dm.IBDatabaseDAT, &dm.IBTransactionDAT);
    QuietCommitTransaction tr(dm.IBTransactionDAT);
    try {
        tr.Begin();
        if (TrimFullWidth(rec.DataListName).empty()) {
            dbhelp::ResetQuery(q);
            q.SQL.Add("SELECT ENTTEXT FROM ACCDEF1");
            q.SQL.Add("WHERE REC=1");
            q.ExecQuery();
            rec.DataListName = q.Eof() ? std::string() : q.FieldByName("ENTTEXT").AsString();
            q.Close();
        }
        rec.DataListName = TrimFullWidth(FitLeft(rec.DataListName, 40));
        dbhelp::ResetQuery(q);
        q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
        q.SQL.Add("WHERE REC=1");
        q.ExecQuery();
        if (!q.Eof()) {
            rec.VerMajor = q.FieldByName("MAJOR").AsInteger();
            rec.VerMinor1 = q.FieldByName("MINOR1").AsInteger();
            rec.VerMinor2 = q.FieldByName("MINOR2").AsInteger();
        }
        q.Close();
        dbhelp::ResetQuery(q);
        q.SQL.Add("UPDATE ACCDEF1 SET ENTTEXT=:ENTTEXT,DATALOCK=:DATALOCK");
        const bool withReadOnly = VersionAtLeast(VersionText(rec), "12.0.0");
        if (withReadOnly) q.SQL.Add(",READ_ONLY=:READ_ONLY");
        q.SQL.Add("WHERE REC=1");
        q.ParamByName("ENTTEXT").SetString(rec.DataListName);
        q.ParamByName("DATALOCK").SetInteger(rec.UpdateLock);
        if (withReadOnly) q.ParamByName("READ_ONLY").SetInteger(rec.ReadOnly);
        q.ExecQuery();
        q.Close();
        tr.Commit();
    } catch (const FbError& e) {
        q.Close();
        tr.CommitQuietly();
        HandleFbAccessError(e, "TDM.UpdateDataInfomation", kMsgUpdate, false);
    } catch (const std::exception& e) {
        q.Close();
        tr.CommitQuietly();
        ShowErrorDetail(kMsgUpdate, e.what(), platform::MsgType::Error);
    }
}

bool TDataInfomation::ChangeShareStatus(const std::string& folder, std::uint8_t status)
{
    ReadDataIni(folder, InfoRec);
    if ((status == 2 || status == 1) && InfoRec.ShareStatus != status) {
        SetShareStatus(folder, status);
        return true;
    }
    return false;
}

// ---- Rights and the data password -------------------------------------------------------

bool TDataInfomation::IsDataSiyouKengen(const std::string& folder)
{
    if (folder.empty()) return false;
    TDM& dm = *DM;
    if (!dm.FExist(folder + "/" + AccDataFile, DataConnectMode) || dm.fnNoSisetuLimit()) return true;
    bool result = false;
    bool wasActive = false;
    CompanyDisconnect disconnect(folder);
    TSitenList branches;
    {
        QuietCommitTransaction tr(dm.IBTransactionDAT);
        try {
            if (!dm.fnAccDatConnected(SystemDef.HostName, folder, 0)) return false;
            wasActive = dm.IBTransactionDAT.InTransaction();
            tr.Begin();
            result = dm.fnGetExistsOpeDefSisetu();
            if (result) {
                dm.fnGetAccInfo();
                branches.SetTransaction(&dm.IBTransactionDAT);
                branches.Kinds = 4;
                branches.Execute(-1);
                const int all = branches.Count;
                branches.Execute(SystemDef.OpCode);
                result = all == branches.Count;
            }
            tr.Commit();
        } catch (...) {
            if (!wasActive) ReportCurrent("TDataInfomation.IsDataSiyouKengen", kMsgKengen);
            tr.CommitQuietly();
            return false;
        }
    }
    if (!result) {
        InitMessage2Info(2, MessageInfo);
        MessageInfo.Lines[0].Text = "このデータを扱う権限がありません、他のデータを選択して下さい。";
        MessageInfo.Lines[1].Text =
            "権限を付与するには管理者でログインし、「オペレータ登録」より[選択中のデータを処理します]にチェックを入れて下さい。";
        ShowMessageBox2(MessageInfo);
    }
    return result;
}

bool TDataInfomation::IsDataPasswordAuth(const std::string& folder)
{
    if (folder.empty()) return false;
    TDM& dm = *DM;
    if (!dm.FExist(folder + "/" + AccDataFile, DataConnectMode)) return true;
    bool result = false;
    bool wasActive = false;
    CompanyDisconnect disconnect(folder);
    {
        QuietCommitTransaction tr(dm.IBTransactionDAT);
        try {
            if (!dm.fnAccDatConnected(SystemDef.HostName, folder, 0)) return false;
            wasActive = dm.IBTransactionDAT.InTransaction();
            tr.Begin();
            if (!dm.fnGetAccInfo()) return false;
            result = dm.fnDataPasswordCheck();
            tr.Commit();
        } catch (...) {
            if (!wasActive) ReportCurrent("TDataInfomation.IsDataPasswordAuth", kMsgPassword);
            tr.CommitQuietly();
            return false;
        }
    }
    if (!result) {
        InitMessage2Info(2, MessageInfo);
        MessageInfo.Lines[0].Text = "このデータに設定されている「パスワード」と一致しませんでした。";
        MessageInfo.Lines[1].Text = "他のデータを選択して下さい。";
        ShowMessageBox2(MessageInfo);
    }
    return result;
}

void TDataInfomation::GetVersionLabel(int major, int minor, std::string& text) const
{
    if (major == 0 && minor > 0) {
        text = "評価版";
        return;
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", major, minor);
    text = buf;
    for (int i = 0; i < VersionList.Count; ++i) {
        if (VersionList.GetVersionText(i) == text) {
            text = VersionList.GetVersionName(i);
            return;
        }
    }
}

// ---- The marks of the data module's connect and disconnect ------------------------------

void WriteDataSetInUseMark(const std::string& /*host*/, const std::string& folder)
{
    TDataInfomation info;
    TDataInfomationRec rec;
    info.InitDataInfoRec(rec);
    info.GetDataInfoRec(rec);
    rec.Status = 2;
    rec.OpCode = SystemDef.OpCode;
    rec.OpName = SystemDef.OpName;
    if (ConnectMode == 0) {
        KeepShareState(folder, rec);
        info.WriteIniFile(folder, "", rec);
    }
}

void WriteDataSetReleaseMark(const std::string& folder, std::uint8_t releaseFlag, std::uint8_t listUpdate)
{
    const bool updateRow = listUpdate == 1 && RunMode != 1;
    if (releaseFlag != 1 && !updateRow) return;
    try {
        TDataInfomation info;
        TDataInfomationRec rec;
        info.InitDataInfoRec(rec);
        info.GetDataInfoRec(rec);
        rec.Status = 1;
        if (releaseFlag == 1 && ConnectMode == 0) {
            KeepShareState(folder, rec);
            info.WriteIniFile(folder, "", rec);
        }
        if (updateRow && DataListUpdateProc) DataListUpdateProc(folder, rec);
    } catch (...) {
        // The disconnect goes on: the connection is closed whatever the marks did.
        ReportCurrent("TDM.fnAccDatDisconnect", kMsgUpdate);
    }
}
