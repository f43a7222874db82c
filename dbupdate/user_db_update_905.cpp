// Company step 9.0.5: the batch adjustment of medium-term budgets; editions 1
// and 2 then clear the journal rows' DNUM.
#include "dbupdate/company_step_common.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

namespace r6UserDbUpdate905 {

namespace {

void ClearDnum(platform::fb::Query& q) { ExecCompanySql(q, {"UPDATE SIWAKE SET DNUM=0"}); }

}  // namespace

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql", TStepFileUse::NotMedical},
        {"hxzup02.sql", TStepFileUse::MedicalOnly},
    };
    std::function<void(platform::fb::Query&)> work;
    if (EditionKind == 1 || EditionKind == 2) work = &ClearDnum;
    return ExecCompanyStepThenWork(CompanyStrictStep(9, 0, 5, files), work);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate905
