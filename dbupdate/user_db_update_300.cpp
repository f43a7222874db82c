// Company step 3.0.0: the data format of generation 11.
#include "dbupdate/company_file_steps.h"

namespace r6UserDbUpdate300 {

int ExecDbUpdateStep()
{
    const auto all = CompanyUpRange(1, 10);
    return ExecDbUpdateScript(CompanyFileStep(3, 0, 0, TDbUpdateTemplate::LateFiles, all, all));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate300
