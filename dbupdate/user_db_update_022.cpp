// Company step 0.2.2: the account master's fourth group code GROUPM0 with the
// account view and every procedure that reads it rebuilt, the chart settings,
// the fixed-asset journal defaults and the cash-flow statement reloaded, two
// blue-return tables reshaped and the breakdown statement tables created.
// Guarded by GROUPM0: a database that has it only gets the version row.
#include "dbupdate/cashflow_defaults.h"
#include "dbupdate/company_proc_sql.h"
#include "dbupdate/company_step_sql.h"

#include <string>
#include <utility>
#include <vector>

namespace r6UserDbUpdate022 {

// Inside the step's own namespace, so that it reaches no other source.
using namespace procsql;

namespace {

constexpr const char* kChartAndAssets = R"(DROP TABLE CHARTINF;
CREATE TABLE CHARTINF (
  OPCODE INTEGER NOT NULL,
  CTYPE1 INTEGER DEFAULT 0,
  CTYPE2 INTEGER DEFAULT 0,
  CTYPE3 INTEGER DEFAULT 0,
  CTYPE4 INTEGER DEFAULT 0,
  BAKCOL INTEGER DEFAULT 16777215,
  FORCOL INTEGER DEFAULT 0,
  GRID INTEGER DEFAULT 3,
  FONTSIZE INTEGER DEFAULT 2,
  ECOL1 INTEGER DEFAULT 16711680,
  ECOL2 INTEGER DEFAULT 65535,
  ECOL3 INTEGER DEFAULT 255,
  ECOL4 INTEGER DEFAULT 16776960,
  THREE_D INTEGER DEFAULT 20,
  HANREI INTEGER DEFAULT 1,
  TANI INTEGER DEFAULT 0,
  HASUU INTEGER DEFAULT 0,
  RESERVE1 INTEGER DEFAULT 0,
  RESERVE2 INTEGER DEFAULT 0,
  RESERVE3 INTEGER DEFAULT 0,
  CONSTRAINT PK_CHARTINF PRIMARY KEY (OPCODE));
SET GENERATOR KSSETSWKINIT_GEN TO 0;
SET GENERATOR KSSETSWK_GEN TO 0;
DELETE FROM KS_SETSWK_INIT;
DELETE FROM KS_SETSWK;)";

constexpr const char* kRebuildSettings = R"(SET TERM ^ ;
CREATE PROCEDURE ONE_TIME_PROC
AS
DECLARE VARIABLE VSCODE VARCHAR(6) CHARACTER SET ASCII;
BEGIN
  FOR SELECT SCODE FROM SISETUMST INTO :VSCODE DO
    EXECUTE PROCEDURE SP_KS_INSSETSWK_CALL_SISETU (:VSCODE);
END^
SET TERM ; ^
EXECUTE PROCEDURE ONE_TIME_PROC;
COMMIT;
DROP PROCEDURE ONE_TIME_PROC;
COMMIT;)";

constexpr const char* kBlueReturn = R"(ALTER TABLE AO_SINKOKU ADD TEGAKI INTEGER DEFAULT 0;
UPDATE AO_SINKOKU SET TEGAKI = 0;
COMMIT;
RECREATE TABLE AO_RISI (
  REC INTEGER NOT NULL,
  SIHARAISAKI1 VARCHAR(20) CHARACTER SET SJIS_0208,
  SIHARAISAKI2 VARCHAR(20) CHARACTER SET SJIS_0208,
  KIMATU CURRENCY,
  RISI CURRENCY,
  KEIHI CURRENCY,
  CONSTRAINT PK_AO_RISI PRIMARY KEY (REC));
RECREATE TABLE AO_FUDOUSAN (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KUBUN VARCHAR(6) CHARACTER SET SJIS_0208,
  YOUTO VARCHAR(6) CHARACTER SET SJIS_0208,
  SHOZAITI VARCHAR(30) CHARACTER SET SJIS_0208,
  TINSYAKU VARCHAR(30) CHARACTER SET SJIS_0208,
  KAISI_YY INTEGER DEFAULT 0,
  KAISI_MM INTEGER DEFAULT 0,
  SHUURYOU_YY INTEGER DEFAULT 0,
  SHUURYOU_MM INTEGER DEFAULT 0,
  MENSEKI CURRENCY,
  GETUGAKU CURRENCY,
  NENGAKU CURRENCY,
  REIKIN CURRENCY,
  KENRIKIN CURRENCY,
  KOUSINRYOU CURRENCY,
  MEIGIRYOU CURRENCY,
  SIKIKIN CURRENCY,
  CONSTRAINT PK_AO_FUDOUSAN PRIMARY KEY (REC));
INSERT INTO AO_RISI (REC, SIHARAISAKI1, SIHARAISAKI2, KIMATU, RISI, KEIHI) VALUES (1, '', '', 0, 0, 0);
INSERT INTO AO_RISI (REC, SIHARAISAKI1, SIHARAISAKI2, KIMATU, RISI, KEIHI) VALUES (2, '', '', 0, 0, 0);
COMMIT;
ALTER TABLE KAMOKUMST ADD GROUPM0 AC_CODE;
UPDATE KAMOKUMST SET GROUPM0 = GROUPM1;
COMMIT;)";

// Dropped before the view, which they depend on, in this order.
const std::vector<const char*> kDropOrder = {
    "SP_BUMONKAISIZAN_COUNT",   "SP_BUMONKAISIZAN_LIST",         "SP_KAISIZAN_COUNT",
    "SP_KAISIZAN_LIST",         "SP_KANENDOZAN_YOMIKOMI",        "SP_KANENDO_BUMON_GROUPZANDAKA",
    "SP_KANENDO_BUMON_ZANDAKA", "SP_KANENDO_ZANDAKA",            "SP_MB_SELECT_KANENDOZAN",
    "SP_MB_SELECT_YOSAN",       "SP_MB_SELECT_YOSOKU",           "SP_MB_UPDATE_JISSEKIYOSAN",
    "SP_SISANHYO_BUMON",        "SP_SISANHYO_BUMON_GROUP",       "SP_YOSAN_READ",
    "SP_ZENKURI"};

constexpr const char* kView = R"(CREATE VIEW KAMOKU_VIEW (
  SCODE, SNAME, GROUPM0, GROUPM1, GROUPM2, KCODE, USERCODE, KNAME, DAC, BCODE, BNAME, BPFLG,
  HCODE, HNAME, KAISIZAN)
AS
SELECT Z.SCODE, S.SNAME, K.GROUPM0, K.GROUPM1, K.GROUPM2, Z.KCODE, K.USERCODE, K.KNAME, K.DAC,
  Z.BCODE, B.BNAME, K.BPFLG, Z.HCODE, H.HNAME, Z.KAISIZAN
FROM KAMOKU_SZ Z
INNER JOIN SISETUMST S ON (Z.SCODE = S.SCODE)
INNER JOIN BUMONMST B ON (Z.BCODE = B.BCODE)
INNER JOIN KAMOKUMST K ON (Z.KCODE = K.KCODE)
INNER JOIN HOJOMST H ON (Z.KCODE = H.KCODE AND Z.HCODE = H.HCODE);)";

const std::string kC = kCode;
const std::string kA = kAmount;

std::string OpeningBalanceLists()
{
    return R"(CREATE PROCEDURE SP_BUMONKAISIZAN_COUNT (
  PSCODE VARCHAR(6) CHARACTER SET ASCII)
RETURNS (
  RECCOUNT INTEGER)
AS
BEGIN
  SELECT COUNT(*) FROM KAMOKU_VIEW V
    WHERE V.SCODE = :PSCODE AND V.BCODE = '00'
      AND (V.HCODE <> ' ' OR (SELECT COUNT(*) FROM KAMOKU_SZ Z
                               WHERE Z.SCODE = :PSCODE AND Z.KCODE = V.KCODE AND Z.BCODE = '00') < 2)
    INTO :RECCOUNT;
  SUSPEND;
END^
CREATE PROCEDURE SP_BUMONKAISIZAN_LIST (
  PSCODE VARCHAR(6) CHARACTER SET ASCII)
RETURNS (
  BCODE VARCHAR(6) CHARACTER SET ASCII,
  KGROUP VARCHAR(6) CHARACTER SET ASCII,
  KCODE VARCHAR(6) CHARACTER SET ASCII,
  USERCODE VARCHAR(6) CHARACTER SET ASCII,
  HCODE VARCHAR(6) CHARACTER SET ASCII,
  KNAME VARCHAR(28),
  HNAME VARCHAR(28),
  HCNT INTEGER,
  DAC INTEGER,
  KAISIZAN NUMERIC(16,4),
  BUMGOUKEI NUMERIC(16,4))
AS
BEGIN
  FOR SELECT DISTINCT V.BCODE, V.GROUPM0, V.KCODE, V.USERCODE, V.HCODE, V.KNAME, V.HNAME, V.DAC, V.KAISIZAN
      FROM KAMOKU_VIEW V
      WHERE V.SCODE = :PSCODE AND V.BCODE <> ' '
      ORDER BY V.BCODE, V.GROUPM0, V.USERCODE, V.HCODE
      INTO :BCODE, :KGROUP, :KCODE, :USERCODE, :HCODE, :KNAME, :HNAME, :DAC, :KAISIZAN DO
  BEGIN
    SELECT COALESCE(SUM(Z.KAISIZAN), 0) FROM KAMOKU_SZ Z
      WHERE Z.SCODE = :PSCODE AND Z.KCODE = :KCODE AND Z.HCODE = :HCODE AND Z.BCODE <> ' '
      INTO :BUMGOUKEI;
    HCNT = 0;
    IF (HCODE = ' ') THEN
      SELECT COUNT(*) FROM KAMOKU_SZ Z WHERE Z.SCODE = :PSCODE AND Z.KCODE = :KCODE AND Z.BCODE = :BCODE
        INTO :HCNT;
    SUSPEND;
  END
END^
CREATE PROCEDURE SP_KAISIZAN_LIST (
  PSCODE VARCHAR(6) CHARACTER SET ASCII,
  PSHOKUTI VARCHAR(6) CHARACTER SET ASCII)
RETURNS (
  KGROUP VARCHAR(6) CHARACTER SET ASCII,
  KCODE VARCHAR(6) CHARACTER SET ASCII,
  USERCODE VARCHAR(6) CHARACTER SET ASCII,
  KNAME VARCHAR(14),
  HCODE VARCHAR(6) CHARACTER SET ASCII,
  HNAME VARCHAR(14),
  DAC INTEGER,
  BPFLG CHAR(1) CHARACTER SET ASCII,
  KAISIZAN NUMERIC(16,4),
  BUMONZAN NUMERIC(16,4))
