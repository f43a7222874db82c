/*
 * Keeps the list of input children below one combined data set and makes new ones. Setting a path
 * or parent record only marks the list inactive; SetActive(true) runs BuildChildList, which fills
 * GassanData, Children and the network fields that AddChildData relies on, so the list has to be
 * built before a child is added. AddChildData copies the parent's database into a new folder and
 * passes ChildPath and FacilityCode to AccDataSyokika through members. That routine empties the
 * copy and leaves WorkInfoRec filled for the new list row. Company databases are reached through
 * the shared DM connection.
 */
#include "dataselect/gassan_data.h"
#include "dataselect/data_sentaku_detail.h"

#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/common/desktop_host.h"
#include "db/common/file_ops.h"
#include "db/common/utils_files.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

using namespace dsdetail;

namespace {

const char* const kSyokikaTag = "TGassanDataCtl.AccDataSyokika";
const char* const kSyokikaFailed = "分散入力用データの初期化に失敗しました。";
const char* const kSettingsTag = "TGassanDataCtl.SetGassanSettings";
const char* const kSettingsFailed = "合算データの設定の書き込みに失敗しました。\r合算データを開き直してから、もう一度行って下さい。";
const char* const kTooManyFolders = "作成できるフォルダ名は[999]までです。";
// One blank, not an empty string, is the SCODE of the whole-company row. The KAMOKU_SZ query in
// AccDataSyokika spells the same blank as a literal, so the two must stay alike.
const char* const kWholeCompany = " ";

std::string Number(const char* format, int value)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, value);
    return buf;
}

std::vector<std::string> SortedSubDirNames(const std::string& folder)
{
    std::vector<std::string> names = ListSubDirs(folder, 1);
    std::sort(names.begin(), names.end());
    return names;
}

// BuildChildList looks for child folders only for these kinds; for others it takes the children
// from the data-list rows alone.
bool IsParentKind(int kind) { return kind == gkGassan || kind == gkHonshi; }

// The columns of a balance table set to 0, as one SET list.
std::string ZeroList(const std::vector<std::string>& columns)
{
    // {"KAR", "KAS"} gives "KAR=0,KAS=0". An empty list gives an empty text, which is no valid SET
    // list, so callers need at least one column.
    std::string text;
    for (const std::string& c : columns) text += (text.empty() ? "" : ",") + c + "=0";
    return text;
}

// Gives 65 names: KISHU and four series numbered 1 to 16 without padding, as in KOMIZAN_1.
std::vector<std::string> KakozanColumns()
{
    std::vector<std::string> c{"KISHU"};
    for (int n = 1; n <= 16; ++n)
        for (const char* name : {"KOMIZAN_", "NUKIZAN_", "IKKATSU_", "HAIBUN_"}) c.push_back(name + std::to_string(n));
    return c;
}

// Gives 20 names, with the series padded to two digits here, HAIBUN01 to HAIBUN16. A name the
// table lacks makes the UPDATE fail, and with it the whole initialisation.
std::vector<std::string> KamokuSzColumns()
{
    std::vector<std::string> c{"KAISIZAN"};
    for (int n = 1; n <= 16; ++n) c.push_back(Number("HAIBUN%.2d", n));
    for (const char* name : {"KAKOZAN", "KISHU_KOMI", "KISHU_NUKI"}) c.push_back(name);
    return c;
}

// Called between the long database steps so that waiting desktop messages are handled. Whatever
// runs from here must leave ChildPath and FacilityCode alone, because AccDataSyokika reads them
// again afterwards.
void ProcessPending() { DesktopHost().ProcessMessages(); }

void Run(Query& q, const std::string& sql)
{
    Reset(q);
    q.SQL.Add(sql);
    q.ExecQuery();
    q.Close();
}

}  // namespace

TGassanDataCtl::TGassanDataCtl()
{
    ListCtl.ConnectMode = ::ConnectMode;
    DataInfo.DataConnectMode = ::ConnectMode;
    DataInfo.InitDataInfoRec(WorkInfoRec);
}

