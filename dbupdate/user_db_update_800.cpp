// Company step 8.0.0: the data format of generation 16 and the personal number.
#include "dbupdate/company_file_steps.h"

namespace r6UserDbUpdate800 {

int ExecDbUpdateStep()
{
    const auto all = CompanyUpRange(1, 6);
    return ExecDbUpdateScript(CompanyFileStep(8, 0, 0, TDbUpdateTemplate::StrictFiles, all, all));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate800
