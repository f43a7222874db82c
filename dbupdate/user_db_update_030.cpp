// Company step 0.3.0: the version only.
#include "dbupdate/company_step_sql.h"

namespace r6UserDbUpdate030 {

// Builds a step for 0.3.0 with nothing appended to its InlineSql, and fills its list entry with
// BackupFlag 0.
TDbUpdateStep BuildStep() { return InlineCompanyStep(0, 3, 0); }

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 3, 0, "ハルベクス財務０９評価版 Ver0.3.0", "ハルベクス財務０９評価版 Ver0.3.0データへ更新します。", &ExecDbUpdateStep);
    rec.BackupFlag = 0;
}

}  // namespace r6UserDbUpdate030
