// Company step 5.0.0: the data format of generation 13.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate500 {

// Picks the script files by IryouKubun and hands them, with the declared range 1 to 11, to the
// script runner.
int ExecDbUpdateStep()
{
    std::vector<int> chosen = AccInf.IryouKubun == 1 ? std::vector<int>{1, 3, 4, 5, 6, 7, 8, 9, 11}
                                                     : std::vector<int>{2, 4, 5, 6, 7, 8, 9, 10, 11};
    // Removes by value, not position: both lists hold 9, so edition 0 keeps eight files.
    if (EditionKind == 0) std::erase(chosen, 9);
    return ExecDbUpdateScript(CompanyFileStep(5, 0, 0, TDbUpdateTemplate::LateFiles, CompanyUpRange(1, 11), chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate500
