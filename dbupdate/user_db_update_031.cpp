// Company step 0.3.1: the relay-server ID column of the company settings, the
// department-group balances procedure and the past-year balance marker.
#include "dbupdate/company_step_sql.h"

namespace r6UserDbUpdate031 {

namespace {

constexpr const char* kWebHolder = R"(ALTER TABLE ACCDEF1 ADD WEB_HOLDER VARCHAR(30) CHARACTER SET ASCII;
UPDATE ACCDEF1 SET WEB_HOLDER = '';
COMMIT;)";

// KAKOZAN of the opening-balance row marks whether past-year balances exist:
// the largest non-zero balance of slots other than -32, else 0.
constexpr const char* kMarker = R"(CREATE OR ALTER TRIGGER KAMOKU_PZ_AFTER_UPDATE FOR KAMOKU_PZ
ACTIVE AFTER UPDATE POSITION 0
AS
DECLARE VARIABLE VMAX NUMERIC(16,4);
BEGIN
  IF (NEW.NUKIZAN IS DISTINCT FROM OLD.NUKIZAN) THEN
  BEGIN
    VMAX = NULL;
    SELECT MAX(NUKIZAN) FROM KAMOKU_PZ
      WHERE SCODE = NEW.SCODE AND KCODE = NEW.KCODE AND HCODE = NEW.HCODE AND BCODE = NEW.BCODE
        AND NUKIZAN <> 0 AND MNUM <> -32
      INTO :VMAX;
    UPDATE KAMOKU_SZ SET KAKOZAN = COALESCE(:VMAX, 0)
      WHERE SCODE = NEW.SCODE AND KCODE = NEW.KCODE AND HCODE = NEW.HCODE AND BCODE = NEW.BCODE;
  END
END^)";

}  // namespace

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 3, 1);
    auto& sql = step.InlineSql;
    AppendSqlLines(sql, kWebHolder);
    sql.push_back("SET TERM ^ ;");
    AppendKanendoGroupZandaka(sql, "ALTER");
    AppendSqlLines(sql, kMarker);
    sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 3, 1, "３期比較集計プログラムの更新 他",
                        "３期比較集計プログラムを更新します。\r基本情報に通信フォルダー列を追加します。",
                        &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate031
