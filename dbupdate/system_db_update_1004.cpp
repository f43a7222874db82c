// Control step 10.0.4: the approver kind of operator (step file).
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate1004 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(10, 0, 4, TDbUpdateTemplate::StrictFiles);
    step.Files = {{"sysup01.sql"}};
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate1004
