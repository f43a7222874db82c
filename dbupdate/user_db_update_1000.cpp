// Company step 10.0.0: the printed accounts of trial balances.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate1000 {

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql"},
        {"hxzup03.sql"},
        {"hxzup04.sql", TStepFileUse::NotMedical},
    };
    return ExecDbUpdateScript(CompanyStrictStep(10, 0, 0, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate1000
