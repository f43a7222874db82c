/*
 * Reads and writes one number, CLOUD_LINE of record 1 in ACCDEF1, in a company database.
 * SetSetting and GetSetting pass their SQL as a body to Run, which connects if needed, opens a
 * transaction if none is running, checks the data version and cleans up afterwards. A caller that
 * has already started the shared transaction keeps control of its commit, rollback and error
 * report.
 */
#include "dataselect/cloud_share_io.h"

#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/common/versions.h"
#include "db/data_infomation.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"

using platform::fb::FbError;
using platform::fb::Query;

TCloudShareIO::TCloudShareIO()
    : transaction_(DM ? &DM->IBDatabaseDAT : nullptr, {"read_committed", "rec_version", "nowait"})
{
    if (DM) query_ = std::make_unique<Query>(&DM->IBDatabaseDAT, &transaction_);
}

TCloudShareIO::~TCloudShareIO() = default;

std::string TCloudShareIO::DataVersion()
{
    Query& q = *query_;
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM ACCVERSION");
    // The first row is the highest version: rows 10.2.5 and 11.0.1 give "11.0.1". An empty table
    // leaves "0.0.0", which Run treats as too old.
    q.SQL.Add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
    q.ExecQuery();
    std::string version = "0.0.0";
    if (!q.Eof())
        version = FormatText("%d.%d.%d", q.FieldByName("MAJOR").AsInteger(), q.FieldByName("MINOR1").AsInteger(),
                             q.FieldByName("MINOR2").AsInteger());
    q.Close();
    return version;
}

template <typename F>
bool TCloudShareIO::Run(const std::string& host, const std::string& path, const char* failMessage, F body)
{
    // Without DM the constructor made no query, so nothing below may run.
    if (!DM || !query_) return false;
    const bool connectHere = !DM->IBDatabaseDAT.Connected();
    bool ok = false;
    bool owned = false;
    try {
        if (connectHere && !DM->fnAccDatConnected(host, path, 0)) {
            DM->fnAccDatDisconnect(path, 0, 0);
            return false;
        }
        if (!transaction_.InTransaction()) {
            transaction_.StartTransaction();
            owned = true;
        }
        // Only data from version 11.0.1 on has the setting.
        if (VersionNewer(DataVersion(), "11.0.0")) body(*query_);
        // For old data the body was skipped, yet the call still succeeds. A commit that throws
        // leaves ok false.
        if (owned) transaction_.Commit();
        ok = true;
    } catch (const FbError& e) {
        query_->Close();
        // In a transaction the caller started, the failure shows only as false; nothing is
        // reported or rolled back here.
        if (owned) {
            HandleFbAccessError(e, "TComCloudShare.ClearSetting", failMessage, false);
            if (transaction_.InTransaction()) transaction_.Rollback();
        }
    } catch (const std::exception& e) {
        query_->Close();
        if (owned) {
            ShowErrorDetail(failMessage, e.what(), platform::MsgType::Error);
            try {
                if (transaction_.InTransaction()) transaction_.Rollback();
            } catch (const std::exception&) {
            }
        }
    }
    // Also reached after a caught error; a connection that was open on entry stays open.
    if (connectHere) DM->fnAccDatDisconnect(path, 0, 0);
    return ok;
}

bool TCloudShareIO::SetSetting(const std::string& host, const std::string& path, int line)
{
    return Run(host, path, "クラウドシェアの設定に失敗しました。", [&](Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("UPDATE ACCDEF1 SET CLOUD_LINE=:CLOUD_LINE");
        q.SQL.Add("WHERE REC=1");
        q.ParamByName("CLOUD_LINE").SetInteger(line);
        q.ExecQuery();
        q.Close();
        // The file holds only a yes or no: area 3 writes "1", area 0 writes "0".
        if (ConnectMode == 0) {
            TDataInfomation info;
            info.WriteIniValue(path, "DATAINFO", "CLOUD_SHARE", std::string(line > 0 ? "1" : "0"), false);
        }
    });
}

int TCloudShareIO::GetSetting(const std::string& host, const std::string& path)
{
    // Run's result is dropped, so a failure or an old version reads as 0, like no area.
    int value = 0;
    Run(host, path, "クラウドシェアの参照に失敗しました。", [&](Query& q) {
        q.Close();
        q.SQL.Clear();
        q.SQL.Add("SELECT CLOUD_LINE FROM ACCDEF1");
        q.SQL.Add("WHERE REC=1");
        q.ExecQuery();
        if (!q.Eof()) value = q.FieldByName("CLOUD_LINE").AsInteger();
        q.Close();
    });
    return value;
}
