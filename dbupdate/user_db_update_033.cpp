// Company step 0.3.3: the carry of an individual's result into the capital
// account, and the comparison tables of the management analysis with the
// per-account thresholds of the standard accounts of the company's kind.
#include "dbupdate/company_step_sql.h"

#include "db/common/accrecord.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace r6UserDbUpdate033 {

namespace {

// Assembles the SQL script of this step and hands it to ExecDbUpdateScript. BuildStep joins the
// procedure text, the table definitions, rows generated from two constant arrays, and one
// KAMOKUMST update per account of the set SetFor picks. Columns and tables must be created before
// the statements that fill them. The procedure recomputes the opening capital per department as
// capital + (debits - credits) + 事業主借 - 事業主貸, then zeroes the two owner's accounts. It does so row
// by row as its result is fetched, so a caller must read to the end.
constexpr const char* kCarryProc = R"(CREATE OR ALTER PROCEDURE SP_MOTOIREKIN_KURIIRE (
  SCODE VARCHAR(6) CHARACTER SET ASCII)
RETURNS (
  BCODE VARCHAR(6) CHARACTER SET ASCII,
  MOTOIREZAN NUMERIC(16,4),
  KIMATU_MOTOIREZAN NUMERIC(16,4),
  KIMATU_JIGYOKASIZAN NUMERIC(16,4),
  KIMATU_JIGYOKARIZAN NUMERIC(16,4),
  KIMATU_KARIZAN NUMERIC(16,4),
  KIMATU_KASIZAN NUMERIC(16,4))
AS
DECLARE VARIABLE VDATATYPE INTEGER;
DECLARE VARIABLE VBUMON INTEGER;
DECLARE VARIABLE VBUMEX INTEGER;
DECLARE VARIABLE VMOTO VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VKASI VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VKARI VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VKCODE VARCHAR(6) CHARACTER SET ASCII;
DECLARE VARIABLE VDAC INTEGER;
DECLARE VARIABLE VZAN NUMERIC(16,4);
BEGIN
  SELECT DATATYPE, BUMON FROM ACCDEF1 WHERE REC = 1 INTO :VDATATYPE, :VBUMON;
  IF (VDATATYPE IS DISTINCT FROM 2) THEN EXIT;
  SELECT CODE FROM SYSKMKCODEINF('元入金') INTO :VMOTO;
  SELECT CODE FROM SYSKMKCODEINF('事業主貸') INTO :VKASI;
  SELECT CODE FROM SYSKMKCODEINF('事業主借') INTO :VKARI;
  IF (COALESCE(VMOTO, '') = '') THEN EXIT;
  SELECT BUMEX FROM SISETUMST S WHERE S.SCODE = :SCODE INTO :VBUMEX;
  FOR SELECT B.BCODE FROM BUMONMST B
      WHERE (:VBUMON = 2 AND :VBUMEX = 1 AND B.BCODE <> ' ') OR (NOT (:VBUMON = 2 AND :VBUMEX = 1) AND B.BCODE = ' ')
      ORDER BY B.BCODE INTO :BCODE DO
  BEGIN
    KIMATU_MOTOIREZAN = 0;
    KIMATU_JIGYOKASIZAN = 0;
    KIMATU_JIGYOKARIZAN = 0;
    KIMATU_KARIZAN = 0;
    KIMATU_KASIZAN = 0;
    FOR SELECT V.KCODE, V.DAC, COALESCE(V.KAISIZAN, 0) FROM KAMOKU_VIEW V
        WHERE V.SCODE = :SCODE AND V.BCODE = :BCODE AND V.BPFLG = 'B'
        ORDER BY V.GROUPM0, V.KCODE, V.HCODE
        INTO :VKCODE, :VDAC, :VZAN DO
    BEGIN
      IF (VKCODE = VMOTO) THEN KIMATU_MOTOIREZAN = KIMATU_MOTOIREZAN + VZAN;
      IF (VKCODE = VKASI) THEN KIMATU_JIGYOKASIZAN = KIMATU_JIGYOKASIZAN + VZAN;
      IF (VKCODE = VKARI) THEN KIMATU_JIGYOKARIZAN = KIMATU_JIGYOKARIZAN + VZAN;
      IF (VDAC = 1 OR VDAC = 4) THEN KIMATU_KARIZAN = KIMATU_KARIZAN + VZAN;
      IF (VDAC = 2 OR VDAC = 3) THEN KIMATU_KASIZAN = KIMATU_KASIZAN + VZAN;
    END
    MOTOIREZAN = KIMATU_MOTOIREZAN + (KIMATU_KARIZAN - KIMATU_KASIZAN) + KIMATU_JIGYOKARIZAN - KIMATU_JIGYOKASIZAN;
    UPDATE KAMOKU_SZ SET KAISIZAN = :MOTOIREZAN
      WHERE SCODE = :SCODE AND KCODE = :VMOTO AND HCODE = ' ' AND BCODE = :BCODE;
    UPDATE KAMOKU_SZ SET KAISIZAN = 0
      WHERE SCODE = :SCODE AND BCODE = :BCODE AND (KCODE = :VKASI OR KCODE = :VKARI);
    SUSPEND;
  END