AS
DECLARE VARIABLE VSHOKUTI VARCHAR(6) CHARACTER SET ASCII;
BEGIN
  SELECT CODE FROM SYSKMKCODEINF('諸口') INTO :VSHOKUTI;
  FOR SELECT DISTINCT V.GROUPM0, V.USERCODE, V.KCODE, V.KNAME, V.HCODE, V.HNAME, V.DAC, V.BPFLG
      FROM KAMOKU_VIEW V
      WHERE V.SCODE = :PSCODE AND V.KCODE IS DISTINCT FROM :VSHOKUTI
        AND (V.HCODE <> ' ' OR (SELECT COUNT(*) FROM KAMOKU_SZ Z
                                 WHERE Z.SCODE = :PSCODE AND Z.KCODE = V.KCODE
                                   AND (Z.BCODE = ' ' OR Z.BCODE = '00')) < 2)
      ORDER BY V.GROUPM0, V.KCODE, V.HCODE
      INTO :KGROUP, :USERCODE, :KCODE, :KNAME, :HCODE, :HNAME, :DAC, :BPFLG DO
  BEGIN
    SELECT COALESCE(SUM(Z.KAISIZAN), 0),
           COALESCE(SUM(IIF(Z.BCODE <> '00' AND Z.BCODE <> ' ', Z.KAISIZAN, 0)), 0)
      FROM KAMOKU_SZ Z WHERE Z.SCODE = :PSCODE AND Z.KCODE = :KCODE AND Z.HCODE = :HCODE
      INTO :KAISIZAN, :BUMONZAN;
    SUSPEND;
  END
END^
CREATE PROCEDURE SP_KAISIZAN_COUNT (
  PSCODE VARCHAR(6) CHARACTER SET ASCII,
  PSHOKUTI VARCHAR(6) CHARACTER SET ASCII)
RETURNS (
  RECCOUNT INTEGER)
AS
BEGIN
  SELECT COUNT(*) FROM SP_KAISIZAN_LIST(:PSCODE, :PSHOKUTI) INTO :RECCOUNT;
  SUSPEND;
END^
)";
}

// The 48 past-year columns filled from a grouped KAMOKU_PZ cursor.
std::string PickZan(const std::string& indent)
{
    std::vector<std::pair<int, std::string>> keys;
    for (int m = -32; m <= 15; ++m) keys.emplace_back(m, ZanName(m));
    return Pick("VMNUM", keys, "VAMT", indent);
}

std::string PickYosan15(const std::string& indent)
{
    std::vector<std::pair<int, std::string>> keys;
    for (int m = 1; m <= 15; ++m) keys.emplace_back(m, "YOSAN" + Two(m));
    return Pick("VMNUM", keys, "VAMT", indent);
}

// Months 1-12 from slots 1-3, 5-7, 9-11, 13-15.
std::vector<std::pair<int, std::string>> MonthSlots(const std::string& prefix, bool pad)
{
    std::vector<std::pair<int, std::string>> keys;
    for (int m = 1; m <= 12; ++m) keys.emplace_back(m + (m - 1) / 3, prefix + (pad ? Two(m) : std::to_string(m)));
    return keys;
}

std::string Yomikomi()
{
    const auto zan = ZanNames();
    return "CREATE PROCEDURE SP_KANENDOZAN_YOMIKOMI (\n"
           "  PSCODE " + kC + ",\n  PBCODE " + kC + ")\n"
           "RETURNS (\n  KGROUP " + kC + ",\n  USERCODE " + kC + ",\n  KCODE " + kC + ",\n  KNAME VARCHAR(14),\n"
           "  HCODE " + kC + ",\n  HNAME VARCHAR(14),\n  BSPL VARCHAR(1) CHARACTER SET ASCII,\n  TAISHAKU INTEGER,\n" +
           Declare(zan, kA) + ")\n"
           "AS\n"
           "DECLARE VARIABLE VKAISINO INTEGER;\n"
           "DECLARE VARIABLE VLIMIT INTEGER;\n"
           "DECLARE VARIABLE VMNUM INTEGER;\n"
           "DECLARE VARIABLE VAMT NUMERIC(16,4);\n"
           "BEGIN\n"
           "  SELECT KAISINO FROM ACCDEF1 WHERE REC = 1 INTO :VKAISINO;\n"
           "  VKAISINO = COALESCE(VKAISINO, 1);\n"
           "  -- The slot limit: past-year slots below the slot after the start month's.\n"
           "  VLIMIT = CASE VKAISINO WHEN 1 THEN 1 WHEN 2 THEN 2 WHEN 3 THEN 4 WHEN 4 THEN 5 WHEN 5 THEN 6\n"
           "    WHEN 6 THEN 8 WHEN 7 THEN 9 WHEN 8 THEN 10 WHEN 9 THEN 12 WHEN 10 THEN 13 WHEN 11 THEN 14\n"
           "    WHEN 12 THEN 16 ELSE 1 END;\n"
           "  FOR SELECT DISTINCT V.GROUPM0, V.USERCODE, V.KCODE, V.KNAME, V.HCODE, V.HNAME, V.BPFLG, V.DAC\n"
           "      FROM KAMOKU_VIEW V\n"
           "      WHERE (:PSCODE = ' ' OR V.SCODE = :PSCODE) AND (:PBCODE = ' ' OR V.BCODE = :PBCODE)\n"
           "        AND V.GROUPM0 IS DISTINCT FROM '9900'\n"
           "      ORDER BY V.GROUPM0, V.USERCODE, V.HCODE\n"
           "      INTO :KGROUP, :USERCODE, :KCODE, :KNAME, :HCODE, :HNAME, :BSPL, :TAISHAKU DO\n"
           "  BEGIN\n" +
           Assign(zan, "0") +
           "    FOR SELECT P.MNUM, COALESCE(SUM(P.NUKIZAN), 0) FROM KAMOKU_PZ P\n"
           "        WHERE (:PSCODE = ' ' OR P.SCODE = :PSCODE) AND (:PBCODE = ' ' OR P.BCODE = :PBCODE)\n"
           "          AND P.KCODE = :KCODE AND P.HCODE = :HCODE AND P.MNUM < :VLIMIT\n"
           "        GROUP BY P.MNUM INTO :VMNUM, :VAMT DO\n"
           "    BEGIN\n" +
           PickZan("      ") +
           "    END\n"
           "    SUSPEND;\n"
           "  END\n"
           "END^\n";
}

// Budgets and past-year balances per account and sub-account. filter: the
// departments summed (a condition on column BCODE of KAMOKU_SZ, KAMOKU_MS
// and KAMOKU_PZ); facility: the condition on SCODE; limit: the slot bound.
std::string ZandakaBody(const std::string& facility, const std::string& filter, const std::string& limit,
                        bool byCode = false)
{
    const auto zan = ZanNames();
    const auto yosan = Names("YOSAN", 1, 15);
    auto on = [](std::string cond, const std::string& alias) {
        for (std::size_t at = 0; (at = cond.find("@.", at)) != std::string::npos;) cond.replace(at, 2, alias + ".");
        return cond;
    };
    return "AS\n"
           "DECLARE VARIABLE VKAISINO INTEGER;\n"
           "DECLARE VARIABLE VGROUP VARCHAR(6) CHARACTER SET ASCII;\n"
           "DECLARE VARIABLE VMNUM INTEGER;\n"
           "DECLARE VARIABLE VAMT NUMERIC(16,4);\n"
           "BEGIN\n"
           "  SELECT KAISINO FROM ACCDEF1 WHERE REC = 1 INTO :VKAISINO;\n"
           "  VKAISINO = COALESCE(VKAISINO, 1);\n"
           "  FOR SELECT DISTINCT K.GROUPM0, K.USERCODE, Z.KCODE, Z.HCODE\n"
           "      FROM KAMOKU_SZ Z JOIN KAMOKUMST K ON (K.KCODE = Z.KCODE)\n"
           "      WHERE " + on(facility, "Z") + " AND " + on(filter, "Z") + "\n"
           "      ORDER BY " + (byCode ? "Z.KCODE, Z.HCODE" : "K.GROUPM0, K.USERCODE, Z.HCODE") + "\n"
           "      INTO :VGROUP, :USERCODE, :KCODE, :HCODE DO\n"
           "  BEGIN\n" +
           Assign(yosan, "0") + Assign(zan, "0") +
           "    FOR SELECT M.MNUM, COALESCE(SUM(M.BYOSAN), 0) FROM KAMOKU_MS M\n"
           "        WHERE " + on(facility, "M") + " AND " + on(filter, "M") + "\n"
           "          AND M.KCODE = :KCODE AND M.HCODE = :HCODE AND M.MNUM BETWEEN 1 AND 15\n"
           "        GROUP BY M.MNUM INTO :VMNUM, :VAMT DO\n"
           "    BEGIN\n" +
           PickYosan15("      ") +
           "    END\n"
           "    FOR SELECT P.MNUM, COALESCE(SUM(P.NUKIZAN), 0) FROM KAMOKU_PZ P\n"
           "        WHERE " + on(facility, "P") + " AND " + on(filter, "P") + "\n"
           "          AND P.KCODE = :KCODE AND P.HCODE = :HCODE AND P.MNUM < " + limit + "\n"
           "        GROUP BY P.MNUM INTO :VMNUM, :VAMT DO\n"
           "    BEGIN\n" +
           PickZan("      ") +
           "    END\n"
           "    SUSPEND;\n"
           "  END\n"
           "END^\n";
}

std::string ZandakaOutputs()
{
    return "RETURNS (\n  USERCODE " + kC + ",\n  KCODE " + kC + ",\n  HCODE " + kC + ",\n" + Declare(ZanNames(), kA) +
           ",\n" + Declare(Names("YOSAN", 1, 15), kA) + ")\n";
}

// revision 22: past-year slots below KAISINO, accounts in group order; from
// 101 every slot and accounts in code order.
std::string KanendoZandaka(const std::string& verb = "CREATE", int revision = 22)
{
    return verb + " PROCEDURE SP_KANENDO_ZANDAKA (\n  PSCODE " + kC + ")\n" + ZandakaOutputs() +
           ZandakaBody("(COALESCE(CHAR_LENGTH(:PSCODE), 0) = 0 OR @.SCODE = :PSCODE)", "1 = 1",
                       revision >= 101 ? "16" : ":VKAISINO", revision >= 101);
}

