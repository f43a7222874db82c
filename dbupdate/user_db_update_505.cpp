// Company step 5.0.5: offsetting of bills in the corporate statements.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate505 {

// Builds the file list from IryouKubun, DATATYPE and the edition, then runs it.
int ExecDbUpdateStep()
{
    std::vector<int> chosen = {1, AccInf.IryouKubun == 1 ? 3 : 2};
    if (AccInf.DATATYPE != 2 && AccInf.DATATYPE != 3) {
        // The two tests overlap: edition 0 gets file 4, editions 1 and 2 file 5, another edition
        // both.
        if (EditionKind != 1 && EditionKind != 2) chosen.push_back(4);
        if (EditionKind != 0) chosen.push_back(5);
    }
    return ExecDbUpdateScript(CompanyFileStep(5, 0, 5, TDbUpdateTemplate::EarlyFiles, CompanyUpRange(1, 5), chosen));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate505