END^
)";

// RECREATE drops a table that is already there, so the numbered rows start in an empty one; ADD
// has no such effect and fails if the column exists. AC_CODE is a domain the database must already
// hold.
constexpr const char* kTables = R"(ALTER TABLE KAMOKUMST
ADD TESVORA_BADRATE CURRENCY,
ADD TESVORA_BADKIND INTEGER DEFAULT 0,
ADD TESVORA_GOODRATE CURRENCY,
ADD TESVORA_GOODKIND INTEGER DEFAULT 0;
RECREATE TABLE TESVORA_HIKAKU_COL (
  REC INTEGER NOT NULL,
  NUM INTEGER DEFAULT 0,
  MEISHOU VARCHAR(20),
  CONSTRAINT PK_TESVORA_HIKAKU_COL PRIMARY KEY (REC));
RECREATE TABLE TESVORA_HIKAKU (
  REC INTEGER NOT NULL,
  BUNRUI INTEGER DEFAULT 0,
  MEISHOU VARCHAR(20),
  TANIMEI VARCHAR(5),
  BADRATE NUMERIC(16,4) DEFAULT 0,
  BADKIND INTEGER DEFAULT 0,
  GOODRATE NUMERIC(16,4) DEFAULT 0,
  GOODKIND INTEGER DEFAULT 1,
  GROUPA1 AC_CODE,
  GROUPA2 AC_CODE,
  GROUPB1 AC_CODE,
  GROUPB2 AC_CODE,
  CONSTRAINT PK_TESVORA_HIKAKU PRIMARY KEY (REC));)";


// The position gives both REC and NUM, 1 to 8, so a name put in the middle renumbers those after
// it.
const char* const kColumns[] = {"過去3ヶ月", "過去6ヶ月", "過去12ヶ月", "過去24ヶ月",
                                "当期平均",   "前期平均",  "前々期平均", "２期平均"};

struct Item {
    int bunrui;
    const char* name;
    const char* unit;
    const char* groups[4];
};