// Department rows of one account and sub-account, with the common department
// '00' allocated by the department's rates when PHIBUN is 1.
std::string KanendoBumonZandaka(const std::string& verb = "CREATE", int revision = 22)
{
    const auto zan = ZanNames();
    const auto yosan = Names("YOSAN", 1, 15);
    const auto rates = Names("VR", 1, 16);
    std::string text = verb + " PROCEDURE SP_KANENDO_BUMON_ZANDAKA (\n  PSCODE " + kC + ",\n  PBCODE " + kC +
                       ",\n  PHIBUN INTEGER)\n" + ZandakaOutputs();
    text += "AS\n"
            "DECLARE VARIABLE VKAISINO INTEGER;\n"
            "DECLARE VARIABLE VGROUP VARCHAR(6) CHARACTER SET ASCII;\n"
            "DECLARE VARIABLE VMNUM INTEGER;\n"
            "DECLARE VARIABLE VAMT NUMERIC(16,4);\n"
            "DECLARE VARIABLE VCOMMON NUMERIC(16,4);\n"
            "DECLARE VARIABLE VRATE NUMERIC(16,4);\n" +
            Variables(rates, kA) +
            "BEGIN\n"
            "  SELECT KAISINO FROM ACCDEF1 WHERE REC = 1 INTO :VKAISINO;\n"
            "  VKAISINO = COALESCE(VKAISINO, 1);\n"
            "  FOR SELECT DISTINCT K.GROUPM0, K.USERCODE, Z.KCODE\n"
            "      FROM KAMOKU_SZ Z JOIN KAMOKUMST K ON (K.KCODE = Z.KCODE)\n"
            "      WHERE Z.SCODE = :PSCODE AND Z.BCODE = :PBCODE\n"
            "      ORDER BY " + (revision >= 101 ? "Z.KCODE" : "K.GROUPM0, K.USERCODE") + "\n"
            "      INTO :VGROUP, :USERCODE, :KCODE DO\n"
            "  BEGIN\n" +
            Assign(rates, "0") +
            "    IF (PHIBUN = 1) THEN\n"
            "      SELECT ";
    for (int k = 1; k <= 16; ++k) text += std::string(k > 1 ? ", " : "") + "COALESCE(HAIBUN" + Two(k) + ", 0)";
    text += "\n        FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = ' ' AND BCODE = :PBCODE\n"
            "        INTO ";
    for (int k = 1; k <= 16; ++k) text += std::string(k > 1 ? ", " : "") + ":VR" + Two(k);
    text += ";\n"
            "    FOR SELECT HCODE FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :PBCODE\n"
            "        ORDER BY HCODE INTO :HCODE DO\n"
            "    BEGIN\n" +
            Assign(yosan, "0", "      ") + Assign(zan, "0", "      ") +
            "      FOR SELECT MNUM, COALESCE(BYOSAN, 0) FROM KAMOKU_MS\n"
            "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = :PBCODE AND MNUM < 16\n"
            "          INTO :VMNUM, :VAMT DO\n"
            "      BEGIN\n"
            "        IF (PHIBUN = 1) THEN\n"
            "        BEGIN\n"
            "          VRATE = " + RateOfSlot("VMNUM", rates) + ";\n"
            "          IF (PBCODE = '00') THEN\n"
            "            VAMT = " + Share("VAMT", "VRATE") + ";\n"
            "          ELSE\n"
            "          BEGIN\n"
            "            SELECT COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS\n"
            "              WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = '00' AND MNUM = :VMNUM INTO :VCOMMON;\n"
            "            VAMT = VAMT + " + Share("VCOMMON", "VRATE") + ";\n"
            "          END\n"
            "        END\n" +
            PickYosan15("        ") +
            "      END\n"
            "      FOR SELECT MNUM, COALESCE(NUKIZAN, 0), COALESCE(HAIBUN, 0) FROM KAMOKU_PZ\n"
            "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = :PBCODE\n"
            "            AND MNUM < " + (revision >= 101 ? "16" : ":VKAISINO") + "\n"
            "          INTO :VMNUM, :VAMT, :VRATE DO\n"
            "      BEGIN\n"
            "        IF (PHIBUN = 1) THEN\n"
            "        BEGIN\n"
            "          IF (PBCODE = '00') THEN\n"
            "            VAMT = " + Share("VAMT", "VRATE") + ";\n"
            "          ELSE\n"
            "          BEGIN\n"
            "            VCOMMON = 0;\n"
            "            SELECT COALESCE(NUKIZAN, 0) FROM KAMOKU_PZ\n"
            "              WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :HCODE AND BCODE = '00'\n"
            "                AND MNUM = :VMNUM INTO :VCOMMON;\n"
            "            VAMT = VAMT + " + Share("COALESCE(VCOMMON, 0)", "VRATE") + ";\n"
            "          END\n"
            "        END\n" +
            PickZan("        ") +
            "      END\n"
            "      SUSPEND;\n"
            "    END\n"
            "  END\n"
            "END^\n";
    return text;
}

// Rows of the account rows (sub-account ' ') by account, one per account when
// the next begins and after the last. select: the grouped cursor giving
// VGROUP, VKCODE, VKNAME, VDAC, VMNUM, VAMT in account order; outputs: the
// amount columns; pick: their assignments from VMNUM/VAMT.
std::string ControlBreak(const std::string& name, const std::string& extraInput, const std::string& outputs,
                         const std::vector<std::string>& amounts, const std::string& select, const std::string& pick,
                         bool withDac)
{
    return "CREATE PROCEDURE " + name + " (\n  PSCODE " + kC + ",\n  PBCODE " + kC + extraInput + ")\n"
           "RETURNS (\n  KGROUP " + kC + ",\n  KCODE " + kC + ",\n  BCODE " + kC +
           ",\n  KNAME VARCHAR(14),\n  BNAME VARCHAR(14)" + (withDac ? ",\n  DAC INTEGER" : "") + ",\n" + outputs +
           ")\n"
           "AS\n"
           "DECLARE VARIABLE VPREV VARCHAR(6) CHARACTER SET ASCII;\n"
           "DECLARE VARIABLE VGROUP VARCHAR(6) CHARACTER SET ASCII;\n"
           "DECLARE VARIABLE VKCODE VARCHAR(6) CHARACTER SET ASCII;\n"
           "DECLARE VARIABLE VKNAME VARCHAR(14);\n"
           "DECLARE VARIABLE VDAC INTEGER;\n"
           "DECLARE VARIABLE VMNUM INTEGER;\n"
           "DECLARE VARIABLE VAMT NUMERIC(16,4);\n"
           "BEGIN\n"
           "  IF (PBCODE IS NULL OR PBCODE = '') THEN PBCODE = ' ';\n"
           "  BCODE = '';\n"
           "  BNAME = '';\n"
           "  IF (PBCODE <> ' ') THEN\n"
           "  BEGIN\n"
           "    BCODE = PBCODE;\n"
           "    SELECT BNAME FROM BUMONMST WHERE BCODE = :PBCODE INTO :BNAME;\n"
           "    BNAME = COALESCE(BNAME, '');\n"
           "  END\n"
           "  VPREV = NULL;\n" +
           Assign(amounts, "0", "  ") + "  FOR " + select +
           "  DO\n"
           "  BEGIN\n"
           "    IF (VPREV IS NOT NULL AND VPREV <> VKCODE) THEN\n"
           "    BEGIN\n"
           "      SUSPEND;\n" +
           Assign(amounts, "0", "      ") +
           "    END\n"
           "    KGROUP = VGROUP;\n"
           "    KCODE = VKCODE;\n"
           "    KNAME = VKNAME;\n" +
           (withDac ? "    DAC = VDAC;\n" : "") +
           "    VPREV = VKCODE;\n" + pick +
           "  END\n"
           "  IF (VPREV IS NOT NULL) THEN SUSPEND;\n"
           "END^\n";
}

std::string SelectKanendozan()
{
    std::vector<std::string> amounts = {"ZZZ_ZAN16"};
    for (const char* year : {"ZZ_ZAN", "Z_ZAN", "T_ZAN"})
        for (const auto& n : Names(year, 1, 16, false)) amounts.push_back(n);
    std::vector<std::pair<int, std::string>> keys;
    for (int m = -32; m <= 16; ++m) keys.emplace_back(m, amounts[m + 32]);
    const std::string select =
        "SELECT K.GROUPM0, P.KCODE, K.KNAME, K.DAC, P.MNUM,\n"
        "        SUM(COALESCE(P.NUKIZAN, 0) + IIF(:PTAXUH = 0, COALESCE(P.ZEIGAKU, 0), 0))\n"
        "      FROM KAMOKU_PZ P JOIN KAMOKUMST K ON (K.KCODE = P.KCODE)\n"
        "      WHERE P.SCODE = :PSCODE AND P.HCODE = ' ' AND (:PBCODE = ' ' OR P.BCODE = :PBCODE)\n"
        "        AND K.GROUPM0 < '9900' AND P.MNUM BETWEEN -32 AND 16\n"
        "      GROUP BY K.GROUPM0, P.KCODE, K.KNAME, K.DAC, P.MNUM\n"
        "      ORDER BY K.GROUPM0, P.KCODE, P.MNUM\n"
        "      INTO :VGROUP, :VKCODE, :VKNAME, :VDAC, :VMNUM, :VAMT\n";
    return ControlBreak("SP_MB_SELECT_KANENDOZAN", ",\n  PTAXUH INTEGER", Declare(amounts, kA), amounts, select,
                        Pick("VMNUM", keys, "VAMT", "    "), true);
}

std::string SelectMonthly(const std::string& name, const std::string& column, const std::string& prefix)
{
    const auto amounts = Names(prefix, 1, 12, false);
    const std::string select =
        "SELECT K.GROUPM0, M.KCODE, K.KNAME, K.DAC, M.MNUM, SUM(COALESCE(M." + column + ", 0))\n"
        "      FROM KAMOKU_MS M JOIN KAMOKUMST K ON (K.KCODE = M.KCODE)\n"
        "      WHERE M.SCODE = :PSCODE AND M.HCODE = ' ' AND (:PBCODE = ' ' OR M.BCODE = :PBCODE)\n"
        "        AND K.BPFLG = 'P' AND K.GROUPM0 >= '4000' AND K.GROUPM0 < '9900' AND M.MNUM BETWEEN 1 AND 16\n"
        "      GROUP BY K.GROUPM0, M.KCODE, K.KNAME, K.DAC, M.MNUM\n"
        "      ORDER BY K.GROUPM0, M.KCODE, M.MNUM\n"
        "      INTO :VGROUP, :VKCODE, :VKNAME, :VDAC, :VMNUM, :VAMT\n";
    return ControlBreak(name, "", Declare(amounts, kA), amounts, select,
                        Pick("VMNUM", MonthSlots(prefix, false), "VAMT", "    "), false);
}

