// Company step 3.0.7: facility-group totals of medical data. The delete
// trigger of the account balances is made empty first when missing, so that
// the step files can alter it.
#include "dbupdate/company_file_steps.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

namespace r6UserDbUpdate307 {

namespace {

void EmptyDeleteTrigger(platform::fb::Query& q)
{
    if (CompanyTriggerExists(q, "KAMOKUSZ_AFTER_DELETE2")) return;
    q.ParamCheck = false;
    q.SQL.Clear();
    q.SQL.Add("CREATE TRIGGER KAMOKUSZ_AFTER_DELETE2 FOR KAMOKU_SZ");
    q.SQL.Add("ACTIVE AFTER DELETE POSITION 0");
    q.SQL.Add("AS");
    q.SQL.Add("DECLARE VARIABLE dvSITEN INTEGER;");
    q.SQL.Add("BEGIN");
    q.SQL.Add("END");
    q.ExecSQL();
    q.ParamCheck = true;
}

}  // namespace

int ExecDbUpdateStep()
{
    const int made = RunDbUpdateDirectWork(1, &EmptyDeleteTrigger);
    if (made != kDbUpdateDone) return made;
    const auto all = CompanyUpRange(1, 8);
    return ExecDbUpdateScript(CompanyFileStep(3, 0, 7, TDbUpdateTemplate::LateFiles, all,
                                              AccInf.IryouKubun == 1 ? all : std::vector<int>{1, 8}));
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate307
