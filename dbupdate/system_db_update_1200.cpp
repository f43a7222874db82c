// Control step 12.0.0: the read-only mark of the data lists (step file).
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate1200 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(12, 0, 0, TDbUpdateTemplate::StrictFiles);
    step.SplitVersionInsert = true;
    step.Files = {{"sysup01.sql"}};
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate1200
