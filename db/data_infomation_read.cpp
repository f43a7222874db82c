// The data-set information read: the summary of the company database, and
// the state and summary of a data set from its information file or, in the
// server modes, from the data lists of the control database.
#include "db/data_infomation.h"

#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/common/utils_files.h"
#include "db/common/versions.h"
#include "db/data_infomation_detail.h"
#include "db/data_module.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "platform/datetime.h"
#include "platform/inifile.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

namespace fs = std::filesystem;
using platform::IniFile;
using platform::fb::FbError;
using platform::fb::Query;

namespace {

using namespace datainfo;

// GetDataInfoRec compares IBErrorCode() with this number: a match is thrown on to the caller,
// while other database errors are reported there and end in the result 0.
constexpr std::int64_t kIscDsqlError = 335544569;

const char* const kMsgInfoRec = "基本情報の取得に失敗しました。\r(iniファイル)";

const char* const kMsgLockInfo = "ロック情報の取得に失敗しました。";


// "" for no date: NULL, or the zero date 1899/12/30 that a row written with
// an empty period holds (as TDataListRec keeps it, 0).
std::string DateText(const platform::fb::Field& f)
{
    if (f.IsNull()) return std::string();
    // The floor drops the time of day, so 0 and 0.5 both give "", while 45383 gives "2024/04/01".
    const TDateTime d = f.AsDateTime();
    return std::floor(d) == 0 ? std::string() : platform::FormatDateTime("yyyy/mm/dd", d);
}

}  // namespace

// ---- The company database's summary ---------------------------------------------------