// Budgets from the previous year's actual figures for the months PMNUM1 to
// PMNUM2 (both as months 1-12), the rest kept.
std::string JissekiYosan()
{
    const auto cum = Names("VC", 1, 16);
    const auto prev = Names("VP", 1, 16);
    const auto budget = Names("VY", 1, 12);
    const auto prevMonth = Names("VM", 1, 12);
    std::vector<std::pair<int, std::string>> slotKeys, prevKeys;
    for (int s = 1; s <= 16; ++s) slotKeys.emplace_back(s, cum[s - 1]);
    for (int s = -15; s <= -1; ++s) prevKeys.emplace_back(s, prev[s + 15]);
    std::string text =
        "CREATE PROCEDURE SP_MB_UPDATE_JISSEKIYOSAN (\n  PSCODE " + kC + ",\n  PKCODE " + kC + ",\n  PBCODE " + kC +
        ",\n  PTAIHI NUMERIC(16,4),\n  PMNUM1 INTEGER,\n  PMNUM2 INTEGER)\n"
        "AS\n"
        "DECLARE VARIABLE VS1 INTEGER;\n"
        "DECLARE VARIABLE VS2 INTEGER;\n"
        "DECLARE VARIABLE VMNUM INTEGER;\n"
        "DECLARE VARIABLE VAMT NUMERIC(16,4);\n" +
        Variables(cum, kA) + Variables(prev, kA) + Variables(budget, kA) + Variables(prevMonth, kA) +
        "BEGIN\n"
        "  VS1 = PMNUM1 + (PMNUM1 - 1) / 3;\n"
        "  VS2 = PMNUM2 + (PMNUM2 - 1) / 3;\n" +
        Assign(cum, "0", "  ") + Assign(prev, "0", "  ") +
        "  FOR SELECT MNUM, COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS\n"
        "      WHERE SCODE = :PSCODE AND KCODE = :PKCODE AND HCODE = ' '\n"
        "        AND (COALESCE(:PBCODE, ' ') IN ('', ' ') OR BCODE = :PBCODE) AND MNUM BETWEEN 1 AND 16\n"
        "      GROUP BY MNUM INTO :VMNUM, :VAMT DO\n"
        "  BEGIN\n" +
        Pick("VMNUM", slotKeys, "VAMT", "    ") +
        "  END\n"
        "  FOR SELECT MNUM, COALESCE(SUM(COALESCE(NUKIZAN, 0) + COALESCE(ZEIGAKU, 0)), 0) FROM KAMOKU_PZ\n"
        "      WHERE SCODE = :PSCODE AND KCODE = :PKCODE AND HCODE = ' '\n"
        "        AND (COALESCE(:PBCODE, ' ') IN ('', ' ') OR BCODE = :PBCODE) AND MNUM BETWEEN -15 AND -1\n"
        "      GROUP BY MNUM INTO :VMNUM, :VAMT DO\n"
        "  BEGIN\n" +
        Pick("VMNUM", prevKeys, "VAMT", "    ") + "  END\n";
    // Cumulative to monthly: each month less the month before; the closing
    // slots are passed over.
    for (int m = 1; m <= 12; ++m) {
        const int s = m + (m - 1) / 3;
        const int before = m > 1 ? (m - 1) + (m - 2) / 3 : 0;
        text += "  VY" + Two(m) + " = VC" + Two(s) + (before ? " - VC" + Two(before) : std::string()) + ";\n";
        text += "  VM" + Two(m) + " = VP" + Two(s) + (before ? " - VP" + Two(before) : std::string()) + ";\n";
        text += "  IF (" + std::to_string(s) + " BETWEEN VS1 AND VS2) THEN VY" + Two(m) + " = F_ROUND(VM" + Two(m) +
                " * PTAIHI);\n";
    }
    text += "  EXECUTE PROCEDURE SP_MB_UPDATE_HASSEIYOSAN (:PSCODE, :PKCODE, :PBCODE, 1";
    for (const auto& b : budget) text += ", :" + b;
    text += ");\nEND^\n";
    return text;
}

// The turnovers of slots 1-16 into KAR01..KAS16. where: the KAMOKU_MS rows
// (columns unqualified); own / common: which of them are the department's
// own and which the common department's; allocate: with the PHIBUN rule.
std::string Turnovers(const std::string& where, const std::string& own, const std::string& common, bool allocate,
                      const std::string& in)
{
    const auto kar = Names("KAR", 1, 16), kas = Names("KAS", 1, 16);
    std::vector<std::pair<int, std::string>> karKeys, kasKeys;
    for (int s = 1; s <= 16; ++s) {
        karKeys.emplace_back(s, kar[s - 1]);
        kasKeys.emplace_back(s, kas[s - 1]);
    }
    const std::string debit = "COALESCE(KAR_NUK, 0) + IIF(:PTAX = 0, COALESCE(KAR_TAX, 0), 0)";
    const std::string credit = "COALESCE(KAS_NUK, 0) + IIF(:PTAX = 0, COALESCE(KAS_TAX, 0), 0)";
    std::string text = Assign(kar, "0", in) + Assign(kas, "0", in);
    text += in + "FOR SELECT MNUM, COALESCE(SUM(IIF(" + own + ", " + debit + ", 0)), 0),\n" + in +
            "    COALESCE(SUM(IIF(" + own + ", " + credit + ", 0)), 0),\n" + in + "    COALESCE(SUM(IIF(" + common +
            ", " + debit + ", 0)), 0),\n" + in + "    COALESCE(SUM(IIF(" + common + ", " + credit + ", 0)), 0)\n" + in +
            "    FROM KAMOKU_MS WHERE " + where + " AND MNUM BETWEEN 1 AND 16\n" + in +
            "    GROUP BY MNUM INTO :VMNUM, :VKAR, :VKAS, :VKAR00, :VKAS00 DO\n" + in + "BEGIN\n";
    if (allocate)
        text += in + "  IF (PHIBUN = 1) THEN\n" + in + "  BEGIN\n" + in + "    VRATE = " +
                RateOfSlot("VMNUM", Names("VR", 1, 16)) + ";\n" + in + "    IF (PBCODE = '00') THEN\n" + in +
                "    BEGIN\n" + in + "      VKAR = " + Share("VKAR", "VRATE") + ";\n" + in + "      VKAS = " +
                Share("VKAS", "VRATE") + ";\n" + in + "    END\n" + in + "    ELSE\n" + in + "    BEGIN\n" + in +
                "      VKAR = VKAR + " + Share("VKAR00", "VRATE") + ";\n" + in + "      VKAS = VKAS + " +
                Share("VKAS00", "VRATE") + ";\n" + in + "    END\n" + in + "  END\n";
    text += Pick("VMNUM", karKeys, "VKAR", in + "  ") + Pick("VMNUM", kasKeys, "VKAS", in + "  ") + in + "END\n";
    return text;
}

std::string ZeigakuCall(const std::string& dept, const std::string& rates, const std::string& in)
{
    std::string args, into;
    for (const char* side : {"KAR", "KAS"})
        for (int k = 1; k <= 16; ++k) {
            args += std::string(", :") + side + Two(k);
            into += std::string(into.empty() ? "" : ", ") + ":" + side + Two(k);
        }
    std::string cols = into;   // the results RKAR01 .. RKAS16
    for (std::size_t at = 0; (at = cols.find(':', at)) != std::string::npos;) cols.replace(at, 1, "R");
    return in + "SELECT " + cols + "\n" + in + "  FROM SP_ZEIGAKU_ADD(:PSCODE, " + dept +
           ", IIF(:KCODE = :VKARIUKE, 1, 2)" + args + rates + ")\n" + in + "  INTO " + into + ";\n";
}

// From step 1.0.3: the department's own turnovers with its own tax amounts
// (rates of 1), then with PHIBUN 1 department '00' keeps its share of the
// totals, tax included, and another department adds its share of '00's
// turnovers and tax amounts.
std::string AllocatedWithTax(const std::vector<std::string>& rates)
{
    std::string ones, shares;
    for (int k = 1; k <= 16; ++k) ones += ", 1";
    for (const auto& r : rates) shares += ", :" + r + " / 100";
    std::string text = Turnovers("SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = :PBCODE", "1 = 1", "1 = 0", false, "    ");
    text += "    IF (PTAX = 1 AND (KCODE = VKARIUKE OR KCODE = VKARIBARAI)) THEN\n" + ZeigakuCall(":PBCODE", ones, "      ");
    text += "    IF (PHIBUN = 1 AND PBCODE = '00') THEN\n    BEGIN\n";
    for (int k = 1; k <= 16; ++k)
        for (const char* side : {"KAR", "KAS"})
            text += std::string("      ") + side + Two(k) + " = " + Share(std::string(side) + Two(k), rates[k - 1]) + ";\n";
    text += "    END\n"
            "    IF (PHIBUN = 1 AND PBCODE <> '00') THEN\n"
            "    BEGIN\n"
            "      FOR SELECT MNUM, COALESCE(SUM(COALESCE(KAR_NUK, 0) + IIF(:PTAX = 0, COALESCE(KAR_TAX, 0), 0)), 0),\n"
            "          COALESCE(SUM(COALESCE(KAS_NUK, 0) + IIF(:PTAX = 0, COALESCE(KAS_TAX, 0), 0)), 0)\n"
            "          FROM KAMOKU_MS WHERE SCODE = :PSCODE AND KCODE = :KCODE AND BCODE = '00' AND MNUM BETWEEN 1 AND 16\n"
            "          GROUP BY MNUM INTO :VMNUM, :VKAR00, :VKAS00 DO\n"
            "      BEGIN\n"
            "        VRATE = " + RateOfSlot("VMNUM", rates) + ";\n"
            "        VKAR = " + Share("VKAR00", "VRATE") + ";\n"
            "        VKAS = " + Share("VKAS00", "VRATE") + ";\n";
    for (int k = 1; k <= 16; ++k)
        text += "        IF (VMNUM = " + std::to_string(k) + ") THEN BEGIN KAR" + Two(k) + " = KAR" + Two(k) +
                " + VKAR; KAS" + Two(k) + " = KAS" + Two(k) + " + VKAS; END\n";
    text += "      END\n"
            "      IF (PTAX = 1 AND (KCODE = VKARIUKE OR KCODE = VKARIBARAI)) THEN\n" +
            ZeigakuCall("'00'", shares, "        ") + "    END\n";
    return text;
}

std::string SumOfRow()
{
    std::string text = "KAISIZAN";
    for (const char* side : {"KAR", "KAS"})
        for (int k = 1; k <= 16; ++k) text += std::string(" + ") + side + Two(k);
    return text;
}

// The work variables of the department trial balances, and their start:
// the start month, the department mode and the suspense tax accounts.
std::string TrialBalanceVariables(const std::vector<std::string>& rates)
{
    return "DECLARE VARIABLE VKAISINO INTEGER;\n"
           "DECLARE VARIABLE VBUMON INTEGER;\n"
           "DECLARE VARIABLE VKARIUKE VARCHAR(6) CHARACTER SET ASCII;\n"
           "DECLARE VARIABLE VKARIBARAI VARCHAR(6) CHARACTER SET ASCII;\n"
           "DECLARE VARIABLE VMNUM INTEGER;\n"
           "DECLARE VARIABLE VKAR NUMERIC(16,4);\n"
           "DECLARE VARIABLE VKAS NUMERIC(16,4);\n"
           "DECLARE VARIABLE VKAR00 NUMERIC(16,4);\n"
           "DECLARE VARIABLE VKAS00 NUMERIC(16,4);\n"
           "DECLARE VARIABLE VOWN NUMERIC(16,4);\n"
           "DECLARE VARIABLE VCOMMON NUMERIC(16,4);\n"
           "DECLARE VARIABLE VRATE NUMERIC(16,4);\n" +
           Variables(rates, kA);
}

