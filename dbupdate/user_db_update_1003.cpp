// Company step 10.0.3: the new form of the medical statements.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate1003 {

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql", TStepFileUse::MedicalOnly},
        {"hxzup03.sql", TStepFileUse::MedicalOnly},
    };
    return ExecDbUpdateScript(CompanyStrictStep(10, 0, 3, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate1003
