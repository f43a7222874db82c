// Company step 0.1.4: the cash-flow statement. The per-facility copy of its
// items removed, items and account rules reset to the built-in defaults, and
// the statement-period columns of the company settings when missing.
#include "dbupdate/cashflow_defaults.h"
#include "dbupdate/company_step_sql.h"

namespace r6UserDbUpdate014 {

namespace {

constexpr const char* kDropFacilityCopy = R"(DROP TRIGGER CASHFMST_SISETU_BEFORE_INSERT;
DROP TRIGGER CASHFMST_AFTER_INSERT;
ALTER TABLE CASHFMST_SISETU DROP CONSTRAINT CASHFMST_SISETU_SCODE;
ALTER TABLE CASHFMST_SISETU DROP CONSTRAINT CASHFMST_SISET_REC;
DROP TABLE CASHFMST_SISETU;)";

}  // namespace

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 1, 4);
    AppendSqlLines(step.InlineSql, kDropFacilityCopy);
    AppendCashFlowReload(step.InlineSql);
    AppendCashFlowPeriodColumns(step.InlineSql);
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 1, 4, "キャッシュ・フロー計算書を追加",
                        "キャッシュ・フロー計算書用のテーブルを作成します。", &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate014