// REC is the position from 1, and BuildStep picks the threshold direction by that number, so
// inserting or moving a row can mean adjusting its range 23 to 27. The size 35 must follow the row
// count: a spare element would hold null names, which cannot be joined to a std::string.
const Item kItems[35] = {
    {1, "売上総利益率", "％", {"4100", "5280", "", ""}},
    {1, "売上高営業利益率", "％", {"4100", "6100", "", ""}},
    {1, "売上高経常利益率", "％", {"4100", "7200", "", ""}},
    {1, "総資本営業利益率", "％", {"1100", "6100", "", ""}},
    {1, "総資本経常利益率", "％", {"1100", "7200", "", ""}},
    {1, "自己資本経常利益率", "％", {"3100", "7200", "", ""}},
    {2, "総資本回転率", "回", {"2100", "4110", "", ""}},
    {2, "総資本回転日数", "日", {"2100", "4110", "", ""}},
    {2, "流動資産回転率", "回", {"1100", "1320", "4100", "4110"}},
    {2, "流動資産回転日数", "日", {"1100", "1320", "4100", "4110"}},
    {2, "固定資産回転率", "回", {"1100", "1600", "4100", "4110"}},
    {2, "固定資産回転日数", "日", {"1100", "1600", "4100", "4110"}},
    {2, "受取債権回転率", "回", {"1130", "1130", "4100", "4110"}},
    {2, "受取債権回転日数", "日", {"1130", "1130", "4100", "4110"}},
    {2, "支払勘定回転率", "回", {"2100", "2100", "4100", "4110"}},
    {2, "支払勘定回転日数", "日", {"2100", "2100", "4100", "4110"}},
    {3, "流動比率", "％", {"1100", "1320", "2100", "2100"}},
    {3, "当座比率", "％", {"1100", "1100", "2100", "2100"}},
    {3, "固定長期適合率", "％", {"1100", "3600", "", ""}},
    {3, "自己資本対固定資産率", "％", {"1400", "1800", "3100", "3340"}},
    {3, "自己資本比率", "％", {"1100", "3430", "", ""}},
    {3, "損益分岐点売上高", "円", {"4100", "6100", "", ""}},
    {4, "売上高対支払利息比率", "％", {"4100", "4110", "7100", "7200"}},
    {4, "売上高対販管費比率", "％", {"4100", "4110", "6100", "6100"}},
    {4, "売上高対人件費比率", "％", {"4100", "4110", "6100", "6100"}},
    {4, "人件費計合計", "円", {"6100", "6100", "", ""}},
    {4, "従業員延人数", "人", {"", "", "", ""}},
    {5, "付加価値", "円", {"4100", "5820", "", ""}},
    {5, "労働分配率", "％", {"4100", "5820", "6100", "6100"}},
    {5, "一人当たり売上高", "円", {"4100", "4110", "", ""}},
    {5, "一人当たりに人件費", "円", {"6100", "6100", "", ""}},
    {5, "一人当たり販管費", "円", {"6100", "6100", "", ""}},
    {5, "一人当たり経常利益", "円", {"4100", "7200", "", ""}},
    {5, "一人当たり資本集約度", "円", {"1100", "3340", "", ""}},
    {5, "一人当たり労働装備率", "円", {"1400", "1710", "", ""}},
};

// "1101-1105, 1112" to the codes.
std::vector<std::string> Expand(const std::string& ranges)
{
    // For "1101-1103, 1112" the first part gives 1101, 1102 and 1103; the second loses its leading
    // blank, has no dash and gives 1112 alone. A reversed range adds nothing.
    std::vector<std::string> codes;
    std::size_t at = 0;
    while (at < ranges.size()) {
        std::size_t end = ranges.find(',', at);
        if (end == std::string::npos) end = ranges.size();
        std::string part = ranges.substr(at, end - at);
        part.erase(0, part.find_first_not_of(' '));
        const auto dash = part.find('-');
        // std::stoi throws std::invalid_argument for a part without digits, such as a blank
        // between two commas, so each part of the range constants needs a number.
        const int first = std::stoi(part.substr(0, dash));
        const int last = dash == std::string::npos ? first : std::stoi(part.substr(dash + 1));
        for (int code = first; code <= last; ++code) codes.push_back(std::to_string(code));
        at = end + 1;
    }
    return codes;
}

// The assets, liabilities and owner's accounts common to the three sets.
constexpr const char* kBalanceSheet = "1101-1105, 1112-1116, 1122-1125, 1127-1130, 1132, 1141-1143, 1145-1147, "
                                      "1201-1206, 1301-1311, 1320, 1401-1412, 1416, 1501-1506, 1601-1608, 1620, "
                                      "1701-1703, 2101-2121, 2201-2207, 2301-2302";
