// Company step 4.0.2: the added requirements of the purchase tax credit, the
// refund statement and the depreciation rules of December 2011.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate402 {

int ExecDbUpdateStep()
{
    const auto all = CompanyUpRange(1, 6);
    const std::vector<int> chosen = AccInf.IryouKubun == 0 ? all : std::vector<int>{1, 3, 4, 5, 6};
    return ExecDbUpdateScript(CompanyFileStep(4, 0, 2, TDbUpdateTemplate::LateFiles, all, chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate402
