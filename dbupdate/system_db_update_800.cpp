// Control step 8.0.0: the personal-number administrator of the operators (step file).
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate800 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(8, 0, 0, TDbUpdateTemplate::StrictFiles);
    step.Files = {{"sysup01.sql"}};
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate800
