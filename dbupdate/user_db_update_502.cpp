// Company step 5.0.2: daily-report entry for corporate and individual data.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate502 {

int ExecDbUpdateStep()
{
    return ExecDbUpdateScript(
        CompanyFileStep(5, 0, 2, TDbUpdateTemplate::LateFiles, {1, 2}, {AccInf.IryouKubun == 1 ? 2 : 1}));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate502