std::string TrialBalanceStart()
{
    return "BEGIN\n"
           "  SELECT KAISINO, BUMON FROM ACCDEF1 WHERE REC = 1 INTO :VKAISINO, :VBUMON;\n"
           "  VKAISINO = COALESCE(VKAISINO, 1);\n"
           "  VBUMON = COALESCE(VBUMON, 0);\n"
           "  SELECT CODE FROM SYSKMKCODEINF('仮受消費税') INTO :VKARIUKE;\n"
           "  SELECT CODE FROM SYSKMKCODEINF('仮払消費税') INTO :VKARIBARAI;\n";
}

// An account's allocation rates VR01..VR16 (its own row in the department)
// and its opening balance: the department's own, with PHIBUN 1 plus the
// common department's share at the rate of midYearSlot for a mid-year start,
// or of slot 1 when departments are kept by allocation from the year start.
std::string AccountOpening(const std::vector<std::string>& rates, const std::string& midYearSlot,
                           const std::string& comment)
{
    std::string text = Assign(rates, "0") + "    SELECT ";
    for (int k = 1; k <= 16; ++k) text += std::string(k > 1 ? ", " : "") + "COALESCE(HAIBUN" + Two(k) + ", 0)";
    text += "\n      FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = ' ' AND BCODE = :PBCODE\n"
            "      INTO ";
    for (int k = 1; k <= 16; ++k) text += std::string(k > 1 ? ", " : "") + ":VR" + Two(k);
    return text + ";\n"
            "    SELECT COALESCE(SUM(IIF(BCODE = :PBCODE, KAISIZAN, 0)), 0), COALESCE(SUM(IIF(BCODE = '00', KAISIZAN, 0)), 0)\n"
            "      FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND (BCODE = :PBCODE OR BCODE = '00')\n"
            "      INTO :VOWN, :VCOMMON;\n"
            "    KAISIZAN = VOWN;\n"
            "    IF (PHIBUN = 1 AND VKAISINO > 1) THEN\n"
            "    BEGIN\n"
            "      -- " + comment + "\n"
            "      VRATE = " + RateOfSlot(midYearSlot, rates) + ";\n"
            "      IF (PBCODE = '00') THEN KAISIZAN = " + Share("VCOMMON", "VRATE") + ";\n"
            "      ELSE KAISIZAN = VOWN + " + Share("VCOMMON", "VRATE") + ";\n"
            "    END\n"
            "    ELSE IF (PHIBUN = 1 AND VBUMON = 2) THEN\n"
            "    BEGIN\n"
            "      IF (PBCODE = '00') THEN KAISIZAN = " + Share("VOWN", "VR01") + ";\n"
            "      ELSE KAISIZAN = VOWN + " + Share("VCOMMON", "VR01") + ";\n"
            "    END\n";
}

// Each line of PSQL text two columns further in.
std::string Indented(const std::string& text)
{
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size() - 1;
        out += "  " + text.substr(at, end - at + 1);
        at = end + 1;
    }
    return out;
}

// The trial balance of one department (group = false) or of a department
// group without allocation (group = true). revision: 22 the form of step
// 0.2.2; from 102 a sub-account's opening balance takes the rate of the start
// month's slot, as the account row does, for a start in month 1 too.
std::string Sisanhyo(bool group, const std::string& verb = "CREATE", int revision = 22)
{
    const auto rates = Names("VR", 1, 16);
    const std::string depts = group ? "BCODE IN (SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE)"
                                    : "BCODE = :PBCODE";
    std::string zeroRates;
    for (int k = 1; k <= 16; ++k) zeroRates += ", 0";
    std::string rateArgs;
    for (const auto& r : rates) rateArgs += ", :" + r;

    std::string text = verb + " PROCEDURE " + std::string(group ? "SP_SISANHYO_BUMON_GROUP" : "SP_SISANHYO_BUMON") +
                       " (\n  PTAX INTEGER,\n" + (group ? "" : "  PHIBUN INTEGER,\n") + "  PSCODE " + kC + ",\n  " +
                       (group ? "PGCODE " : "PBCODE ") + kC + ")\n";
    text += "RETURNS (\n  GROUPM1 " + kC + ",\n  GROUPM2 " + kC + ",\n  USERCODE " + kC + ",\n  KCODE " + kC +
            ",\n  KNAME VARCHAR(14),\n  BSPL VARCHAR(1) CHARACTER SET ASCII,\n  HOJCNT INTEGER,\n  HCODE " + kC +
            ",\n  HNAME VARCHAR(14),\n  TAISHAKU INTEGER,\n  KAISIZAN " + kA + ",\n" + Declare(Names("KAR", 1, 16), kA) +
            ",\n" + Declare(Names("KAS", 1, 16), kA) + ")\n";
    text += "AS\n" + TrialBalanceVariables(rates) +
            "DECLARE VARIABLE VHCODE VARCHAR(6) CHARACTER SET ASCII;\n"
            "DECLARE VARIABLE VDEPT VARCHAR(6) CHARACTER SET ASCII;\n" +
            TrialBalanceStart() +
            "  FOR SELECT DISTINCT V.GROUPM1, V.USERCODE FROM KAMOKU_VIEW V\n"
            "      WHERE V.SCODE = :PSCODE AND V." + depts + "\n"
            "      ORDER BY V.GROUPM1, V.USERCODE INTO :GROUPM1, :USERCODE DO\n"
            "  BEGIN\n"
            "    SELECT FIRST 1 KCODE, GROUPM2, KNAME, BPFLG, DAC FROM KAMOKUMST WHERE USERCODE = :USERCODE\n"
            "      ORDER BY KCODE INTO :KCODE, :GROUPM2, :KNAME, :BSPL, :TAISHAKU;\n";
    if (group)
        text += "    SELECT COUNT(DISTINCT HCODE) FROM KAMOKU_SZ\n"
                "      WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE <> ' ' AND " + depts + " INTO :HOJCNT;\n"
                "    SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ\n"
                "      WHERE SCODE = :PSCODE AND KCODE = :KCODE AND " + depts + " INTO :KAISIZAN;\n" +
                Turnovers("SCODE = :PSCODE AND KCODE = :KCODE AND " + depts, "1 = 1", "1 = 0", false, "    ") +
                "    IF (PTAX = 1 AND VBUMON = 2 AND (KCODE = VKARIUKE OR KCODE = VKARIBARAI)) THEN\n"
                "      FOR SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE ORDER BY G.BCODE INTO :VDEPT DO\n" +
                ZeigakuCall(":VDEPT", zeroRates, "        ");
    else {
        text += "    SELECT COUNT(*) FROM KAMOKU_SZ\n"
                "      WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE <> ' ' AND BCODE = :PBCODE INTO :HOJCNT;\n" +
                AccountOpening(rates, "(VKAISINO + (VKAISINO - 1) / 3)",
                               "Mid-year start: the common balance at the rate of the start month's slot.") +
                (revision >= 103 ? AllocatedWithTax(rates)
                                 : Turnovers("SCODE = :PSCODE AND KCODE = :KCODE AND (BCODE = :PBCODE OR BCODE = '00')",
                                             "BCODE = :PBCODE", "BCODE = '00'", true, "    ") +
                                       "    IF (PHIBUN = 1 AND PTAX = 1 AND (KCODE = VKARIUKE OR KCODE = VKARIBARAI)) THEN\n" +
                                       ZeigakuCall(":PBCODE", rateArgs, "      "));
    }
    text += "    HCODE = '';\n"
            "    HNAME = '';\n"
            "    SUSPEND;\n"
            "    IF (HOJCNT > 0) THEN\n";
    if (group)
        text += "      FOR SELECT DISTINCT Z.HCODE, H.HNAME FROM KAMOKU_SZ Z\n"
                "          JOIN HOJOMST H ON (H.KCODE = Z.KCODE AND H.HCODE = Z.HCODE)\n"
                "          WHERE Z.SCODE = :PSCODE AND Z.KCODE = :KCODE AND Z." + depts + "\n"
                "          ORDER BY Z.HCODE INTO :VHCODE, :HNAME DO\n"
                "      BEGIN\n"
                "        HCODE = VHCODE;\n"
                "        SELECT COALESCE(SUM(KAISIZAN), 0) FROM KAMOKU_SZ\n"
                "          WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :VHCODE AND " + depts +
                " INTO :KAISIZAN;\n" +
                Turnovers("SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :VHCODE AND " + depts, "1 = 1", "1 = 0",
                          false, "        ");
    else
        text += "      FOR SELECT Z.HCODE, H.HNAME FROM KAMOKU_SZ Z\n"
                "          JOIN HOJOMST H ON (H.KCODE = Z.KCODE AND H.HCODE = Z.HCODE)\n"
                "          WHERE Z.SCODE = :PSCODE AND Z.KCODE = :KCODE AND Z.BCODE = :PBCODE\n"
                "          ORDER BY Z.HCODE INTO :VHCODE, :HNAME DO\n"
                "      BEGIN\n"
                "        HCODE = VHCODE;\n"
                "        SELECT COALESCE(SUM(IIF(BCODE = :PBCODE, KAISIZAN, 0)), 0),\n"
                "               COALESCE(SUM(IIF(BCODE = '00', KAISIZAN, 0)), 0)\n"
                "          FROM KAMOKU_SZ WHERE SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :VHCODE\n"
                "            AND (BCODE = :PBCODE OR BCODE = '00') INTO :VOWN, :VCOMMON;\n"
                "        KAISIZAN = VOWN;\n" +
                (revision >= 102
                     ? "        IF (PHIBUN = 1) THEN\n"
                       "        BEGIN\n"
                       "          VRATE = " + RateOfSlot("(VKAISINO + (VKAISINO - 1) / 3)", rates) + ";\n"
                     : "        IF (PHIBUN = 1 AND VKAISINO BETWEEN 2 AND 12) THEN\n"
                       "        BEGIN\n"
                       "          -- The rate of the slot of the month before the start month.\n"
                       "          VRATE = " + RateOfSlot("((VKAISINO - 1) + (VKAISINO - 2) / 3)", rates) + ";\n") +
                "          IF (PBCODE = '00') THEN KAISIZAN = " + Share("VOWN", "VRATE") + ";\n"
                "          ELSE KAISIZAN = VOWN + " + Share("VCOMMON", "VRATE") + ";\n"
                "        END\n" +
                Turnovers("SCODE = :PSCODE AND KCODE = :KCODE AND HCODE = :VHCODE AND (BCODE = :PBCODE OR BCODE = '00')",
                          "BCODE = :PBCODE", "BCODE = '00'", true, "        ");
    text += "        IF (VHCODE = ' ') THEN\n"
            "        BEGIN\n"
            "          HNAME = KNAME;\n"
            "          IF (" + SumOfRow() + " <> 0) THEN SUSPEND;\n"
            "        END\n"
            "        ELSE SUSPEND;\n"
            "      END\n"
            "  END\n"
            "END^\n";
    return text;
}

