// Company step 0.2.1: the past-year balances repaired. The current year's
// allocation rates copied to the same cells of the two earlier years, and the
// whole-company past-year balances of accounts kept per department cleared.
#include "dbupdate/company_step_sql.h"

namespace r6UserDbUpdate021 {

namespace {

constexpr const char* kRepair = R"(SET TERM ^ ;
CREATE PROCEDURE ONE_TIME_PROC
AS
DECLARE VARIABLE VSCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VKCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VHCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VBCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VMNUM INTEGER;
DECLARE VARIABLE VHAIBUN NUMERIC(16,4);
BEGIN
  FOR SELECT SCODE, KCODE, HCODE, BCODE, MNUM, HAIBUN FROM KAMOKU_PZ
      WHERE MNUM BETWEEN 1 AND 16
      ORDER BY SCODE, KCODE, HCODE, BCODE, MNUM
      INTO :VSCODE, :VKCODE, :VHCODE, :VBCODE, :VMNUM, :VHAIBUN DO
    UPDATE KAMOKU_PZ SET HAIBUN = :VHAIBUN
      WHERE SCODE = :VSCODE AND KCODE = :VKCODE AND HCODE = :VHCODE AND BCODE = :VBCODE
        AND (MNUM = :VMNUM - 16 OR MNUM = :VMNUM - 32);
  FOR SELECT DISTINCT SCODE, KCODE, HCODE FROM KAMOKU_VIEW WHERE BCODE <> ' '
      INTO :VSCODE, :VKCODE, :VHCODE DO
    UPDATE KAMOKU_PZ SET NUKIZAN = 0, ZEIGAKU = 0
      WHERE SCODE = :VSCODE AND KCODE = :VKCODE AND HCODE = :VHCODE AND BCODE = ' ' AND MNUM <= 0;
END^
SET TERM ; ^
EXECUTE PROCEDURE ONE_TIME_PROC;
Commit;
DROP PROCEDURE ONE_TIME_PROC;)";

}  // namespace

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 2, 1);
    AppendSqlLines(step.InlineSql, kRepair);
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 2, 1, "過年度残高の修復 ", "過年度残高を修復します。", &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate021