// Repeats the liability ranges at the end of kBalanceSheet. The two must change together, because
// ThresholdUpdates walks the codes in accounts and one listed in lowerIsBetter alone has no
// effect.
constexpr const char* kLiabilities = "2101-2121, 2201-2207, 2301-2302";
constexpr const char* kCosts = "5101, 5201-5210, 5215, 5301, 5401-5405, 5411, 5501-5508, 5601-5619, 5621, 5701, 5801";

// Both strings use the range notation of Expand. Empty accounts mean that no set applies, and kind
// is then null.
struct ThresholdSet {
    std::string accounts;
    std::string lowerIsBetter;
    const char* kind;   // of the readings
};

// dataType 1 decides alone, whatever codeType is; otherwise codeType 1 or 2 chooses the set and
// other values give an empty one. Ranges such as 4101-4110 stand in accounts but not in
// lowerIsBetter, which turns their thresholds the other way.
ThresholdSet SetFor(int dataType, int codeType)
{
    const std::string bs = kBalanceSheet, li = kLiabilities, costs = kCosts;
    if (dataType == 1)
        return {bs + ", 3101, 3111, 3201-3203, 3301-3306, 3309-3317, 3401-3402, 3501, 4101-4110, 4115, " + costs +
                    ", 6101-6109, 6200-6225, 6231, 7101-7106, 7201-7206, 8101-8105, 8201-8205, 8301-8304, 9999",
                li + ", " + costs + ", 6101-6109, 6200-6225, 6231, 7201-7206, 8201-8205, 8301-8304", "corporation"};
    const std::string general = bs + ", 3101, 3201-3203, 3301-3305, 4101-4110, 4115";
    if (codeType == 1)
        return {general + ", " + costs + ", 6101-6109, 6201-6226, 6231, 7101-7106, 7201-7206, 9999",
                li + ", " + costs + ", 6101-6109, 6201-6226, 6231, 7201-7206", "general"};
    if (codeType == 2)
        return {general + ", 6101-6109, 6201-6226, 6231, 7202, 9999", li + ", 6101-6109, 6201-6226, 6231, 7202",
                "realestate"};
    return {};
}

// Search readings of the standard accounts (the start of the romanised
// name); accounts not listed get the empty string.
std::string Reading(const std::string& code, const std::string& kind)
{
    static const std::map<std::string, std::string> common = {
        {"1101", "genki"}, {"1102", "touza"}, {"1112", "futsu"}, {"1122", "teiki"},
        {"1141", "uketo"}, {"1142", "urika"}, {"1401", "tatem"}, {"2101", "shiha"}};
    // Tested before the map, which also holds 1142 and would answer urika.
    if (code == "1142" && kind == "realestate") return "misyu";
    const auto at = common.find(code);
    return at == common.end() ? std::string() : at->second;
}

}  // namespace

// Returns the procedure text for either scope of its capital update: false limits it to the row
// with a blank HCODE, true drops that condition. The formula is the same in both: capital 1000,
// debits 5300, credits 4700, 事業主借 200 and 事業主貸 300 give 1000 + 600 + 200 - 300 = 1500.
std::string MotoireKinProcedure(bool everyRow)
{
    std::string text = kCarryProc;
    if (everyRow) {
        // From step 1.0.3 the capital update applies to every sub-account row of the department.
        const std::string own = " AND HCODE = ' ' AND BCODE = :BCODE;";
        // The search string must match the procedure text to the character; it occurs there once,
        // in the capital UPDATE. If an edit of kCarryProc changes that fragment, find returns npos
        // and replace throws std::out_of_range.
        text.replace(text.find(own), own.size(), " AND BCODE = :BCODE;");
    }
    return text;
}

