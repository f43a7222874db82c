// Company step 2.0.0: the data format of generation 10. The journal-monitor
// pages, the budget-versus-actual thresholds and budgets, the overview
// items, the dictionaries' department keys, the department trial balances,
// the budget procedures, the business-partner index of a new facility, the
// cash-flow rule of account '9999' and the carry-forward procedures.
#include "dbupdate/company_step_sql.h"
#include "dbupdate/inline_sql.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate200 {

namespace {

// A line shows "-" for its codes when several accounts make it or it has a
// name of its own; from 2.0.4 a line named as its one account shows its codes.
std::string NameRule(int revision)
{
    return revision >= 204 ? "VCOUNT > 1 OR (TRIM(VLINENAME) <> '' AND TRIM(VLINENAME) <> TRIM(VKNAME))"
                           : "VCOUNT > 1 OR TRIM(VLINENAME) <> ''";
}

}  // namespace

void AppendLayoutTrialBalances(std::vector<std::string>& lines, int revision)
{
    lines.push_back("SET TERM ^ ;");
    for (const char* layout : {"A4", "A3"})
        AppendInlineSqlPart(lines, "200/07_trial_balance_layout.sql", {{"@L@", layout}, {"@NAMERULE@", NameRule(revision)}});
    lines.insert(lines.end(), {"SET TERM ; ^", "COMMIT;"});
}

void AppendClosingTrialBalance(std::vector<std::string>& lines, int revision)
{
    const bool next = revision >= 204;
    lines.push_back("SET TERM ^ ;");
    AppendInlineSqlPart(lines, "200/10_trial_balance_closing.sql",
                        {{"@NAMERULE@", NameRule(revision)},
                         {"@ZANP_OUT@", next ? ",\n  {{1..15~ZANP$$ NUMERIC(16,4)~,\n  }}" : ""},
                         {"@ZANP_ZERO@", next ? "    {{1..15~ZANP$$ = 0;~ }}\n" : ""},
                         {"@ZANP_PICK@", next ? "        {{1..15~IF (VMNUM = $) THEN ZANP$$ = ZANP$$ + VZAN;~\n        }}\n" : ""},
                         {"@PZ_LAST@", next ? "15" : "0"}});
    lines.insert(lines.end(), {"SET TERM ; ^", "COMMIT;"});
}

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(2, 0, 0);
    auto& sql = step.InlineSql;
    using r6UserDbUpdate103::MonitorProcedure;
    sql.push_back("SET TERM ^ ;");
    AppendSqlLines(sql, MonitorProcedure({"SP_MONITOR_LISTUP", true, "SITREC", "SWKREC DESC", 2}));
    AppendSqlLines(sql, MonitorProcedure({"SP_MONITOR_LISTDOWN", false, "SITREC", "SWKREC", 2}));
    AppendSqlLines(sql, MonitorProcedure({"SP_MONITOR_LISTUP_ENTRYORDER", true, nullptr, "SWKREC DESC", 2}));
    AppendSqlLines(sql, MonitorProcedure({"SP_MONITOR_LISTDOWN_ENTRYORDER", false, nullptr, "SWKREC", 2}));
    sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    for (bool ledger : {false, true}) {
        sql.push_back("SET TERM ^ ;");
        for (char kind : {'U', 'D', 'I'}) AppendSqlLines(sql, r6UserDbUpdate103::DateListProcedure(ledger, kind));
        sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    }
    AppendInlineSqlPart(sql, "200/04_tesvora_journal.sql");
    AppendInlineSqlPart(sql, "200/05_budget_actual_departments.sql");
    AppendInlineSqlPart(sql, "200/06_overview_dictionaries.sql");
    if (AccInf.DATATYPE == 2) AppendInlineSqlPart(sql, "200/06_individual_defaults.sql");
    AppendLayoutTrialBalances(sql, 200);
    for (const char* layout : {"A4", "A3"}) {
        sql.push_back("SET TERM ^ ;");
        AppendSisanhyoBumonLayout(sql, "CREATE OR ALTER", layout, 200);
        sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    }
    AppendClosingTrialBalance(sql, 200);
    AppendInlineSqlPart(sql, "200/11_budget_index.sql");
    AppendInlineSqlPart(sql, "200/12_carry_forward.sql");
    // By account, sub-account and department; by account and department, the sub-accounts summed.
    AppendInlineSqlPart(sql, "200/12_carry_forward_balances.sql",
                        {{"@NAME@", "SP_KURIKOSIZANDAKA"}, {"@ROWS@", "per account, sub-account and department"},
                         {"@HCODE@", "M.HCODE"}, {"@ORDER@", "M.KCODE, M.HCODE, M.BCODE"},
                         {"@SUB@", " AND HCODE = :HCODE"}});
    AppendInlineSqlPart(sql, "200/12_carry_forward_balances.sql",
                        {{"@NAME@", "SP_KURIKOSIBUMONZANDAKA"},
                         {"@ROWS@", "per account and department (the sub-accounts summed, HCODE ' ')"},
                         {"@HCODE@", "' '"}, {"@ORDER@", "M.KCODE, M.BCODE"}, {"@SUB@", ""}});
    sql.push_back("Commit;");
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 2, 0, 0, "ハルベクス財務１０のデータ形式に変換",
                        "１）ハルベクス財務１０のデータ形式に変換します。", &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate200
