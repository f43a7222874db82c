// Company step 11.0.1: data sending and cloud share.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate1101 {

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql"},
        {"hxzup03.sql", TStepFileUse::MedicalOnly},
    };
    return ExecDbUpdateScript(CompanyStrictStep(11, 0, 1, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate1101