// The department trial balance in a print layout (EXTERA4 / EXT1_A4 or
// EXTERA3 / EXT1_A3, from step 1.0.3): per layout line the accounts assigned
// to it that have opening-balance rows in the facility, each taken as the
// account row of SP_SISANHYO_BUMON (own tax, the common department's share),
// except that a mid-year start allocates the opening balance at the rate of
// the month before the start, whose balance it is.
// revision 103: "-" codes only for a line of several accounts, a line
// returned when movements were read; 200: also for a line with a name of
// its own, a line returned when an account contributes; 204: a line named
// as its single account shows that account's codes.
std::string SisanhyoLayout(const std::string& layout, const std::string& verb, int revision)
{
    const auto rates = Names("VR", 1, 16);
    const auto kar = Names("KAR", 1, 16), kas = Names("KAS", 1, 16);
    std::vector<std::string> totals = {"TKAISIZAN"};
    for (const auto* side : {&kar, &kas})
        for (const auto& n : *side) totals.push_back("T" + n);
    std::string text = verb + " PROCEDURE SP_SISANHYO_BUMON_" + layout +
                       " (\n  PTAX INTEGER,\n  PHIBUN INTEGER,\n  PSCODE " + kC + ",\n  PBCODE " + kC + ")\n";
    text += "RETURNS (\n  GROUPM1 " + kC + ",\n  GROUPM2 " + kC + ",\n  MSTREC INTEGER,\n  SUBREC INTEGER,\n  USERCODE " +
            kC + ",\n  KCODE " + kC + ",\n  KNAME VARCHAR(14),\n  BSPL VARCHAR(1) CHARACTER SET ASCII,\n"
            "  TAISHAKU INTEGER,\n  KAISIZAN " + kA + ",\n" + Declare(kar, kA) + ",\n" + Declare(kas, kA) + ")\n";
    text += "AS\n" + TrialBalanceVariables(rates) +
            "DECLARE VARIABLE VLINENAME VARCHAR(40);\n"
            "DECLARE VARIABLE VCOUNT INTEGER;\n"
            "DECLARE VARIABLE VREAD INTEGER;\n"
            "DECLARE VARIABLE VROWS INTEGER;\n"
            "DECLARE VARIABLE VKCODE VARCHAR(6) CHARACTER SET ASCII;\n"
            "DECLARE VARIABLE VUSERCODE VARCHAR(6) CHARACTER SET ASCII;\n"
            "DECLARE VARIABLE VKNAME VARCHAR(14);\n" +
            Variables(totals, kA) + TrialBalanceStart() +
            "  FOR SELECT REC, SUBREC, COALESCE(KNAME1, '') FROM EXTER" + layout + "\n"
            "      ORDER BY KGROUP, SUBREC INTO :MSTREC, :SUBREC, :VLINENAME DO\n"
            "  BEGIN\n"
            "    VCOUNT = 0;\n"
            "    VREAD = 0;\n" +
            Assign(totals, "0") +
            "    FOR SELECT K.KCODE, K.USERCODE, K.KNAME, K.GROUPM1, K.GROUPM2, K.BPFLG, K.DAC FROM KAMOKUMST K\n"
            "        WHERE K.EXT1_" + layout + " = :MSTREC\n"
            "          AND EXISTS (SELECT 1 FROM KAMOKU_SZ Z WHERE Z.SCODE = :PSCODE AND Z.KCODE = K.KCODE)\n"
            "        ORDER BY K.KCODE INTO :KCODE, :USERCODE, :KNAME, :GROUPM1, :GROUPM2, :BSPL, :TAISHAKU DO\n"
            "    BEGIN\n"
            "      VCOUNT = VCOUNT + 1;\n"
            "      IF (VCOUNT = 1) THEN\n"
            "      BEGIN\n"
            "        VKCODE = KCODE;\n"
            "        VUSERCODE = USERCODE;\n"
            "        VKNAME = KNAME;\n"
            "      END\n" +
            Indented(AccountOpening(rates, "((VKAISINO - 1) + (VKAISINO - 2) / 3)",
                                    "The opening balance is the balance of the month before the start.") +
                         AllocatedWithTax(rates)) +
            "      SELECT COUNT(*) FROM KAMOKU_MS WHERE SCODE = :PSCODE AND KCODE = :KCODE AND MNUM BETWEEN 1 AND 16\n"
            "        AND (BCODE = :PBCODE OR (:PHIBUN = 1 AND BCODE = '00')) INTO :VROWS;\n"
            "      VREAD = VREAD + VROWS;\n";
    for (const auto& t : totals) text += "      " + t + " = " + t + " + " + t.substr(1) + ";\n";
    text += "    END\n"
            "    IF (" + std::string(revision >= 200 ? "VCOUNT" : "VREAD") + " > 0) THEN\n"
            "    BEGIN\n";
    for (const auto& t : totals) text += "      " + t.substr(1) + " = " + t + ";\n";
    const std::string ownName = revision >= 204 ? " OR (TRIM(VLINENAME) <> '' AND TRIM(VLINENAME) <> TRIM(VKNAME))"
                              : revision >= 200 ? " OR TRIM(VLINENAME) <> ''"
                                                : "";
    text += "      IF (VCOUNT > 1" + ownName + ") THEN\n"
            "      BEGIN\n"
            "        KCODE = '-';\n"
            "        USERCODE = '-';\n"
            "        KNAME = IIF(TRIM(VLINENAME) = '', VKNAME, SUBSTRING(VLINENAME FROM 1 FOR 14));\n"
            "      END\n"
            "      SUSPEND;\n"
            "    END\n"
            "  END\n"
            "END^\n";
    return text;
}

std::string YosanRead()
{
    const auto yosan = Names("YOSAN", 1, 12);
    return "CREATE PROCEDURE SP_YOSAN_READ (\n  PSCODE " + kC + ",\n  PBCODE " + kC + ")\n"
           "RETURNS (\n  KGROUP " + kC + ",\n  USERCODE " + kC + ",\n  KCODE " + kC + ",\n  KNAME VARCHAR(14),\n"
           "  HCODE " + kC + ",\n  HNAME VARCHAR(14),\n  TAISHAKU INTEGER,\n" + Declare(yosan, kA) + ")\n"
           "AS\n"
           "DECLARE VARIABLE VMNUM INTEGER;\n"
           "DECLARE VARIABLE VAMT NUMERIC(16,4);\n"
           "BEGIN\n"
           "  FOR SELECT DISTINCT V.GROUPM1, V.USERCODE, V.KCODE, V.KNAME, V.HCODE, V.HNAME, V.DAC FROM KAMOKU_VIEW V\n"
           "      WHERE (:PSCODE = ' ' OR V.SCODE = :PSCODE) AND (:PBCODE = ' ' OR V.BCODE = :PBCODE)\n"
           "        AND V.BPFLG = 'P' AND V.GROUPM1 IS DISTINCT FROM '9900'\n"
           "      ORDER BY V.GROUPM1, V.USERCODE, V.HCODE\n"
           "      INTO :KGROUP, :USERCODE, :KCODE, :KNAME, :HCODE, :HNAME, :TAISHAKU DO\n"
           "  BEGIN\n" +
           Assign(yosan, "0") +
           "    FOR SELECT MNUM, COALESCE(SUM(BYOSAN), 0) FROM KAMOKU_MS\n"
           "        WHERE (:PSCODE = ' ' OR SCODE = :PSCODE) AND (:PBCODE = ' ' OR BCODE = :PBCODE)\n"
           "          AND KCODE = :KCODE AND HCODE = :HCODE AND MNUM BETWEEN 1 AND 15\n"
           "        GROUP BY MNUM INTO :VMNUM, :VAMT DO\n"
           "    BEGIN\n" +
           Pick("VMNUM", MonthSlots("YOSAN", true), "VAMT", "      ") +
           "    END\n"
           "    SUSPEND;\n"
           "  END\n"
           "END^\n";
}

constexpr const char* kZenkuri = R"(CREATE PROCEDURE SP_ZENKURI (
  SCODE VARCHAR(6) CHARACTER SET ASCII,
  KAMOKUCODE VARCHAR(6) CHARACTER SET ASCII)
RETURNS (
  BCODE VARCHAR(6) CHARACTER SET ASCII,
  KAISIZAN NUMERIC(16,4))
AS
DECLARE VARIABLE VDATATYPE INTEGER;
DECLARE VARIABLE VBUMON INTEGER;
DECLARE VARIABLE VBUMEX INTEGER;
DECLARE VARIABLE VKURI VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VKARI NUMERIC(16,4);
DECLARE VARIABLE VKASI NUMERIC(16,4);
BEGIN
  SELECT DATATYPE, BUMON FROM ACCDEF1 WHERE REC = 1 INTO :VDATATYPE, :VBUMON;
  IF (VDATATYPE IS DISTINCT FROM 1) THEN EXIT;
  SELECT CODE FROM SYSKMKCODEINF('繰越利益剰余金') INTO :VKURI;
  IF (COALESCE(VKURI, '') = '') THEN EXIT;
  SELECT BUMEX FROM SISETUMST S WHERE S.SCODE = :SCODE INTO :VBUMEX;
  FOR SELECT B.BCODE FROM BUMONMST B
      WHERE (:VBUMON = 2 AND :VBUMEX = 1 AND B.BCODE <> ' ') OR (NOT (:VBUMON = 2 AND :VBUMEX = 1) AND B.BCODE = ' ')
      ORDER BY B.BCODE INTO :BCODE DO
  BEGIN
    SELECT COALESCE(SUM(IIF(V.DAC IN (1, 4), V.KAISIZAN, 0)), 0), COALESCE(SUM(IIF(V.DAC IN (2, 3), V.KAISIZAN, 0)), 0)
      FROM KAMOKU_VIEW V
      WHERE V.SCODE = :SCODE AND V.BCODE = :BCODE AND V.BPFLG = 'B' AND V.KCODE <> :VKURI
      INTO :VKARI, :VKASI;
    KAISIZAN = VKARI - VKASI;
    UPDATE KAMOKU_SZ SET KAISIZAN = :KAISIZAN
      WHERE SCODE = :SCODE AND KCODE = :VKURI AND HCODE = ' ' AND BCODE = :BCODE;
    SUSPEND;
  END
