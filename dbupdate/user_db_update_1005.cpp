// Company step 10.0.5: the search of past journal entries.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate1005 {

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
    };
    return ExecDbUpdateScript(CompanyStrictStep(10, 0, 5, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate1005
