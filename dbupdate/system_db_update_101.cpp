// Control step 1.0.1: the data lists' folders as the data folder is spelt.
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate101 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(1, 0, 1, TDbUpdateTemplate::Inline);
    // Only a client of a data server rewrites the lists' folders.
    if (ConnectMode == 1) step.InlineSql = {DataListUpdateCall(), "COMMIT;"};
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate101
