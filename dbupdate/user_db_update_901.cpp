// Company step 9.0.1: deleting sub-accounts.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate901 {

// Passes a single unrestricted file to CompanyStrictStep and returns the script runner's result as
// the result of the step.
int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
    };
    return ExecDbUpdateScript(CompanyStrictStep(9, 0, 1, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate901
