// Company step 7.0.3: the statement layout of medical data.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate703 {

int ExecDbUpdateStep()
{
    return ExecDbUpdateScript(CompanyFileStep(7, 0, 3, TDbUpdateTemplate::StrictFiles, {1, 2, 3},
                                              AccInf.IryouKubun == 1 ? std::vector<int>{1, 2, 3} : std::vector<int>{2, 3}));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate703
