// Control step 11.0.1: the new era and the cloud-share mark of the data lists
// (step files); the era table is read again afterwards.
#include "db/data_module.h"
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate1101 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(11, 0, 1, TDbUpdateTemplate::StrictFiles);
    step.SplitVersionInsert = true;
    step.Files = {{"sysup01.sql"}, {"sysup02.sql"}};
    const int result = ExecDbUpdateScript(step);
    // Whatever the script did, unless nothing ran for a missing file.
    if (result != kDbUpdateFileMissing && DM) {
        const bool connectHere = !DM->IBDatabaseDEF.Connected();
        if (!connectHere || DM->fnAccDefConnected(SystemDef.HostName, 1)) {
            DM->fnGetGengo();
            if (connectHere) {
                try {
                    DM->IBDatabaseDEF.Close();
                } catch (...) {
                    DM->IBDatabaseDEF.ForceClose();
                }
            }
        }
    }
    return result;
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate1101