END^
)";

constexpr const char* kCallSisetu = R"(ALTER PROCEDURE SP_KS_INSSETSWK_CALL_SISETU (
  PSCODE VARCHAR(6) CHARACTER SET ASCII)
AS
DECLARE VARIABLE VKCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VGROUPM0 VARCHAR(6) CHARACTER SET ASCII;
BEGIN
  FOR SELECT KCODE, GROUPM0 FROM KAMOKUMST
      WHERE GROUPM0 SIMILAR TO '[0-9]+' AND GROUPM0 >= '1400' AND GROUPM0 <= '1800'
      INTO :VKCODE, :VGROUPM0
  DO
    EXECUTE PROCEDURE SP_KS_INSSETSWK (:PSCODE, CAST(:VGROUPM0 AS INTEGER), :VKCODE);
END^
)";

// The breakdown statement tables. "LINK" stands for the columns that tie a
// line to an account; "FK(name)" for its foreign key.
constexpr const char* kBreakdown = R"(RECREATE TABLE UTIWAKE_ORDER (
  UTIWAKE INTEGER NOT NULL,
  KGROUP INTEGER NOT NULL,
  SORTKEY INTEGER DEFAULT 0,
  KAMOKUZAN CURRENCY,
  MEMO VARCHAR(10),
  CONSTRAINT PK_UTIWAKE_ORDER PRIMARY KEY (UTIWAKE, KGROUP));
RECREATE TABLE UTIWAKE01 (
  REC INTEGER NOT NULL,
LINK
  GINKOU VARCHAR(10),
  SITEN VARCHAR(10),
  SYURUI VARCHAR(4),
  KOUZA VARCHAR(8) CHARACTER SET ASCII,
  KIMATUZAN CURRENCY,
  TEKIYOU VARCHAR(15),
  CONSTRAINT PK_UTIWAKE01 PRIMARY KEY (REC),
FK(UTIWAKE01_KAMOKU));
RECREATE TABLE UTIWAKE02 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  FURIDASI VARCHAR(10),
  FURIDASI_YY VARCHAR(2) CHARACTER SET ASCII,
  FURIDASI_MM VARCHAR(2) CHARACTER SET ASCII,
  FURIDASI_DD VARCHAR(2) CHARACTER SET ASCII,
  KIJITU_YY VARCHAR(2) CHARACTER SET ASCII,
  KIJITU_MM VARCHAR(2) CHARACTER SET ASCII,
  KIJITU_DD VARCHAR(2) CHARACTER SET ASCII,
  GINKOU VARCHAR(10),
  SITEN VARCHAR(10),
  KINGAKU CURRENCY,
  WARI_GINKOU VARCHAR(10),
  WARI_SITEN VARCHAR(10),
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE02 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE03 (
  REC INTEGER NOT NULL,
LINK
  KAMOKU VARCHAR(14),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KIMATUZAN CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE03 PRIMARY KEY (REC),
FK(UTIWAKE03_KAMOKU));
RECREATE TABLE UTIWAKE04A (
  REC INTEGER NOT NULL,
LINK
  KAMOKU VARCHAR(14),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KANKEI VARCHAR(4),
  KINGAKU CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE04A PRIMARY KEY (REC),
FK(UTIWAKE04A_KAMOKU));
RECREATE TABLE UTIWAKE04B (
  REC INTEGER NOT NULL,
LINK
  KAMOKU VARCHAR(14),
  KASITUKE VARCHAR(10),
  KANKEI VARCHAR(4),
  JYUSYO VARCHAR(20),
  KINGAKU CURRENCY,
  RISOKU CURRENCY,
  RIRITU CURRENCY,
  RIYUU VARCHAR(6),
  TANPO VARCHAR(12),
  CONSTRAINT PK_UTIWAKE04B PRIMARY KEY (REC),
FK(UTIWAKE04B_KAMOKU));
RECREATE TABLE UTIWAKE05_INI (
  REC INTEGER NOT NULL,
  TANAOROSI INTEGER DEFAULT 0,
  YY VARCHAR(2) CHARACTER SET ASCII,
  MM VARCHAR(2) CHARACTER SET ASCII,
  DD VARCHAR(2) CHARACTER SET ASCII,
  CONSTRAINT PK_UTIWAKE05_INI PRIMARY KEY (REC));
INSERT INTO UTIWAKE05_INI (REC, TANAOROSI, YY, MM, DD) VALUES (1, 0, '', '', '');
RECREATE TABLE UTIWAKE05 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KAMOKU VARCHAR(14),
  HINMOKU VARCHAR(10),
  SURYOU CURRENCY,
  TANKA CURRENCY,
  KIMATUZAN CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE05 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE06 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KUBUN VARCHAR(5),
  SYURUI VARCHAR(5),
  MEIGARA VARCHAR(5),
  KIMATUSURYO CURRENCY,
  KIMATUZAN1 CURRENCY,
  KIMATUZAN2 CURRENCY,
  IDOU_YY VARCHAR(2) CHARACTER SET ASCII,
  IDOU_MM VARCHAR(2) CHARACTER SET ASCII,
  IDOU_DD VARCHAR(2) CHARACTER SET ASCII,
  JIYUU VARCHAR(5),
  SURYO CURRENCY,
  KINGAKU CURRENCY,
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE06 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE07 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  SYURUI VARCHAR(5),
  YOUTO VARCHAR(5),
  MENSEKI CURRENCY,
  SYOZAITI VARCHAR(20),
  KIMATUZAN CURRENCY,
  IDOU_YY VARCHAR(2) CHARACTER SET ASCII,
  IDOU_MM VARCHAR(2) CHARACTER SET ASCII,
  IDOU_DD VARCHAR(2) CHARACTER SET ASCII,
  JIYU VARCHAR(5),
  SYUTOKU CURRENCY,
  TYOUBO CURRENCY,
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  GENGO VARCHAR(3),
  SYUTOKU_YY VARCHAR(2) CHARACTER SET ASCII,
  SYUTOKU_MM VARCHAR(2) CHARACTER SET ASCII,
  CONSTRAINT PK_UTIWAKE07 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE08 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  SIHARAI VARCHAR(10),
  FURIDASI_YY VARCHAR(2) CHARACTER SET ASCII,
  FURIDASI_MM VARCHAR(2) CHARACTER SET ASCII,
  FURIDASI_DD VARCHAR(2) CHARACTER SET ASCII,
  KIJITU_YY VARCHAR(2) CHARACTER SET ASCII,
  KIJITU_MM VARCHAR(2) CHARACTER SET ASCII,
  KIJITU_DD VARCHAR(2) CHARACTER SET ASCII,
  GINKOU VARCHAR(10),
  SITEN VARCHAR(10),
  KINGAKU CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE08 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE09 (
  REC INTEGER NOT NULL,
LINK
  KAMOKU VARCHAR(14),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KIMATUZAN CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE09 PRIMARY KEY (REC),
FK(UTIWAKE09_KAMOKU));
RECREATE TABLE UTIWAKE09B (
  REC INTEGER NOT NULL,
  SIHARAI_YY VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_MM VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_DD VARCHAR(2) CHARACTER SET ASCII,
  KIMATUZAN CURRENCY,
  CONSTRAINT PK_UTIWAKE09B PRIMARY KEY (REC));
ROWS(UTIWAKE09B, 4, (REC, SIHARAI_YY, SIHARAI_MM, SIHARAI_DD, KIMATUZAN), '', '', '', 0)
RECREATE TABLE UTIWAKE10A (
  REC INTEGER NOT NULL,
LINK
  KAMOKU VARCHAR(14),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KANKEI VARCHAR(4),
  KINGAKU CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE10A PRIMARY KEY (REC),
FK(UTIWAKE10_KAMOKU));
RECREATE TABLE UTIWAKE10B (
  REC INTEGER NOT NULL,
  YY VARCHAR(2) CHARACTER SET ASCII,
  MM VARCHAR(2) CHARACTER SET ASCII,
  SYURUI VARCHAR(10),
  KINGAKU CURRENCY,
  CONSTRAINT PK_UTIWAKE10B PRIMARY KEY (REC));
