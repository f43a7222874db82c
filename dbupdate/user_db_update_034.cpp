// Company step 0.3.4: the system-account look-up answers '' for an unknown
// name, and the receivables accounts move to the quick-asset group 1130 of
// the trial balances.
#include "dbupdate/company_step_sql.h"

#include <string>

namespace r6UserDbUpdate034 {

namespace {

// Replaces the look-up procedure and regroups accounts and trial-balance rows in one script. The
// aggregate SELECT returns a row even without a match, with a NULL that COALESCE turns into '', so
// the procedure answers exactly one row; of several codes with the same name the lowest is taken.
constexpr const char* kLookup = R"(SET TERM ^ ;
ALTER PROCEDURE SYSKMKCODEINF (
  TXT VARCHAR(40) CHARACTER SET SJIS_0208)
RETURNS (
  CODE VARCHAR(6) CHARACTER SET ASCII)
AS
BEGIN
  CODE = NULL;
  SELECT MIN(KCODE) FROM ACCDEF2 WHERE KNAME = :TXT INTO :CODE;
  CODE = COALESCE(CODE, '');
  SUSPEND;
END^
SET TERM ; ^
UPDATE KAMOKUMST SET GROUPM2 = '1130' WHERE KCODE IN ('1141', '1142', '1143', '1145', '1146', '1147');)";

}  // namespace

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 3, 4);
    auto& sql = step.InlineSql;
    AppendSqlLines(sql, kLookup);
    // REC 7 to 12 become SUBREC 1 to 6 of group 1130 in both tables: REC 9, for example, gets
    // SUBREC 3.
    for (const char* table : {"EXTERA4", "EXTERA3"})
        for (int rec = 7; rec <= 12; ++rec)
            sql.push_back(std::string("UPDATE ") + table + " SET KGROUP = '1130', SUBREC = " + std::to_string(rec - 6) +
                          " WHERE REC = " + std::to_string(rec) + ";");
    sql.push_back("COMMIT;");
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 3, 4, "特定科目コード取得プログラムの変更 他",
                        "特定科目コード取得プログラムを変更します。\r試算表用の当座資産分類コードを変更します。",
                        &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate034
