// Control step 3.0.7: the pages 10, 11 and 12 of the medical-corporation menu
// rights (levels above 1000) become 11, 12 and 10.
#include "dbupdate/control_db_update.h"

namespace r6SystemDbUpdate307 {

int ExecDbUpdateStep()
{
    TDbUpdateStep step = ControlDbUpdateStep(3, 0, 7, TDbUpdateTemplate::Inline);
    for (const auto& [from, to] : {std::pair{10, 100}, {11, 110}, {12, 120}, {110, 12}, {100, 11}, {120, 10}})
        step.InlineSql.push_back("UPDATE JOBCONTROL SET PAGENO=" + std::to_string(to) + " WHERE (LEVELNO>1000) AND (PAGENO=" +
                                 std::to_string(from) + ");");
    step.InlineSql.push_back("COMMIT;");
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6SystemDbUpdate307