void TGassanDataCtl::SetDataPath(const std::string& path)
{
    if (path == dataPath_) return;
    dataPath_ = WithoutTrailingDelim(path);
    active_ = false;
}

void TGassanDataCtl::SetParentRec(int rec)
{
    if (rec == parentRec_) return;
    parentRec_ = rec;
    active_ = false;
}

// Switching off changes only the flag and keeps Children as they are. The flag tells that a build
// was asked for, not that it found children.
void TGassanDataCtl::SetActive(bool value)
{
    active_ = value;
    if (active_) BuildChildList(GassanData);
}

// Children, NetDrive and NetPasName go to the members even when gassanData is some other record,
// while AddChildData reads the member GassanData.
void TGassanDataCtl::BuildChildList(TGassanDataRec& gassanData)
{
    if (dataPath_.empty() || ::ConnectMode != 0) return;
    ListCtl.ConnectMode = ::ConnectMode;
    DataInfo.DataConnectMode = ::ConnectMode;

    ListCtl.GetRecNoByPath(dataPath_, parentRec_);
    ListCtl.InitDataListRec(WorkListRec, dataPath_);
    WorkListRec.REC = parentRec_;
    ListCtl.GetDataListRecord(0, WorkListRec, true);
    NetDrive = WorkListRec.NETDRIVE;
    NetPasName = WorkListRec.NETDRIVE == 1 ? WorkListRec.PASNAME : std::string();

    gassanData = TGassanDataRec{parentRec_, 0, dataPath_, 0, 0};
    Children.clear();

    // A connection that was open on entry is not ended here; the last line disconnects only when
    // there was none.
    const bool wasConnected = DM->IBDatabaseDAT.Connected();
    if (DM->fnAccDatConnected(SystemDef.HostName, dataPath_, 0) && DM->fnGetAccInfo()) {
        TDataSentakuRec rows;
        ListCtl.InitDataListRec(rows, dataPath_);
        rows.REC = parentRec_;
        if (IsParentKind(AccInf.GassanKubun)) {
            gassanData.SitenMode = AccInf.SITEN;
            gassanData.ChildCount = AccInf.GassanDataCount;
            if (gassanData.SitenMode != 0) {
                try {
                    platform::fb::TransactionScope scope(DM->IBTransactionDAT);
                    Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
                    q.SQL.Add("SELECT COUNT(SCODE) AS RECCNT FROM SISETUMST");
                    q.SQL.Add("WHERE SCODE<>''");
                    q.ExecQuery();
                    gassanData.ChildCount = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
                    q.Close();
                    scope.Commit();
                } catch (...) {
                    // A failed query does not stop the build: ChildCount keeps
                    // AccInf.GassanDataCount, set above.
                    ReportCurrent("TGassanDataCtl.BuildChildList", "施設数の取得に失敗しました。");
                }
            }
            std::error_code ec;
            if (std::filesystem::is_directory(dataPath_, ec)) {
                for (const std::string& name : SortedSubDirNames(dataPath_)) {
                    const int number = ToIntZero(name);
                    if (!((AccInf.IryouKubun == 1 && name == "00") || number > 0)) continue;
                    TGassanChildDataRec child;
                    child.ParentRec = parentRec_;
                    child.RowNo = static_cast<int>(Children.size()) + 1;
                    // The path is built from the number, not from the name found: 7 becomes "07"
                    // in facility mode and "007" otherwise. Paths are compared as text, so this
                    // form decides whether a row or IndexOfChildPath matches.
                    if (gassanData.SitenMode != 0) {
                        child.Code = Number("%.2d", number);
                        child.Path = dataPath_ + "/" + child.Code;
                    } else {
                        child.Path = dataPath_ + "/" + Number("%.3d", number);
                    }
                    Children.push_back(child);
                }
            }
            rows.GASSAN = AccInf.GassanKubun;
            ListCtl.GetDataListChildRecord(rows, true);
            // Up to here RowNo is only the position in name order. A stored row with the same path
            // replaces it; the path may stand in either field, so both are compared.
            for (TGassanChildDataRec& child : Children) {
                for (const TDataListRec& row : rows.Children) {
                    if (child.Path == row.PASNAME || child.Path == row.FullPath) {
                        child.RowNo = row.ROWNO;
                        break;
                    }
                }
            }
        } else {
            rows.GASSAN = gkGassan;
            ListCtl.GetDataListChildRecord(rows, true);
            for (const TDataListRec& row : rows.Children)
                Children.push_back(TGassanChildDataRec{row.REC, row.ROWNO, std::string(), row.FullPath});
        }
    }
    if (!wasConnected) DM->fnAccDatDisconnect(dataPath_, 1, 0);
}

