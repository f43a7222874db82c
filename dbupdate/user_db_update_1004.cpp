// Company step 10.0.4: the approval of journal entries.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate1004 {

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql"},
        {"hxzup03.sql"},
    };
    return ExecDbUpdateScript(CompanyStrictStep(10, 0, 4, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate1004
