// Company step 9.0.3: account breakdowns of the corporation's trial balance;
// after the script the budget amounts are rounded to whole yen.
#include "dbupdate/company_step_common.h"

#include "platform/firebird/query.h"

namespace r6UserDbUpdate903 {

namespace {

void RoundBudgets(platform::fb::Query& q)
{
    ExecCompanySql(q, {"UPDATE KAMOKU_MS SET BYOSAN=F_ROUND(BYOSAN),BYOSAN2=F_ROUND(BYOSAN2),BYOSAN3=F_ROUND(BYOSAN3)"});
}

}  // namespace

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql", TStepFileUse::NotMedical},
        {"hxzup02.sql", TStepFileUse::MedicalOnly},
    };
    return ExecCompanyStepThenWork(CompanyStrictStep(9, 0, 3, files), &RoundBudgets);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate903
