// Company step 7.0.2: the deemed purchase rates of simplified taxation revised.
#include "dbupdate/company_file_steps.h"

namespace r6UserDbUpdate702 {

int ExecDbUpdateStep()
{
    return ExecDbUpdateScript(CompanyFileStep(7, 0, 2, TDbUpdateTemplate::EarlyFiles, {1, 2}, {1, 2}));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate702
