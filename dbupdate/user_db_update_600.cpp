// Company step 6.0.0: the data format of generation 14, past-year balances
// with and without tax, and the outsourcing block of the cost report.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate600 {

int ExecDbUpdateStep()
{
    const std::vector<int> chosen = AccInf.IryouKubun == 1
                                        ? std::vector<int>{1, 2, 10, 11, 12, 13, 14, 15, 17, 18}
                                        : std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 18};
    return ExecDbUpdateScript(CompanyFileStep(6, 0, 0, TDbUpdateTemplate::EarlyFiles, CompanyUpRange(1, 18), chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate600
