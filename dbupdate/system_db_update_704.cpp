// Control step 7.0.4: the taxable-purchase settings (step file).
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate704 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(7, 0, 4, TDbUpdateTemplate::EarlyFiles);
    step.Files = {{"sysup01.sql"}};
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate704
