// Company step 3.0.1: the journal update procedure revised.
#include "dbupdate/company_file_steps.h"

namespace r6UserDbUpdate301 {

int ExecDbUpdateStep() { return ExecDbUpdateScript(CompanyFileStep(3, 0, 1, TDbUpdateTemplate::LateFiles, {1}, {1})); }

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate301
