// Company step 3.0.4: the cash-book send and receive revised; the account
// update trigger only when the database lacks it.
#include "dbupdate/company_file_steps.h"

namespace r6UserDbUpdate304 {

int ExecDbUpdateStep()
{
    bool hasTrigger = false;
    const int asked = RunDbUpdateDirectWork(
        1, [&](platform::fb::Query& q) { hasTrigger = CompanyTriggerExists(q, "KAMOKUMST_AFTER_UPDATE2"); });
    if (asked != kDbUpdateDone) return asked;
    const std::vector<int> chosen = hasTrigger ? std::vector<int>{1, 2, 3} : std::vector<int>{1, 2, 3, 4};
    return ExecDbUpdateScript(CompanyFileStep(3, 0, 4, TDbUpdateTemplate::LateFiles, CompanyUpRange(1, 4), chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate304
