// Company step 1.0.3: for head-and-branch data the whole-company budgets and
// past-year balances cleared; the capital carry over every sub-account, the
// tax amounts by company, facility or department, and the department trial
// balance with its own and the common department's tax amounts.
#include "dbupdate/company_step_sql.h"

#include "db/common/accrecord.h"

#include <string>

namespace r6UserDbUpdate103 {

namespace {

std::string Two(int n) { return (n < 10 ? "0" : "") + std::to_string(n); }

std::string ZeigakuAdd()
{
    std::string text = "ALTER PROCEDURE SP_ZEIGAKU_ADD (\n"
                       "  PSISCODE VARCHAR(6) CHARACTER SET ASCII,\n"
                       "  PBUMCODE VARCHAR(6) CHARACTER SET ASCII,\n"
                       "  PTKCODE INTEGER";
    for (const char* p : {"KAR", "KAS", "HAIBUN"})
        for (int k = 1; k <= 16; ++k) text += std::string(",\n  ") + p + Two(k) + " NUMERIC(16,4)";
    text += ")\nRETURNS (";
    bool first = true;
    for (const char* p : {"RKAR", "RKAS"})
        for (int k = 1; k <= 16; ++k) {
            text += std::string(first ? "\n  " : ",\n  ") + p + Two(k) + " NUMERIC(16,4)";
            first = false;
        }
    text += ")\n"
            "AS\n"
            "DECLARE VARIABLE VMNUM INTEGER;\n"
            "DECLARE VARIABLE VKAR NUMERIC(16,4);\n"
            "DECLARE VARIABLE VKAS NUMERIC(16,4);\n"
            "DECLARE VARIABLE VRATE NUMERIC(16,4);\n"
            "DECLARE VARIABLE VBOTH INTEGER;\n"
            "BEGIN\n";
    for (int k = 1; k <= 16; ++k)
        text += "  RKAR" + Two(k) + " = COALESCE(KAR" + Two(k) + ", 0);\n  RKAS" + Two(k) + " = COALESCE(KAS" + Two(k) +
                ", 0);\n";
    text += "  -- Empty codes (not ' ', which is a code) widen the sum to the facility or the company.\n"
            "  VBOTH = IIF(COALESCE(CHAR_LENGTH(PSISCODE), 0) > 0 AND COALESCE(CHAR_LENGTH(PBUMCODE), 0) > 0, 1, 0);\n"
            "  FOR SELECT MNUM, COALESCE(SUM(KAR), 0), COALESCE(SUM(KAS), 0) FROM KAMOKU_TAX\n"
            "      WHERE KKUBUN = :PTKCODE AND MNUM BETWEEN 1 AND 16\n"
            "        AND (COALESCE(CHAR_LENGTH(:PSISCODE), 0) = 0 OR SCODE = :PSISCODE)\n"
            "        AND (COALESCE(CHAR_LENGTH(:PBUMCODE), 0) = 0 OR BCODE = :PBUMCODE)\n"
            "      GROUP BY MNUM INTO :VMNUM, :VKAR, :VKAS DO\n"
            "  BEGIN\n"
            "    IF (VBOTH = 1) THEN\n"
            "    BEGIN\n"
            "      VRATE = CASE VMNUM";
    for (int k = 1; k <= 16; ++k) text += " WHEN " + std::to_string(k) + " THEN HAIBUN" + Two(k);
    text += " ELSE 0 END;\n"
            "      VRATE = COALESCE(VRATE, 0);\n"
            "      VKAR = FLOOR(0.5 + CAST(VKAR AS DOUBLE PRECISION) * VRATE);\n"
            "      VKAS = FLOOR(0.5 + CAST(VKAS AS DOUBLE PRECISION) * VRATE);\n"
            "    END\n";
    for (int k = 1; k <= 16; ++k)
        text += "    IF (VMNUM = " + std::to_string(k) + ") THEN BEGIN RKAR" + Two(k) + " = RKAR" + Two(k) +
                " + VKAR; RKAS" + Two(k) + " = RKAS" + Two(k) + " + VKAS; END\n";
    return text + "  END\n  SUSPEND;\nEND^";
}

}  // namespace

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(1, 0, 3);
    auto& sql = step.InlineSql;
    if (AccInf.SITEN == 1)
        AppendSqlLines(sql, "UPDATE KAMOKU_PZ SET NUKIZAN = 0, ZEIGAKU = 0 WHERE SCODE = ' ';\n"
                            "UPDATE KAMOKU_SZ SET KAKOZAN = 0 WHERE SCODE = ' ';\n"
                            "UPDATE KAMOKU_MS SET BYOSAN = 0 WHERE SCODE = ' ';\n"
                            "COMMIT;");
    sql.push_back("SET TERM ^ ;");
    AppendSqlLines(sql, r6UserDbUpdate033::MotoireKinProcedure(true));
    AppendSqlLines(sql, ZeigakuAdd());
    AppendSisanhyoBumon(sql, "ALTER", 103);
    sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 1, 0, 3, "本・支店管理データの予算または過年度残高を調整 他",
                        "１）本・支店管理データの予算または過年度残高を調整します。\r"
                        "２）定形試算表の共通部門集計を適正に処理出来るように修正します。",
                        &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate103
