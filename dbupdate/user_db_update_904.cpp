// Company step 9.0.4: adjusting actuals in medium-term budgets; after the
// script the statement print settings of corporations and individuals are set.
#include "dbupdate/company_step_common.h"

#include "db/common/accrecord.h"
#include "platform/firebird/query.h"

namespace r6UserDbUpdate904 {

namespace {

// Runs the script files of the step and then StatementPrintSettings as follow-up work. That
// function leaves DATATYPE 3 alone and otherwise updates the KESSAN row with REC 1: corporate data
// takes the operator's values from SystemDef, other data gets zeros.
void StatementPrintSettings(platform::fb::Query& q)
{
    if (AccInf.DATATYPE == 3) return;   // medical statements keep their own settings
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("UPDATE KESSAN SET ZEROKAMOKUPRINT=:ZEROKAMOKUPRINT,ZEROPRINT=:ZEROPRINT,SONSHITUSANKAKU=:SONSHITUSANKAKU,");
    q.SQL.Add("SOTOWAKUKAHEN=:SOTOWAKUKAHEN,FUSAINOBUKAIPAGE=:FUSAINOBUKAIPAGE,HANBAIHIKUMIIRE=:HANBAIHIKUMIIRE,TEGATASOSAI=:TEGATASOSAI");
    q.SQL.Add("WHERE REC=1");
    // These zeros are what data other than corporate receives. The update sets all seven columns,
    // so earlier values in the row are replaced.
    int zeroAccounts = 0, zeroAmounts = 0;
    int loss = 0, frame = 0, pageBreak = 0, costOfSales = 0, bills = 0;
    if (AccInf.DATATYPE == 1) {
        // The operator's zero-amount mode: 1 accounts and amounts, 2 accounts only.
        zeroAccounts = SystemDef.ZeroPrint == 1 || SystemDef.ZeroPrint == 2 ? 1 : 0;
        // Mode 2 thus gives ZEROKAMOKUPRINT 1 and ZEROPRINT 0; mode 1 gives 1 for both, and any
        // other value 0 for both.
        zeroAmounts = SystemDef.ZeroPrint == 1 ? 1 : 0;
        // This and the next four values are copied as they stand, not reduced to 0 or 1.
        loss = SystemDef.SankakuPlus;
        frame = SystemDef.KingakuPlus;
        pageBreak = SystemDef.Reserve1;
        costOfSales = SystemDef.Reserve2Flag1;
        bills = SystemDef.Reserve2Flag2;
    }
    q.ParamByName("ZEROKAMOKUPRINT").SetInteger(zeroAccounts);
    q.ParamByName("ZEROPRINT").SetInteger(zeroAmounts);
    q.ParamByName("SONSHITUSANKAKU").SetInteger(loss);
    q.ParamByName("SOTOWAKUKAHEN").SetInteger(frame);
    q.ParamByName("FUSAINOBUKAIPAGE").SetInteger(pageBreak);
    q.ParamByName("HANBAIHIKUMIIRE").SetInteger(costOfSales);
    q.ParamByName("TEGATASOSAI").SetInteger(bills);
    q.ExecSQL();
}

}  // namespace

int ExecDbUpdateStep()
{
    const std::vector<TDbUpdateStepFile> files = {
        {"hxzup01.sql", TStepFileUse::NotMedical},
        {"hxzup02.sql"},
        {"hxzup03.sql"},
        {"hxzup04.sql", TStepFileUse::NotMedical},
        {"hxzup05.sql", TStepFileUse::MedicalOnly},
        {"hxzup06.sql", TStepFileUse::NotMedical},
        {"hxzup07.sql", TStepFileUse::MedicalOnly},
    };
    return ExecCompanyStepThenWork(CompanyStrictStep(9, 0, 4, files), &StatementPrintSettings);
}

void SetDbUpdateListRec(TDbUpdateListRec& rec) { rec.UpdateProc = &ExecDbUpdateStep; }

}  // namespace r6UserDbUpdate904
