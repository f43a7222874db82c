// Company step 12.0.0: sales-management files in the transaction import, the
// individual statements' tax revision, journal input that can be prohibited;
// editions 1 and 2 also drop the favourites of the USB save-and-restore menu.
#include "dbupdate/company_step_common.h"

#include "db/common/accrecord.h"

namespace r6UserDbUpdate1200 {

// OPMENU.CLASS of the USB save-and-restore function's favourites.
constexpr int kUsbSaveRestoreMenuClass = 90;

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql"},
        {"hxzup02.sql"},
        {"hxzup03.sql", TStepFileUse::NotMedical},
    };
    TDbUpdateStep step = CompanyStrictStep(12, 0, 0, files);
    if (EditionKind == 1 || EditionKind == 2)
        step.TrailingSql = {"",
                            "/* USB保存・復元のお気に入りを削除 */",
                            "DELETE FROM OPMENU",
                            "WHERE CLASS=" + std::to_string(kUsbSaveRestoreMenuClass) + ";",
                            "COMMIT;"};
    return ExecDbUpdateScript(step);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate1200