ROWS(UTIWAKE10B, 12, (REC, YY, MM, SYURUI, KINGAKU), '', '', '', 0)
RECREATE TABLE UTIWAKE11 (
  REC INTEGER NOT NULL,
LINK
  KAMOKU VARCHAR(14),
  KARIIRE VARCHAR(10),
  KANKEI VARCHAR(4),
  JYUSYO VARCHAR(20),
  KINGAKU CURRENCY,
  RISOKU CURRENCY,
  RIRITU CURRENCY,
  RIYUU VARCHAR(6),
  TANPO VARCHAR(12),
  CONSTRAINT PK_UTIWAKE11 PRIMARY KEY (REC),
FK(UTIWAKE11_KAMOKU));
RECREATE TABLE UTIWAKE12 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KUBUN VARCHAR(5),
  SYOZAITI VARCHAR(20),
  TIMOKU VARCHAR(10),
  SOUMENSEKI CURRENCY,
  URIAGE_GG VARCHAR(3),
  URIAGE_YY VARCHAR(2) CHARACTER SET ASCII,
  URIAGE_MM VARCHAR(3) CHARACTER SET ASCII,
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  MENSEKI CURRENCY,
  URIAGE CURRENCY,
  TESURYO CURRENCY,
  GOUKEI COMPUTED BY (URIAGE + TESURYO),
  SYUTOKU_GG VARCHAR(3),
  SYUTOKU_YY VARCHAR(2) CHARACTER SET ASCII,
  CONSTRAINT PK_UTIWAKE12 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE13 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  MEISYOU VARCHAR(10),
  SYOZAI VARCHAR(20),
  SIMEI VARCHAR(14),
  KANKEI VARCHAR(7),
  NAIYOU VARCHAR(10),
  URIAGE CURRENCY,
  KIMATUZAN CURRENCY,
  NINZU INTEGER DEFAULT 0,
  MENSEKI CURRENCY,
  ZEIMUSYO VARCHAR(10),
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE13 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE14 (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  YAKUSYOKU VARCHAR(6),
  GYOUMU VARCHAR(6),
  SIMEI VARCHAR(10),
  KANKEI VARCHAR(4),
  JYUSYO VARCHAR(20),
  KINMU INTEGER DEFAULT 0,
  SIYOUNIN CURRENCY,
  TEIKIDOUGAKU CURRENCY,
  JIZENTODOKE CURRENCY,
  RIEKIRENDOU CURRENCY,
  SONOTA CURRENCY,
  TAISYOKU CURRENCY,
  GOUKEI COMPUTED BY (SIYOUNIN + TEIKIDOUGAKU + JIZENTODOKE + RIEKIRENDOU + SONOTA),
  CONSTRAINT PK_UTIWAKE14 PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE14B (
  REC INTEGER NOT NULL,
  TEGAKI INTEGER DEFAULT 0,
  SOUGAKU1 CURRENCY,
  SOUGAKU2 CURRENCY,
  SOUGAKU3 CURRENCY,
  SOUGAKU_KEI COMPUTED BY (SOUGAKU1 + SOUGAKU2 + SOUGAKU3),
  KAZOKU1 CURRENCY,
  KAZOKU2 CURRENCY,
  KAZOKU3 CURRENCY,
  KAZOKU_KEI COMPUTED BY (KAZOKU1 + KAZOKU2 + KAZOKU3),
  CONSTRAINT PK_UTIWAKE14B PRIMARY KEY (REC));
INSERT INTO UTIWAKE14B (REC, TEGAKI, SOUGAKU1, SOUGAKU2, SOUGAKU3, KAZOKU1, KAZOKU2, KAZOKU3) VALUES (1, 0, 0, 0, 0, 0, 0, 0);
RECREATE TABLE UTIWAKE15A (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KUBUN VARCHAR(3),
  YOUTO VARCHAR(10),
  SYOZAITI VARCHAR(20),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KAISI_YY VARCHAR(2) CHARACTER SET ASCII,
  KAISI_MM VARCHAR(2) CHARACTER SET ASCII,
  KAISI_DD VARCHAR(2) CHARACTER SET ASCII,
  SYURYO_YY VARCHAR(2) CHARACTER SET ASCII,
  SYURYO_MM VARCHAR(2) CHARACTER SET ASCII,
  SYURYO_DD VARCHAR(2) CHARACTER SET ASCII,
  KINGAKU CURRENCY,
  TEKIYO VARCHAR(10),
  CONSTRAINT PK_UTIWAKE15A PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE15B (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  SIHARAI_YY VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_MM VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_DD VARCHAR(2) CHARACTER SET ASCII,
  KINGAKU CURRENCY,
  NAIYO VARCHAR(10),
  TEKIYO VARCHAR(10),
  CONSTRAINT PK_UTIWAKE15B PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE15C (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  MEISYO VARCHAR(10),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KEIYAKU_SYY VARCHAR(2) CHARACTER SET ASCII,
  KEIYAKU_SMM VARCHAR(2) CHARACTER SET ASCII,
  KEIYAKU_EYY VARCHAR(2) CHARACTER SET ASCII,
  KEIYAKU_EMM VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_SYY VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_SMM VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_EYY VARCHAR(2) CHARACTER SET ASCII,
  SIHARAI_EMM VARCHAR(2) CHARACTER SET ASCII,
  KINGAKU CURRENCY,
  TEKIYO VARCHAR(10),
  CONSTRAINT PK_UTIWAKE15C PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE16A (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KAMOKU VARCHAR(14),
  NAIYOU VARCHAR(10),
  AITESAKI VARCHAR(10),
  SYOZAI VARCHAR(20),
  KINGAKU CURRENCY,
  CONSTRAINT PK_UTIWAKE16A PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE16B (
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KAMOKU VARCHAR(14),
  NAIYOU VARCHAR(10),
  AITESAKI VARCHAR(10),
  SYOZAI VARCHAR(20),
  KINGAKU CURRENCY,
  CONSTRAINT PK_UTIWAKE16B PRIMARY KEY (REC));
RECREATE TABLE UTIWAKE17_TITLE (
  REC INTEGER NOT NULL,
  TITLE1 VARCHAR(20),
  TITLE2 VARCHAR(20),
  TITLE3 VARCHAR(20),
  TITLE4 VARCHAR(20),
  TITLE5 VARCHAR(20),
  CONSTRAINT PK_UTIWAKE17_TITLE PRIMARY KEY (REC));
INSERT INTO UTIWAKE17_TITLE (REC, TITLE1, TITLE2, TITLE3, TITLE4, TITLE5) VALUES (1, '', '', '', '', '');
RECREATE TABLE UTIWAKE17 (
  UTIWAKE INTEGER NOT NULL,
  REC INTEGER NOT NULL,
  NUMBER INTEGER DEFAULT 0,
  KAMOKU VARCHAR(14),
  SIMEI VARCHAR(10),
  JYUSYO VARCHAR(20),
  KIMATUZAN CURRENCY,
  TEKIYOU VARCHAR(10),
  CONSTRAINT PK_UTIWAKE17 PRIMARY KEY (UTIWAKE, REC));
COMMIT;)";

// Expands LINK, FK(name) and ROWS(table, n, (columns), values...) of the
// breakdown statement text.
void AppendBreakdownTables(std::vector<std::string>& lines)
{
    std::vector<std::string> raw;
    AppendSqlLines(raw, kBreakdown);
    for (const auto& line : raw) {
        if (line == "LINK") {
            lines.insert(lines.end(), {"  KGROUP INTEGER DEFAULT 0,", "  MEISAIKUBUN INTEGER DEFAULT 0,",
                                       "  NUMBER INTEGER DEFAULT 0,", "  KCODE VARCHAR(6) CHARACTER SET ASCII,",
                                       "  HCODE VARCHAR(6) CHARACTER SET ASCII,"});
        } else if (line.rfind("FK(", 0) == 0) {
            const std::string name = line.substr(3, line.find(')') - 3);
            lines.push_back("  CONSTRAINT " + name +
                            " FOREIGN KEY (KCODE, HCODE) REFERENCES HOJOMST (KCODE, HCODE) ON UPDATE CASCADE ON DELETE "
                            "SET NULL);");
        } else if (line.rfind("ROWS(", 0) == 0) {
            const auto c1 = line.find(", "), c2 = line.find(", ", c1 + 2), open = line.find('(', c2);
            const auto close = line.find(')', open);
            const std::string table = line.substr(5, c1 - 5);
            const int count = std::stoi(line.substr(c1 + 2, c2 - c1 - 2));
            const std::string columns = line.substr(open, close - open + 1);
            const std::string values = line.substr(close + 1, line.size() - close - 2);   // ", '', ..., 0"
            for (int rec = 1; rec <= count; ++rec)
                lines.push_back("INSERT INTO " + table + " " + columns + " VALUES (" + std::to_string(rec) + values +
                                ");");
        } else {
            lines.push_back(line);
        }
    }
}

}  // namespace

}  // namespace r6UserDbUpdate022

void AppendKanendoZandaka(std::vector<std::string>& lines, const char* verb, int revision)
{
    AppendSqlLines(lines, r6UserDbUpdate022::KanendoZandaka(verb, revision));
    AppendSqlLines(lines, r6UserDbUpdate022::KanendoBumonZandaka(verb, revision));
}

void AppendKanendoFacilityGroupZandaka(std::vector<std::string>& lines, const char* verb)
{
    AppendSqlLines(lines, std::string(verb) + " PROCEDURE SP_KANENDO_GROUPZANDAKA (\n  PGCODE " + r6UserDbUpdate022::kC + ")\n" +
                              r6UserDbUpdate022::ZandakaOutputs() +
                              r6UserDbUpdate022::ZandakaBody("@.SCODE IN (SELECT L.SCODE FROM SISETUGROUPLIST L WHERE L.GCODE = :PGCODE)",
                                          "1 = 1", "16", true));
}

void AppendSisanhyoBumon(std::vector<std::string>& lines, const char* verb, int revision)
{
    AppendSqlLines(lines, r6UserDbUpdate022::Sisanhyo(false, verb, revision));
}

void AppendSisanhyoBumonLayout(std::vector<std::string>& lines, const char* verb, const char* layout, int revision)
{
    AppendSqlLines(lines, r6UserDbUpdate022::SisanhyoLayout(layout, verb, revision));
}

void AppendKanendoGroupZandaka(std::vector<std::string>& lines, const char* verb, bool byCode)
{
    AppendSqlLines(lines, std::string(verb) + " PROCEDURE SP_KANENDO_BUMON_GROUPZANDAKA (\n  PSCODE " + r6UserDbUpdate022::kC +
                              ",\n  PGCODE " + r6UserDbUpdate022::kC + ")\n" + r6UserDbUpdate022::ZandakaOutputs() +
                              r6UserDbUpdate022::ZandakaBody("@.SCODE = :PSCODE",
                                          "@.BCODE IN (SELECT G.BCODE FROM GROUPLIST G WHERE G.GCODE = :PGCODE)", "16",
                                          byCode));
}

namespace r6UserDbUpdate022 {

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 2, 2);
    if (CompanyFieldExists("KAMOKUMST", "GROUPM0")) return step;   // already the new structure
    auto& sql = step.InlineSql;
    AppendSqlLines(sql, kChartAndAssets);
    AppendFixedAssetDefaults(sql, 1);
    AppendFixedAssetDefaults(sql, 2);
    AppendSqlLines(sql, kRebuildSettings);
    AppendSqlLines(sql, kBlueReturn);
    for (const char* proc : kDropOrder) sql.push_back(std::string("DROP PROCEDURE ") + proc + ";");
    sql.insert(sql.end(), {"DROP VIEW KAMOKU_VIEW;", "COMMIT;"});
    AppendSqlLines(sql, kView);
    sql.push_back("SET TERM ^ ;");
    AppendSqlLines(sql, OpeningBalanceLists());
    AppendSqlLines(sql, Yomikomi());
    AppendKanendoGroupZandaka(sql, "CREATE");
    AppendSqlLines(sql, KanendoBumonZandaka());
    AppendSqlLines(sql, KanendoZandaka());
    AppendSqlLines(sql, SelectKanendozan());
    AppendSqlLines(sql, SelectMonthly("SP_MB_SELECT_YOSAN", "BYOSAN", "T_YOSAN"));
    AppendSqlLines(sql, SelectMonthly("SP_MB_SELECT_YOSOKU", "BYOSOKU", "T_YOSOKU"));
    AppendSqlLines(sql, JissekiYosan());
    AppendSqlLines(sql, Sisanhyo(false));
    AppendSqlLines(sql, Sisanhyo(true));
    AppendSqlLines(sql, YosanRead());
    AppendSqlLines(sql, kZenkuri);
    AppendSqlLines(sql, kCallSisetu);
    sql.insert(sql.end(), {"SET TERM ; ^", "COMMIT;"});
    AppendBreakdownTables(sql);
    AppendCashFlowReload(sql);
    return step;
}

int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 2, 2, "科目マスタの構造変更 他",
                        "1)科目マスタの構造を変更します。\r"
                        "2)キャッシュフロー項目を再作成します。\r"
                        "3)青色申告決算書で上書入力に対応します。\r"
                        "4)内訳書用テーブルを作成します。",
                        &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate022
