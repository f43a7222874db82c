// Company step 6.1.3: the order of closing-day entries after a change and a
// longer vertical name of the expense totals.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate613 {

int ExecDbUpdateStep()
{
    const std::vector<int> chosen =
        AccInf.IryouKubun == 1 ? std::vector<int>{1, 2, 4, 5, 7} : std::vector<int>{1, 3, 4, 5, 6, 7};
    return ExecDbUpdateScript(CompanyFileStep(6, 1, 3, TDbUpdateTemplate::EarlyFiles, CompanyUpRange(1, 7), chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate613