int TGassanDataCtl::IndexOfChildPath(const std::string& path) const
{
    for (std::size_t i = 0; i < Children.size(); ++i)
        if (Children[i].Path == path) return static_cast<int>(i);
    return -1;
}

// Uses the greatest RowNo rather than the number of children, so gaps cause no duplicates: rows 1
// and 4 give 5 for increment 1.
int TGassanDataCtl::NextChildNumber(int increment) const
{
    if (Children.empty()) return increment - 1;
    int most = Children.front().RowNo;
    for (const TGassanChildDataRec& c : Children) most = std::max(most, c.RowNo);
    return increment + most;
}

void TGassanDataCtl::NextFolderName(const std::string& folder, int increment, std::string& name) const
{
    name.clear();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) return;
    // Starting from 0 makes "001" the first name in an empty folder. Gaps are not refilled: "001"
    // and "004" lead to "005".
    int most = 0;
    for (const std::string& sub : ListSubDirs(folder, 1)) most = std::max(most, ToIntZero(sub));
    // With increment 1, "998" still leads to "999", but after "999" the name would need a fourth
    // digit. AddChildData lets this exception through to its caller, whereas a failed folder, copy
    // or initialisation makes it return false.
    if (increment + most >= 1000) throw EGassanDataError(kTooManyFolders);
    name = Number("%.3d", increment + most);
}

bool TGassanDataCtl::AddChildData(const std::string& folderName)
{
    std::string name;
    if (GassanData.SitenMode != 0) {
        name = folderName;
        FacilityCode = folderName;
    } else {
        name = folderName;
        if (name.empty()) NextFolderName(dataPath_, 1, name);
        FacilityCode.clear();
    }
    if (name.empty()) return false;

    // AccDataSyokika empties whatever database ChildPath names, so it must name the child, never
    // the parent, and the copy has to be in place before that call.
    ChildPath = dataPath_ + "/" + name;
    bool made = false;
    try {
        made = EnsureDirectory(ChildPath);
    } catch (const std::exception&) {
        made = false;
    }
    if (!made) {
        ChildPath.clear();
        FacilityCode.clear();
        return false;
    }
    if (!CopyFileTo(dataPath_ + "/" + AccDataFile, ChildPath + "/" + AccDataFile)) {
        ShellDelete(ChildPath, FO_DELETE, false, true);
        ChildPath.clear();
        FacilityCode.clear();
        return false;
    }
    try {
        AccDataSyokika();
    } catch (...) {
        // AccDataSyokika disconnects only on success, so the copy may still be open here. It is
        // closed before its folder is deleted, with ForceClose as the last resort when the orderly
        // close throws.
        if (DM->IBDatabaseDAT.Connected()) {
            try {
                DM->IBDatabaseDAT.Close();
            } catch (...) {
                DM->IBDatabaseDAT.ForceClose();
            }
        }
        ShellDelete(ChildPath, FO_DELETE, false, true);
        ChildPath.clear();
        FacilityCode.clear();
        return false;
    }

    int index = IndexOfChildPath(ChildPath);
    if (index < 0) {
        Children.push_back(TGassanChildDataRec{});
        index = static_cast<int>(Children.size()) - 1;
    }
    TGassanChildDataRec& child = Children[index];
    child.ParentRec = GassanData.ParentRec;
    // The new entry is already in Children with RowNo 0, so the first child gets 1 + 0 = 1; asking
    // before the push would give 0.
    child.RowNo = NextChildNumber(1);
    child.Code = GassanData.SitenMode != 0 ? name : std::string();
    child.Path = ChildPath;

    // For a networked parent the list row is set up with the network name plus the folder name,
    // while Children keeps the local path.
    if (NetDrive != 0) {
        ListCtl.InitDataListRec(WorkListRec, NetPasName + "/" + name);
        WorkListRec.NETDRIVE = NetDrive;
        WorkListRec.KYOYULOCK = 1;
    } else {
        ListCtl.InitDataListRec(WorkListRec, ChildPath);
    }
    WorkListRec.REC = child.ParentRec;
    WorkListRec.ROWNO = child.RowNo;
    WorkListRec.GASSAN = gkBunsan;
    // WorkInfoRec describes the new child at this point, because AccDataSyokika ended by reading
    // it from ChildPath.
    ListCtl.DataInfoToListRec(WorkInfoRec, WorkListRec);
    ListCtl.UpdateDataListChildRecord(WorkListRec, 0, true);

    ChildPath.clear();
    FacilityCode.clear();
    return true;
}