int TDataInfomation::GetDataInfoRec(TDataInfomationRec& rec)
{
    // Reads in several small queries that share one transaction. A query that returns no row
    // leaves its fields as they are set here, and the result is still 1.
    InitDataInfoRec(rec);
    TDM& dm = *DM;
    // Remembered before anything is opened: the failure paths disconnect only a connection that
    // this call made, never one the caller was already using.
    const bool wasConnected = dm.IBDatabaseDAT.Connected();
    Query q(&dm.IBDatabaseDAT, &dm.IBTransactionDAT);
    {
        // The inner block ends the transaction before the disconnect below it. With a transaction
        // already active, Begin takes no ownership, and the commits here leave that transaction to
        // the caller.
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
                // The label depends on the first two numbers only; the third is kept in the record
                // but not passed on.
                GetVersionLabel(rec.VerMajor, rec.VerMinor1, rec.VerText);
            }
            q.Close();

            // Counted only when the flag is set; otherwise SitenCnt keeps its initial value. The
            // comparison with '' also leaves out rows whose SCODE is NULL, since SQL treats that
            // comparison as not true.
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
            // The total is the return value, and the valid count comes back through the argument.
            // The corrected count is needed for the call only.
            int valid = 0, corrected = 0;
            rec.TotalSiwake = dm.GetSiwakeCount("", valid, corrected);
            rec.Siwake = valid;
            try {
                rec.GassanKbn = static_cast<std::uint8_t>(GetAccReg("基本設定", "合算データ区分", "整数", "0").AsInteger());
            } catch (...) {
                rec.GassanKbn = 0;
            }
            rec.UseMyNumber = static_cast<std::int32_t>(GetAccReg("基本設定", "＃USE", "整数", "0").AsInteger());

            // The remaining columns depend on the data version, so each has its own query behind a
            // version check. Asking for them in the first SELECT would make the whole read fail
            // with a dynamic SQL error on a database that lacks them. The check needs the
            // ACCVERSION numbers read above; 12, 0 and 3 become "12.0.3".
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
            // Unlike the guard's destructor, this commit lets an error out. The guard still owns
            // the transaction then, so CommitQuietly in the handler tries once more and rolls back
            // if that fails too.
            tr.Commit();
            return 1;
        } catch (const FbError& e) {
            // The query is closed before its transaction ends. CommitQuietly throws nothing, so
            // the error handled below is still the one that stopped the read.
            q.Close();
            tr.CommitQuietly();
            if (e.IBErrorCode() == kIscDsqlError) {
                // The rethrow skips the disconnect at the end of the method, so a connection
                // opened here has to be closed first.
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

// Unlike GetDataInfoRec, which works on whatever company database is connected, this picks the
// database by folder. A dynamic SQL error passes through to the caller after the disconnect.
int TDataInfomation::ReadDataInfo(const std::string& folder, TDataInfomationRec& rec)
{
    // The early returns below never reach GetDataInfoRec and its own reset, so the record is
    // cleared here to keep old values from surviving a failure.
    InitDataInfoRec(rec);
    if (!DM->FExist(folder + "/" + AccDataFile, DataConnectMode)) return 0;
    // Set up before the connect, so the disconnect runs on every way out: a refused connect, a
    // finished read or an exception.
    CompanyDisconnect disconnect(folder);
    if (!DM->fnAccDatConnected(SystemDef.HostName, folder, 0)) return 0;
    return GetDataInfoRec(rec);
}

// ---- Reading the file or the data list ------------------------------------------------

int TDataInfomation::ReadIniFile(const std::string& host, const std::string& folder, TDataInfomationRec& rec)
{
    // The result and rec.Status answer different questions. An empty folder gives 1 with the
    // initial record, and a database that cannot be opened also gives 1, with Status 0. Callers
    // have to look at Status as well.
    InitDataInfoRec(rec);
    if (folder.empty()) return 1;
    if (DataConnectMode == 1 || DataConnectMode == 2) return ReadFromDataList(host, folder, rec);

    // Must come before the existence checks: an interrupted transfer can leave files under
    // temporary names, and the database or information file might otherwise look missing.
    RecoverFolder(folder);
    const std::string dbPath = folder + "/" + AccDataFile;
    const std::string iniPath = IniFileName(folder);
    // With an error code, a folder that cannot be reached counts as having no files instead of
    // throwing.
    std::error_code ec;
    const bool dbThere = fs::is_regular_file(dbPath, ec);
    const bool iniThere = fs::is_regular_file(iniPath, ec);
    if (!dbThere && !iniThere) return 0;
    // A database without its information file gets one through the marks: connecting with the
    // in-use flag and disconnecting with the release flag write it, and the code below then reads
    // it. Where GetUncPath returns a different path, this step is skipped.
    if (!iniThere && GetUncPath(folder) == folder) {
        // Declared before the connect and alive until after the disconnect, because the release
        // mark can take over the summary only while this object exists.
        ReuseMarkSummary once(folder);
        if (!DM->fnAccDatConnected(host, folder, 1)) {
            rec.Status = 0;
            return 1;
        }
        DM->fnAccDatDisconnect(folder, 1, 0);
    }

    const IniFile ini(iniPath);
    // A missing key takes the default given here, so without STATUS or SHARE_STATUS both states
    // read as 1, with no holder.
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
        // Splits at the dots: "12.0.3" gives 12, 0 and 3. The condition allows start to equal the
        // length, so an empty text or one ending in a dot makes one last pass with an empty part,
        // which is not stored, and then stops.
        while (start <= text.size()) {
            const auto dot = text.find('.', start);
            const std::string part = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            if (!part.empty()) parts.push_back(dbhelp::IntOrZero(part));
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
    }
    // Guarantees the three elements indexed below: "12" becomes 12, 0, 0 and an empty text 0, 0,
    // 0. Parts after the third are ignored.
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

// Looks first for a row of the data list that is locked by an operator; that row alone fills the
// record and the result is 0. Otherwise the company database itself is read and the result is 1.
// Here 0 therefore means "held", not "nothing there" as in the file mode.
int TDataInfomation::ReadFromDataList(const std::string& host, const std::string& folder, TDataInfomationRec& rec)
{
    TDM& dm = *DM;
    // Upper case makes the folder test below independent of ASCII case. The name must be followed
    // by a separator: "/srv/data/abc" selects DATALIST, but "/srv/data" selects DATALIST_EX.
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
                // Set from the actual connection state, so that closeControl closes the control
                // database only if this call really opened it.
                connectedHere = dm.IBDatabaseDEF.Connected();
            }
            tr.Begin();
            q.SQL.Add("SELECT D.DATALOCK,O.OPCODE,O.OPNAME,");
            q.SQL.Add("D.ENTTEXT,D.DATACODE,D.DATATYPE,D.CODETYPE,D.SHOUGOU,D.NENDO,D.KISHU,D.KIMATU,D.TANTOU,D.UPDATE_LOCK,D.VER_TEXT");
            q.SQL.Add(",D.VER_MAJOR,D.VER_MINOR1,D.VER_MINOR2");
            q.SQL.Add(",D.CLOUD");
            q.SQL.Add(",D.READ_ONLY");
            q.SQL.Add("FROM " + table + " D");
            // The outer join keeps a locked row even when no operator matches its DATALOCK, so the
            // data set still counts as held.
            q.SQL.Add("LEFT JOIN OPERATOR O ON(D.GROUPID=O.GROUPID AND D.DATALOCK=O.OPCODE)");
            // Folders compare as spelt, as the data lists store them.
            q.SQL.Add("WHERE (D.DATALOCK<>0)AND(D.PASNAME=:PASNAME)AND(D.GROUPID=:GROUPID)");
            q.ParamByName("PASNAME").SetString(folder);
            q.ParamByName("GROUPID").SetInteger(SystemDef.GroupId);
            for (q.ExecQuery(); !q.Eof(); q.Next()) {
                found = true;
                // The WHERE clause lets only locked rows through, so a row by itself means the
                // data set is held. Should several match, the last one read fills the record.
                // Fields the list does not supply, such as Kana, Siten and Siwake, keep their
                // initial values.
                rec.Status = 3;
                // Puts the group in front of the operator's number: operator 15 of group 2 becomes
                // 20015.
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
            // Errors of other kinds are dropped without a message; whether a row had been reached
            // then decides how the method goes on.
            q.Close();
            tr.CommitQuietly();
        }
    }
    // Called on both returns, after the block above has finished its query and transaction. If the
    // normal close fails, the connection is forced shut.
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
    // Connects without the in-use flag, so looking at the data set does not mark it as taken. A
    // failed connect is reported through Status 0, with the result still 1.
    if (!dm.fnAccDatConnected(host, folder, 0)) {
        rec.Status = 0;
    } else {
        {
            // The block disconnects before AccDatInConnection is asked, so this call's own
            // connection is gone by then. GetDataInfoRec finds the database connected and leaves
            // closing it to the guard.
            CompanyDisconnect disconnect(folder);
            GetDataInfoRec(rec);
        }
        // Has to follow GetDataInfoRec, which resets the record and would wipe a Status set
        // earlier. It becomes 2 when AccDatInConnection reports a connection, otherwise 1.
        rec.Status = dm.AccDatInConnection(1, host, 1, folder) ? 2 : 1;
    }
    closeControl();
    return result;
}

// Supplies the configured host. In the file mode the host matters only when a missing information
// file has to be written through a connection.
int TDataInfomation::ReadDataIni(const std::string& folder, TDataInfomationRec& rec)
{
    return ReadIniFile(SystemDef.HostName, folder, rec);
}

