// Company step 0.3.2: the version only.
#include "dbupdate/company_step_sql.h"

namespace r6UserDbUpdate032 {

// Builds a step for 0.3.2 without appending SQL to it, and fills its list entry with BackupFlag
// set to 0.
TDbUpdateStep BuildStep() { return InlineCompanyStep(0, 3, 2); }

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 3, 2, "電子帳簿用ユーザーの追加", "電子帳簿用ユーザーを追加します。", &ExecDbUpdateStep);
    rec.BackupFlag = 0;
}

}  // namespace r6UserDbUpdate032