// The KAMOKUMST updates of the company's threshold set (none for a kind
// without one).
std::vector<std::string> ThresholdUpdates(int dataType, int codeType)
{
    std::vector<std::string> lines;
    const ThresholdSet set = SetFor(dataType, codeType);
    // Without a set the list stays empty, so this step adds no account updates, and the null kind
    // does not reach Reading.
    if (set.accounts.empty()) return lines;
    const auto lower = Expand(set.lowerIsBetter);
    const std::set<std::string> lowerSet(lower.begin(), lower.end());
    for (const auto& code : Expand(set.accounts)) {
        // Each text starts with the value of TESVORA_BADRATE and carries the other three
        // assignments with it. For a corporation 2101 is in lowerSet and gets bad 1.05 and good
        // 0.95, while 1101 is not and gets 0.95 and 1.05. 9999 is in no lower range, so without
        // its own case it would get the latter pair.
        const char* values = code == "9999"          ? "0, TESVORA_BADKIND = 0, TESVORA_GOODRATE = 0, TESVORA_GOODKIND = 0"
                             : lowerSet.count(code) ? "1.05, TESVORA_BADKIND = 1, TESVORA_GOODRATE = 0.95, TESVORA_GOODKIND = 0"
                                                    : "0.95, TESVORA_BADKIND = 0, TESVORA_GOODRATE = 1.05, TESVORA_GOODKIND = 1";
        lines.push_back("UPDATE KAMOKUMST SET KKANA = '" + Reading(code, set.kind) + "', TESVORA_BADRATE = " + values +
                        " WHERE KCODE = '" + code + "';");
    }
    return lines;
}

TDbUpdateStep BuildStep()
{
    TDbUpdateStep step = InlineCompanyStep(0, 3, 3);
    auto& sql = step.InlineSql;
    // The procedure body holds semicolons, so the terminator is ^ while it is read, then goes back
    // to ; for kTables and the statements after it.
    sql.push_back("SET TERM ^ ;");
    AppendSqlLines(sql, MotoireKinProcedure(false));
    sql.push_back("SET TERM ; ^");
    AppendSqlLines(sql, kTables);
    int rec = 0;
    for (const char* name : kColumns) {
        ++rec;
        sql.push_back("INSERT INTO TESVORA_HIKAKU_COL (REC, NUM, MEISHOU) VALUES (" + std::to_string(rec) + ", " +
                      std::to_string(rec) + ", '" + name + "');");
    }
    rec = 0;
    for (const auto& item : kItems) {
        ++rec;
        const bool lowerIsBetter = rec >= 23 && rec <= 27;
        std::string row = "INSERT INTO TESVORA_HIKAKU (REC, BUNRUI, MEISHOU, TANIMEI, BADRATE, BADKIND, GOODRATE, "
                          "GOODKIND, GROUPA1, GROUPA2, GROUPB1, GROUPB2) VALUES (" +
                          std::to_string(rec) + ", " + std::to_string(item.bunrui) + ", '" + item.name + "', '" +
                          item.unit + "', " + (lowerIsBetter ? "1.05, 1, 0.95, 0" : "0.95, 0, 1.05, 1");
        for (const char* g : item.groups) row += std::string(", '") + g + "'";
        sql.push_back(row + ");");
    }
    // AccInf is read while the script is built, so it must already describe the company being
    // updated. These updates set columns that kTables adds, hence their place after it.
    for (auto& line : ThresholdUpdates(AccInf.DATATYPE, AccInf.CODETYPE)) sql.push_back(std::move(line));
    sql.push_back("COMMIT;");
    return step;
}

// BuildStep runs here and not when the list entry is filled, so the account set follows AccInf at
// the time of the update.
int ExecDbUpdateStep() { return ExecDbUpdateScript(BuildStep()); }

void SetDbUpdateListRec(TDbUpdateListRec& rec)
{
    DescribeCompanyStep(rec, 0, 3, 3, "経営テスボラ機能の追加 他",
                        "比較経営分析表の初期値を設定します。\r元入金の繰り入れ計算を更新します。", &ExecDbUpdateStep);
}

}  // namespace r6UserDbUpdate033
