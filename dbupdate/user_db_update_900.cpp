// Company step 9.0.0: the 2017 data format.
#include "dbupdate/company_step_common.h"

namespace r6UserDbUpdate900 {

// Lists three files without a restriction, a fourth marked NotMedical and a fifth marked
// MedicalOnly, then runs the step that CompanyStrictStep makes of them.
int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql"},
        {"hxzup03.sql"},
        {"hxzup04.sql", TStepFileUse::NotMedical},
        {"hxzup05.sql", TStepFileUse::MedicalOnly},
    };
    return ExecDbUpdateScript(CompanyStrictStep(9, 0, 0, files));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate900
