// Company step 8.0.3: stronger budget management of individual data. After
// the script, for individual data: the account groups of the edition and
// chart, the evaluation rules and the thresholds.
#include "dbupdate/company_file_steps.h"
#include "dbupdate/company_step_common.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate803 {

namespace {

// Runs at most one script file and then fills the budget tables of individual data.
// ExecDbUpdateStep and ResumeWork both pass on PostProcess, which writes only when DATATYPE is 2
// and takes its account groups from Groups, by edition and CODETYPE.
std::vector<TBudgetGroup> Groups()
{
    const int c = AccInf.CODETYPE;
    if (EditionKind == 0) {
        if (c == 1 || c == 3)
            return {{"減価償却費", {"5606", "6202"}},
                    {"短期借入金返済", {"2103"}},
                    {"長期借入金返済", {"2202"}},
                    {"期首期末棚卸", {"5101", "5301", "5401", "5411", "5701", "5801"}}};
        // Chart 2 has no opening and closing stock group, here or in editions 1 and 2.
        if (c == 2) return {{"減価償却費", {"6202"}}, {"短期借入金返済", {"2103"}}, {"長期借入金返済", {"2202"}}};
        if (c == 4)
            return {{"減価償却費", {"6204"}},
                    {"短期借入金返済", {"2103"}},
                    {"長期借入金返済", {"2202"}},
                    {"期首期末棚卸", {"5101", "5301", "6301", "6302"}}};
        return {};
    }
    if (EditionKind != 1 && EditionKind != 2) return {};
    // Chart 3 shares the list of chart 1 only in edition 0; in editions 1 and 2 it falls through
    // to the empty list.
    if (c == 1)
        return {{"減価償却費", {"55400", "68400"}},
                {"短期借入金返済", {"31100"}},
                {"長期借入金返済", {"37100"}},
                {"期首期末棚卸",
                 {"49700", "49800", "50800", "50900", "59400", "59500", "59600", "59300", "59700", "59800", "59900"}}};
    if (c == 2) return {{"減価償却費", {"68400"}}, {"短期借入金返済", {"31100"}}, {"長期借入金返済", {"37100"}}};
    if (c == 4)
        return {{"減価償却費", {"68400"}},
                {"短期借入金返済", {"31100"}},
                {"長期借入金返済", {"37100"}},
                {"期首期末棚卸", {"49700", "49800", "69300", "69400"}}};
    return {};
}

const std::vector<TBudgetRule> kRules = {
    {"4800", "売上", true},     {"5100", "変動費", false},  {"5400", "限界利益", true},
    {"5600", "人件費", false},  {"5700", "固定費", false},  {"6200", "営業利益", true},
    {"7180", "営業外収益", true}, {"7280", "営業外費用", false}, {"7300", "経常利益", true},
    {"8400", "青申特別控除前所得", true},
};

void PostProcess(platform::fb::Query& q)
{
    if (AccInf.DATATYPE != 2) return;
    InsertBudgetGroups(q, Groups());
    InsertBudgetRules(q, kRules);
    SetBudgetThresholds(q, "7100", true);
    SetBudgetThresholds(q, "7200", false);
}

}  // namespace

int ExecDbUpdateStep()
{
    // With IryouKubun 1 no file is chosen, yet file 1 stays declared and the step is still
    // submitted with its follow-up work.
    return ExecCompanyStepThenWork(CompanyFileStep(8, 0, 3, TDbUpdateTemplate::StrictFiles, {1},
                                                   AccInf.IryouKubun == 1 ? std::vector<int>{} : std::vector<int>{1}),
                                   &PostProcess);
}

// The 2 is the same DATATYPE that PostProcess tests for.
int ResumeWork() { return ResumeRulesWork(2, &PostProcess); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    rec.UpdateProc = &ExecDbUpdateStep;
    rec.ResumeProc = &ResumeWork;
}

}  // namespace r6UserDbUpdate803