void TGassanDataCtl::AccDataSyokika()
{
    if (ChildPath.empty()) return;
    if (!DM->fnAccDatConnected(SystemDef.HostName, ChildPath, 1))
        throw std::runtime_error("分散入力用データに接続できません。");   // already reported by the connect

    platform::fb::Transaction& tr = DM->IBTransactionDAT;
    // A transaction already running belongs to the caller: this routine then neither commits,
    // rolls back nor reports, and only passes the exception on.
    const bool owned = !tr.InTransaction();
    Query writer(&DM->IBDatabaseDAT, &tr);
    Query reader(&DM->IBDatabaseDAT, &tr);
    try {
        if (owned) tr.StartTransaction();

        ProcessPending();
        Reset(writer);
        writer.SQL.Add("UPDATE ACCDEF1");
        writer.SQL.Add("SET KANSA_FIXDATE=:KANSA_FIXDATE,KANSA_DATE=:KANSA_DATE,KANSA_LOCK=:KANSA_LOCK");
        writer.SQL.Add("WHERE REC=1");
        writer.ParamByName("KANSA_FIXDATE").SetDateTime(0);
        writer.ParamByName("KANSA_DATE").SetDateTime(0);
        writer.ParamByName("KANSA_LOCK").SetInteger(0);
        writer.ExecQuery();
        writer.Close();

        ProcessPending();
        Run(writer, "UPDATE KAKOZAN SET " + ZeroList(KakozanColumns()) + ",TRIGGER_SWITCH=1");
        Run(writer, "UPDATE KAMOKU_SZ SET " + ZeroList(KamokuSzColumns()));
        Run(writer, "UPDATE KAMOKU_MS SET " + ZeroList({"KAR_NUK", "KAR_TAX", "KAS_NUK", "KAS_TAX", "BYOSAN", "BYOSOKU",
                                                        "RYOSAN", "KAR_IKKATSU", "KAS_IKKATSU"}));
        Run(writer, "UPDATE KAMOKU_TAX SET KAR=0,KAS=0");
        Run(writer, "UPDATE SISETUMST SET SIWAKECOUNT=0");

        ProcessPending();
        for (const char* table : {"SIWAKE", "KAKOSIWAKE1", "KAKOSIWAKE2", "KS_SISAN"})
            Run(writer, std::string("DELETE FROM ") + table);
        // Firebird keeps generator values outside transaction control, so a rollback does not
        // restore them. AddChildData deletes the whole copy after a failure, which makes that
        // harmless there.
        Run(writer, "SET GENERATOR SIWAKE_REC_GEN TO 0");
        for (int n = 0; n <= 99; ++n) Run(writer, Number("SET GENERATOR SIWAKE%.2d_GEN TO 0", n));
        Run(writer, "SET GENERATOR KSSISAN_GEN TO 0");

        ProcessPending();
        // The copy still carries the parent's combined kind and child count; these two entries
        // turn it into an input child, kind 10, without children of its own.
        PutAccReg("基本設定", "合算データ区分", "整数", TVariant(std::string("10")));
        PutAccReg("基本設定", "合算データ数", "整数", TVariant(std::string("0")));

        if (AccInf.IryouKubun == 1) {
            ProcessPending();
            // Only the whole-company row and the child's own facility remain.
            Reset(writer);
            writer.SQL.Add("DELETE FROM SISETUMST");
            writer.SQL.Add("WHERE (SCODE NOT IN (:SCODE1, :SCODE2))");
            writer.ParamByName("SCODE1").SetString(kWholeCompany);
            writer.ParamByName("SCODE2").SetString(FacilityCode);
            writer.ExecQuery();
            writer.Close();
            if (FacilityCode == "00") {
                // Whole-company opening balances that no facility shares go.
                Reset(reader);
                // Finds accounts with a single row. If that is the whole-company row, it is
                // deleted; if it belongs to a facility, the DELETE with the blank SCODE matches
                // nothing. An account with rows for ' ' and '01' counts 2 and stays. The reader is
                // still being stepped through while rows are deleted, hence the second query
                // object.
                reader.SQL.Add("SELECT ' ' AS SCODE,KCODE,HCODE,BCODE FROM KAMOKU_SZ");
                reader.SQL.Add("GROUP BY KCODE,HCODE,BCODE");
                reader.SQL.Add("HAVING COUNT(SCODE)=1");
                Reset(writer);
                writer.SQL.Add("DELETE FROM KAMOKU_SZ");
                writer.SQL.Add("WHERE SCODE=:SCODE AND KCODE=:KCODE AND HCODE=:HCODE AND BCODE=:BCODE");
                for (reader.ExecQuery(); !reader.Eof(); reader.Next()) {
                    for (const char* field : {"SCODE", "KCODE", "HCODE", "BCODE"})
                        writer.ParamByName(field).SetString(reader.FieldByName(field).AsString());
                    writer.ExecQuery();
                    writer.Close();
                }
                reader.Close();
            }
        }

        if (owned) tr.Commit();
        DataInfo.DataConnectMode = ::ConnectMode;
        DataInfo.ReadDataIni(ChildPath, WorkInfoRec);
    } catch (...) {
        writer.Close();
        reader.Close();
        // Reported and ended only when this routine started the transaction.
        if (owned) {
            // When ReadDataIni fails, the commit has already gone through and there is nothing
            // left to roll back.
            if (tr.InTransaction()) {
                try {
                    tr.Rollback();
                } catch (...) {
                    tr.ReleaseHandle();
                }
            }
            ReportCurrent(kSyokikaTag, kSyokikaFailed);
        }
        throw;
    }
    DM->fnAccDatDisconnect(ChildPath, 1, 0);
}

void TGassanDataCtl::SetGassanSettings(int kind, int count)
{
    if (dataPath_.empty()) return;
    // These kinds have no children, so a count passed in is dropped: gkBunsan with 5 stores 0.
    if (kind == gkNormal || kind == gkBunsan) count = 0;
    try {
        if (DM->fnAccDatConnected(SystemDef.HostName, dataPath_, 0)) {
            PutAccReg("基本設定", "合算データ区分", "整数", TVariant(std::to_string(kind)));
            PutAccReg("基本設定", "合算データ数", "整数", TVariant(std::to_string(count)));
        }
    } catch (...) {
        // The failure is shown but not passed on, so the caller gets no sign of it. The disconnect
        // below runs in either case, also after a refused connection.
        ReportCurrent(kSettingsTag, kSettingsFailed);
    }
    DM->fnAccDatDisconnect(dataPath_, 1, 1);
}
