// Company step 3.0.3: the account settings and the totals of medical data;
// the name lock of one closing-balance line of real-estate data released.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate303 {

TDbUpdateStep BuildStep()
{
    const auto all = CompanyUpRange(1, 6);
    TDbUpdateStep step =
        CompanyFileStep(3, 0, 3, TDbUpdateTemplate::LateFiles, all, AccInf.IryouKubun == 1 ? all : std::vector<int>{});
    if (AccInf.DATATYPE == 2 && AccInf.CODETYPE == 2)
        step.InlineSql = {"UPDATE EXTERKS SET KNAMELOCK=0", "WHERE KGROUP='4100' AND SUBREC=3;", "COMMIT;"};
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate303
