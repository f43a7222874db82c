// Company step 2.0.4: the cash book's special functions. The communication
// ID, the history-keeping journal update with its cash-book link, the
// difference table; the monitor pages by position, the department trial
// balances' name rule, the past-year balances of a department group, the
// sub-account registration, and for individual real-estate data a fresh set
// of default depreciation postings.
#include "dbupdate/company_step_sql.h"
#include "dbupdate/inline_sql.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

#include <string>
#include <vector>

namespace r6UserDbUpdate204 {

std::vector<std::string> DepreciationPostings(const std::vector<std::string>& facilities)
{
    std::vector<std::string> lines;
    AppendInlineSqlPart(lines, "204/02_depreciation_defaults.sql");
    for (const auto& code : facilities)
        lines.push_back("EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU('" + SqlQuoted(code) + "');");
    lines.push_back("COMMIT;");
    return lines;
}

namespace {

// Individual real-estate data without the default posting of account '1401'
// gets the defaults again; read on the company database before the script.
// False when the reading failed.
bool AppendDepreciationPostings(std::vector<std::string>& sql)
{
    if (AccInf.DATATYPE != 2 || AccInf.CODETYPE != 2) return true;
    int count = 0;
    std::vector<std::string> facilities;
    const int read = RunDbUpdateDirectWork(1, [&](platform::fb::Query& q) {
        q.SQL.Add("SELECT COUNT(*) FROM KS_SETSWK_INIT WHERE KCODE = '1401'");
        q.ExecQuery();
        count = q.Fields(0).AsInteger();
        q.Close();
        if (AccInf.SITEN == 0) {
            facilities.push_back(" ");
            return;
        }
        q.SQL.Clear();
        q.SQL.Add("SELECT SCODE FROM SISETUMST ORDER BY SCODE");
        for (q.ExecQuery(); !q.Eof(); q.Next()) facilities.push_back(q.Fields(0).AsString());
        q.Close();
    });
    if (read != kDbUpdateDone) return false;
    if (count == 0)
        for (auto& line : DepreciationPostings(facilities)) sql.push_back(std::move(line));
    return true;
}

}  // namespace

TDbUpdateStep BuildStep(int& result)
{
    TDbUpdateStep step = InlineCompanyStep(2, 0, 4);
    auto& sql = step.InlineSql;
    result = kDbUpdateDone;
    using r6UserDbUpdate103::MonitorProcedure;
    sql.push_back("SET TERM ^ ;");
    AppendSqlLines(sql, MonitorProcedure({"SP_MONITOR_LISTUP", true, "SITREC", "SITREC DESC, REC DESC", 2}));
    AppendSqlLines(sql, MonitorProcedure({"SP_MONITOR_LISTDOWN", false, "SITREC", "SITREC, REC", 2}));
    sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    if (!AppendDepreciationPostings(sql)) {
        result = kDbUpdateWorkFailed;
        return step;
    }
    r6UserDbUpdate200::AppendLayoutTrialBalances(sql, 204);
    for (const char* layout : {"A4", "A3"}) {
        sql.push_back("SET TERM ^ ;");
        AppendSisanhyoBumonLayout(sql, "CREATE OR ALTER", layout, 204);
        sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    }
    r6UserDbUpdate200::AppendClosingTrialBalance(sql, 204);
    AppendInlineSqlPart(sql, "204/07_cash_book.sql");
    AppendInlineSqlPart(sql, "204/08_past_year_departments.sql");
    sql.push_back("SET TERM ^ ;");
    AppendKanendoGroupZandaka(sql, "CREATE OR ALTER", true);
    sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    AppendInlineSqlPart(sql, "204/09_sub_account.sql");
    sql.push_back("Commit;");
    return step;
}

int ExecDbUpdateStep()
{
    int result = kDbUpdateDone;
    const TDbUpdateStep step = BuildStep(result);
    return result == kDbUpdateDone ? ExecDbUpdateScript(step) : result;
}

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 2, 0, 4, "出納帳スペシャル機能の追加", "１）出納帳スペシャル機能を追加します。",
                        &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate204
