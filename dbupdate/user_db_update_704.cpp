// Company step 7.0.4: specified taxable purchases. The two files of step
// 7.0.2's tax codes run only when tax code 116 is not there yet.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate704 {

int ExecDbUpdateStep()
{
    bool has116 = false;
    const int asked = RunDbUpdateDirectWork(1, [&](platform::fb::Query& q) {
        has116 = CompanyCount(q, {"SELECT COUNT(TAX_CODE) AS RECCNT FROM TAXMST", "WHERE TAX_CODE=116"}) > 0;
    });
    if (asked != kDbUpdateDone) return asked;
    std::vector<int> chosen = {1, 2, AccInf.IryouKubun == 1 ? 4 : 3};
    if (!has116) chosen.insert(chosen.begin(), {70201, 70202});
    return ExecDbUpdateScript(
        CompanyFileStep(7, 0, 4, TDbUpdateTemplate::StrictFiles, {70201, 70202, 1, 2, 3, 4}, chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate704
