// Company step 6.1.0: the consumption-tax revision of April 2014.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate610 {

// Runs files 1 to 3 for all data, plus file 5 when IryouKubun is 1 and file 4 otherwise, from a
// declared range of five.
int ExecDbUpdateStep()
{
    return ExecDbUpdateScript(CompanyFileStep(6, 1, 0, TDbUpdateTemplate::EarlyFiles, CompanyUpRange(1, 5),
                                              {1, 2, 3, AccInf.IryouKubun == 1 ? 5 : 4}));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate610
