// The table sections of the SQL dump, in the order the file holds them: each
// with its query, the condition under which rows are read, its statement
// head, batching and the values of a row. A value is "COLUMN FORM" with the
// forms of TDumpForm and these of the catalogue's own:
//   #        the row's running number (1 for the first row)
//   =text    the text as it is (a constant)
//   S        like Q, but a data-password setting of ACCREG is written ''
//   X        read but written '' (a secret)
//   Y        CTYPE1 mapped to the chart kinds the service knows
//   Z        a fiscal-year start of AccInf as 'yyyy/mm/dd' (ZZKISHU, ZKISHU)
// Queries may hold {MED:a|b} (a for medical data, else b) and {802:a|b}
// (a from data version 8.0.2, else b).
#include "comm/dump/web_db_sql_dump.h"

#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/firebird/query.h"

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

using platform::EncodeDate;
using platform::FormatDateTime;
using platform::Now;

namespace {

using platform::fb::Query;

// One entry of a section's value list, made by ParseValues. The kind decides how
// SectionWriter::Text turns it into SQL text.
struct Value {
    std::string column;
    char kind = 0;         // P Q T N D C I, or # = S X Y Z
    std::string literal;   // for '='
    // Stays -1 until WriteRows has run the query and looked the column up. The kinds '#', '=' and
    // 'Z' read no column of the row and keep -1.
    int field = -1;        // index in the query's row
};

// The two properties of the data set that shape the dump, worked out once in WriteDumpSections.
// They decide both whether a section's rows are read and which alternative ChooseSql takes.
struct Gate {
    bool medical = false;
    bool from802 = false;
};

// Concerns the rows alone: WriteCommon writes the DELETE line of a section whatever stands here,
// so the target table is emptied even when no rows follow.
enum class Rows { Always, From802, Medical };

// table, sql and values are kept as bare pointers, so they must point to literals or other static
// text. Lists built at run time would dangle here; WriteCommon builds those itself.
struct SectionDef {
    SectionDef(const char* table_, const char* sql_, const char* values_, Rows rows_ = Rows::Always,
               bool batched_ = false, std::vector<std::string> head_ = {})
        : table(table_), sql(sql_), values(values_), rows(rows_), batched(batched_), head(std::move(head_))
    {
    }
    const char* table;
    const char* sql;
    // The order of this list, not that of the SELECT, is the order of the values in the written
    // row. Without a column list in the head it must therefore match the column order of the
    // target table.
    const char* values;
    Rows rows;
    bool batched;
    std::vector<std::string> head;   // empty: "INSERT INTO <table> VALUES"
};

// Shared by SIWAKE, KAKOSIWAKE1 and KAKOSIWAKE2. Every column named in kJournalValues must be
// selected here too, because WriteRows looks the columns up by name in the result.
const char* const kJournalColumns =
    "REC, SWKREC, SWKNO, DELFLG, TAISHAKU, HIZUKE, MNUM, KESSAN, SDAYNUM, MDAYNUM, DNUM, SNUM, SCODE, SITREC, "
    "KGROUP, KCODE, HCODE, BCODE, KNAME, HNAME, BNAME, TAXCODE, TAXUH, TAXDC, NUK, ZEI, RIT, SIKIN, R_KGROUP, "
    "R_KCODE, R_HCODE, R_BCODE, R_KNAME, R_HNAME, R_BNAME, R_TAXCODE, R_TAXUH, R_TAXDC, R_NUK, R_ZEI, R_RIT, "
    "R_SIKIN, KINGAKU, ZEIGAKU, ZEIRITUNO, AUTCALCU, TAXCALCU, OLDRATE, TEKCODE, TEKTEXT, TORCODE, TORTEXT, "
    "FUSEN1, FUSEN2, FUSEN3, FUSEN4, FUSEN5, CTIME, COMMENT, AO_COMMENT, LINKKEY, LINKKUB, LINKREC, LOCALFLG, "
    "RESERVE1, RESERVE2, RTIME, OPCODE";
// The journal sections have no head of their own, so their INSERT carries no column list and the
// position of each entry here decides which column it fills.
const char* const kJournalValues =
    "REC P, SWKREC P, SWKNO P, DELFLG P, TAISHAKU P, HIZUKE Q, MNUM P, KESSAN P, SDAYNUM P, MDAYNUM P, DNUM P, "
    "SNUM P, SCODE Q, SITREC P, KGROUP Q, KCODE Q, HCODE Q, BCODE Q, KNAME T, HNAME T, BNAME T, TAXCODE P, "
    "TAXUH P, TAXDC P, NUK P, ZEI P, RIT P, SIKIN P, R_KGROUP Q, R_KCODE Q, R_HCODE Q, R_BCODE Q, R_KNAME T, "
    "R_HNAME T, R_BNAME T, R_TAXCODE P, R_TAXUH P, R_TAXDC P, R_NUK P, R_ZEI P, R_RIT P, R_SIKIN P, KINGAKU P, "
    "ZEIGAKU P, ZEIRITUNO P, AUTCALCU P, TAXCALCU P, OLDRATE P, TEKCODE P, TEKTEXT T, TORCODE P, TORTEXT T, "
    "FUSEN1 P, FUSEN2 P, FUSEN3 P, FUSEN4 P, FUSEN5 P, CTIME D, COMMENT T, AO_COMMENT T, LINKKEY T, LINKKUB N, "
    "LINKREC N, LOCALFLG P, RESERVE1 P, RESERVE2 P, RTIME D, OPCODE P";

std::string JournalSql(const std::string& table)
{
    // A table name cannot be a query parameter, so it is joined into the text. WriteCommon passes
    // only the three journal names it has compared the section's table with.
    return std::string("SELECT ") + kJournalColumns + " FROM " + table + " ORDER BY REC";
}

std::string KakozanColumns(bool values)
{
    // One function gives both the SELECT list and the value list, so the two cannot drift apart.
    // Each has 70 columns: 6 fixed ones and 4 for each of the 16 numbers.
    std::string s = values ? "NENDO P, SCODE Q, BCODE Q, KCODE Q, HCODE Q, KISHU P" : "NENDO, SCODE, BCODE, KCODE, HCODE, KISHU";
    for (int i = 1; i <= 16; ++i) {
        // The inner loop runs over the names, so the order is KOMIZAN_1, NUKIZAN_1, IKKATSU_1,
        // HAIBUN_1, KOMIZAN_2 and so on. KAKOZAN is written without a column list, so this order
        // matters.
        for (const char* c : {"KOMIZAN_", "NUKIZAN_", "IKKATSU_", "HAIBUN_"})
            s += std::string(", ") + c + std::to_string(i) + (values ? " P" : "");
    }
    return s;
}

std::string HaibunColumns(bool values)
{
    std::string s;
    for (int i = 1; i <= 16; ++i) {
        char n[16];
        // These names carry two digits, HAIBUN01 to HAIBUN16, unlike the HAIBUN_1 form in
        // KakozanColumns.
        std::snprintf(n, sizeof n, "HAIBUN%02d", i);
        // The list starts without a comma, because the callers put their own ", " in front of it.
        s += std::string(i > 1 ? ", " : "") + n + (values ? " P" : "");
    }
    return s;
}

// The sections written by the common form, each under its number in the file.
std::vector<SectionDef> CommonSections(int number)
{
    // Gives one section or none. The numbers 6, 9, 21, 44 and 45 are missing here because
    // WriteDumpSections hands them to writers of their own.
    switch (number) {
    case 1:
        // ZZKISHU and ZKISHU are selected near the end, but written before NENDO and taken from
        // AccInf. The password column is written as '' to keep its place in the row. The columns
        // selected after WEB_HOLDER do not reach the dump.
        return {{"ACCDEF1",
                 "SELECT REC, GROUPID, ENTTEXT, SERIAL, TANTOU, GYOUSHU, DATATYPE, CODETYPE, SCODE1, SCODE2, SKANA, "
                 "SHOUGOU, POST, ADD1, ADD2, TEL, AO_ADD1, AO_ADD2, AO_KANA, AO_SIMEI, AO_GYOUSHU, AO_YAGO, AO_KANYU, "
                 "AO_TEL, AO_SHOKUGYO1, AO_SHOKUGYO2, NENDO, KISHU, KIMATU, KAISI, SIME, KAISINO, GENGOU_FLG, "
                 "GENGOU_HOSEI, GENGOU_NAME, YAKUMEI1, YAKUMEI2, YAKUMEI3, OLD_TAX_RATE1, OLD_TAX_RATE2, "
                 "OLD_TAX_RATE3, OLD_TAX_RATE4, OLD_TAX_RATE5, NEW_TAX_RATE1, NEW_TAX_RATE2, NEW_TAX_RATE3, "
                 "NEW_TAX_RATE4, NEW_TAX_RATE5, CHG_DAYS1, CHG_DAYS2, CHG_DAYS3, CHG_DAYS4, CHG_DAYS5, KANSA_FIXDATE, "
                 "KANSA_DATE, CALCU, TAXU_HASUU, TAXH_HASUU, TAXDEFUH, TAXKANNI, TAXJIGYOU, GENKAPRINT, KANSA_LOCK, "
                 "TEGATADICSW, KESSAN_KIKAN, CASHFLOW_KIKAN1, CASHFLOW_KIKAN2, CASHFLOWSW, SDAI_HASUU1, SDAI_HASUU2, "
                 "SDAI_HASUU3, CONVERT, SHOUHYOU, SITEN, BUMON, DATALOCK, FUMEI_KCODE, GENKA_USE, GENKA_HWORD1, "
                 "GENKA_HWORD2, GENKA_HWORD3, GENKA_HWORD4, GENKA_HWORD5, GENKA_HWORD6, PASWORD, WEB_HOLDER, SISCNT, "
                 "BUMCNT, MAIL, ZZKISHU, ZKISHU, ACCTIME, HOJO_INS_MODE, SHOUHYOU_COPY, XSTR, KURIKOSI1, KURIKOSI2 "
                 "FROM ACCDEF1 ORDER BY REC",
                 "REC P, GROUPID P, ENTTEXT T, SERIAL T, TANTOU P, GYOUSHU P, DATATYPE P, CODETYPE P, SCODE1 T, "
                 "SCODE2 T, SKANA T, SHOUGOU T, POST T, ADD1 T, ADD2 T, TEL T, AO_ADD1 T, AO_ADD2 T, AO_KANA T, "
                 "AO_SIMEI T, AO_GYOUSHU T, AO_YAGO T, AO_KANYU T, AO_TEL T, AO_SHOKUGYO1 T, AO_SHOKUGYO2 T, "
                 "ZZKISHU Z, ZKISHU Z, NENDO P, KISHU Q, KIMATU Q, KAISI Q, SIME P, KAISINO P, GENGOU_FLG P, "
                 "GENGOU_HOSEI P, GENGOU_NAME Q, YAKUMEI1 Q, YAKUMEI2 Q, YAKUMEI3 Q, OLD_TAX_RATE1 P, "
                 "OLD_TAX_RATE2 P, OLD_TAX_RATE3 P, OLD_TAX_RATE4 P, OLD_TAX_RATE5 P, NEW_TAX_RATE1 P, "
                 "NEW_TAX_RATE2 P, NEW_TAX_RATE3 P, NEW_TAX_RATE4 P, NEW_TAX_RATE5 P, CHG_DAYS1 D, CHG_DAYS2 D, "
                 "CHG_DAYS3 D, CHG_DAYS4 D, CHG_DAYS5 D, KANSA_FIXDATE D, KANSA_DATE D, CALCU P, TAXU_HASUU P, "
                 "TAXH_HASUU P, TAXDEFUH P, TAXKANNI P, TAXJIGYOU P, GENKAPRINT P, KANSA_LOCK P, TEGATADICSW P, "
                 "KESSAN_KIKAN P, CASHFLOW_KIKAN1 P, CASHFLOW_KIKAN2 P, CASHFLOWSW P, SDAI_HASUU1 P, SDAI_HASUU2 P, "
                 "SDAI_HASUU3 P, CONVERT P, SHOUHYOU P, SITEN P, BUMON P, DATALOCK P, FUMEI_KCODE T, GENKA_USE P, "
                 "GENKA_HWORD1 Q, GENKA_HWORD2 Q, GENKA_HWORD3 Q, GENKA_HWORD4 Q, GENKA_HWORD5 Q, GENKA_HWORD6 Q, "
                 "PASWORD X, WEB_HOLDER T"}};
    case 2:
        return {{"ACCDEF2", "SELECT KCODE, KNAME, KGROUP, HYOUJYUN FROM ACCDEF2 ORDER BY KCODE",
                 "KCODE Q, KNAME Q, KGROUP Q, HYOUJYUN P"}};
    case 3:
        return {{"ACCDEF5",
                 "SELECT SCODE, BCODE, MNUM, NUM1, NUM2, NUM3, NUM4, NUM5, NUM6, NUM7, NUM8 FROM ACCDEF5 "
                 "ORDER BY SCODE, BCODE, MNUM",
                 "SCODE Q, BCODE Q, MNUM P, NUM1 P, NUM2 P, NUM3 P, NUM4 P, NUM5 P, NUM6 P, NUM7 P, NUM8 P"}};
    case 4:
        // WriteCommon binds :AGROUP, so one group of settings is left out of the dump. Form S
        // blanks the data passwords among the rest. WriteSettingsRows adds further rows to the
        // same table afterwards.
        return {{"ACCREG",
                 "SELECT AGROUP, ACODE, ATYPE, ATEXT, AMEMO FROM ACCREG WHERE AGROUP <> :AGROUP ORDER BY AGROUP, ACODE",
                 "AGROUP Q, ACODE Q, ATYPE Q, ATEXT S, AMEMO Q"}};
    case 5:
        // For data that is not medical, the constant 0 takes the name MB_JIGYOU, so the one value
        // list serves both cases. The LAYOUT and KESSAN columns are read but not written.
        return {{"ACCTOTALNAME",
                 "SELECT REC, {MED:MB_JIGYOU|0 AS MB_JIGYOU}, VERSION, KGROUP, KESKUBUN, ARRAYNUM, KOUMOKU, PLUSNAME, "
                 "MINUSNAME, MODIFY, LAYOUT_TEXT, LAYOUT_MAX, LAYOUT_USE, KESSAN_TEXT, KESSAN_USE FROM ACCTOTALNAME "
                 "ORDER BY REC",
                 "REC P, MB_JIGYOU P, VERSION P, KGROUP Q, KESKUBUN P, ARRAYNUM P, KOUMOKU Q, PLUSNAME Q, "
                 "MINUSNAME Q, MODIFY P"}};
    case 7:
        return {{"BUMONMST", "SELECT BCODE, BNAME, XSTR, KENSAKU_KEY FROM BUMONMST ORDER BY BCODE",
                 "BCODE Q, BNAME T, XSTR Q, KENSAKU_KEY T"}};
    case 8:
        // The stored RECKEY is replaced by the running number. As the query sorts by TITLE, the
        // first title gets 1, whatever its key in the data set.
        return {{"BUNSEKI_SYUKEIHYO",
                 "SELECT RECKEY, CODE, TITLE, CHOHYO_BS, CHOHYO_PL, SYUKEIKBN, ROW_JYODAN, ROW_CHUDAN, ROW_GEDAN "
                 "FROM BUNSEKI_SYUKEIHYO ORDER BY TITLE",
                 "RECKEY #, CODE Q, TITLE Q, CHOHYO_BS P, CHOHYO_PL P, SYUKEIKBN P, ROW_JYODAN P, ROW_CHUDAN P, "
                 "ROW_GEDAN P"}};
    case 10:
        return {{"EXTERKS",
                 "SELECT REC, KUBUN, KGROUP, SUBREC, KNAME1, KNAMELOCK, AO_KISHUZAN, AO_KIMATUZAN FROM EXTERKS "
                 "ORDER BY REC",
                 "REC P, KUBUN P, KGROUP Q, SUBREC P, KNAME1 Q, KNAMELOCK P, AO_KISHUZAN P, AO_KIMATUZAN P"}};
    case 11:
        return {{"FINMST", "SELECT F_CODE, F_REC, F_KUBU, F_CAD, F_TEXT FROM FINMST ORDER BY F_CODE",
                 "F_CODE P, F_REC P, F_KUBU Q, F_CAD P, F_TEXT Q"}};
    case 12:
        return {{"GROUPLIST", "SELECT GCODE, BCODE FROM GROUPLIST ORDER BY GCODE, BCODE", "GCODE Q, BCODE Q"}};
    case 13:
        return {{"GROUPMST", "SELECT GCODE, GNAME FROM GROUPMST ORDER BY GCODE", "GCODE Q, GNAME Q"}};
    case 14:
        return {{"HIKAKU_BUMON", "SELECT PCODE, BCODE, NUMBER FROM HIKAKU_BUMON ORDER BY PCODE, BCODE",
                 "PCODE Q, BCODE Q, NUMBER P"}};
    case 15:
        return {{"HIKAKU_GROUP", "SELECT PCODE, GCODE, NUMBER FROM HIKAKU_GROUP ORDER BY PCODE, GCODE",
                 "PCODE Q, GCODE Q, NUMBER P"}};
    case 16:
        return {{"HIKAKU_PATTERN", "SELECT PCODE, PNAME, JIGYOKBN FROM HIKAKU_PATTERN ORDER BY PCODE",
                 "PCODE Q, PNAME Q, JIGYOKBN P"}};
    case 17:
        return {{"HIKAKU_SISETU", "SELECT PCODE, SCODE, NUMBER FROM HIKAKU_SISETU ORDER BY PCODE, SCODE",
                 "PCODE Q, SCODE Q, NUMBER P"}};
    case 18:
        return {{"HIKAKU_SISETU_GROUP",
                 "SELECT PCODE, GCODE, JIGYOKBN, NUMBER FROM HIKAKU_SISETU_GROUP ORDER BY PCODE, GCODE",
                 "PCODE Q, GCODE Q, JIGYOKBN P, NUMBER P"}};
    case 19:
        return {{"HIKAKU_SISETU_PATTERN", "SELECT PCODE, PNAME, JIGYOKBN FROM HIKAKU_SISETU_PATTERN ORDER BY PCODE",
                 "PCODE Q, PNAME Q, JIGYOKBN P"}};
    case 20:
        // Only 13 columns, up to RTIME in the value list, are written. SIME and those after it are
        // selected without reaching the dump.
        return {{"HOJOMST",
                 "SELECT KCODE, HCODE, HKANA, HNAME, REC, TAX_LCODE, TAX_RCODE, TAX_NUM, BPFLG, KENSAKU_KEY, OPCODE, "
                 "XSTR, RTIME, SIME, SAITO, CODATE, GENDO, WARIAISW, WARI1, WARI2, WARI3, TEGATA, YOKKMK, YOKHOJ, "
                 "ADDRESS, KOUZA, BANK, SITEN, KANKEI, TORIHIK, RIRITU, RIYUU, TANPO, YOUTO, FURIKOMI, KARINAME, "
                 "KARIDADD FROM HOJOMST ORDER BY KCODE, HCODE",
                 "KCODE Q, HCODE Q, HKANA T, HNAME T, REC P, TAX_LCODE P, TAX_RCODE P, TAX_NUM P, BPFLG Q, "
                 "KENSAKU_KEY Q, OPCODE P, XSTR Q, RTIME D"}};
    // The query is left empty here. WriteCommon recognises the three journal tables by name and
    // fills it in with JournalSql.
    case 22: return {{"KAKOSIWAKE1", "", kJournalValues, Rows::Always, true}};
    case 23: return {{"KAKOSIWAKE2", "", kJournalValues, Rows::Always, true}};
    // Both texts are empty because WriteCommon takes them from KakozanColumns.
    case 24: return {{"KAKOZAN", "", ""}};
    case 25:
        // For data that is not medical, GROUPR1 and GROUPR2 are filled from GROUPM1 and GROUPM2,
        // and seven further columns are NULL. The CAST gives the bare NULL a type, and the aliases
        // let the same value list find its columns in both cases.
        return {{"KAMOKUMST",
                 "SELECT KCODE, USERCODE, REC, GROUPM0, GROUPM1, GROUPM2, "
                 "{MED:GROUPR1, GROUPR2|GROUPM1 AS GROUPR1, GROUPM2 AS GROUPR2}, KKANA, KNAME, USE, USEDEF, BLDAC, "
                 "DAC, DELFLG, TAX_LCODE, TAX_RCODE, TAX_NUM, FUN_LCODE, FUN_RCODE, HOJOSW, BPFLG, KEIHKUBU, "
                 "EXT1_A4, EXT1_A3, EXT1_KS, TESVORA_BADRATE, TESVORA_BADKIND, TESVORA_GOODRATE, TESVORA_GOODKIND, "
                 "TESVORA_YOJITU_RATE1, TESVORA_YOJITU_KIND1, TESVORA_YOJITU_RATE2, TESVORA_YOJITU_KIND2, "
                 "SIKINGURIKUBUN, KENSAKU_KEY, XSTR, OPCODE, RTIME, "
                 "{MED:GROUPM3, EXT2_A4, EXT2_A3, EXT3_A4, EXT3_A3, EXT4_A4, EXT4_A3|"
                 "CAST(NULL AS VARCHAR(10)) AS GROUPM3, CAST(NULL AS VARCHAR(10)) AS EXT2_A4, "
                 "CAST(NULL AS VARCHAR(10)) AS EXT2_A3, CAST(NULL AS VARCHAR(10)) AS EXT3_A4, "
                 "CAST(NULL AS VARCHAR(10)) AS EXT3_A3, CAST(NULL AS VARCHAR(10)) AS EXT4_A4, "
                 "CAST(NULL AS VARCHAR(10)) AS EXT4_A3} FROM KAMOKUMST ORDER BY KCODE",
                 "KCODE Q, USERCODE Q, REC P, GROUPM0 Q, GROUPM1 Q, GROUPM2 Q, GROUPR1 Q, GROUPR2 Q, KKANA T, "
                 "KNAME T, USE P, USEDEF P, BLDAC P, DAC P, DELFLG P, TAX_LCODE P, TAX_RCODE P, TAX_NUM P, "
                 "FUN_LCODE P, FUN_RCODE P, HOJOSW Q, BPFLG Q, KEIHKUBU Q, EXT1_A4 N, EXT1_A3 N, EXT1_KS N, "
                 "TESVORA_BADRATE N, TESVORA_BADKIND N, TESVORA_GOODRATE N, TESVORA_GOODKIND N, "
                 "TESVORA_YOJITU_RATE1 N, TESVORA_YOJITU_KIND1 N, TESVORA_YOJITU_RATE2 N, TESVORA_YOJITU_KIND2 N, "
                 "SIKINGURIKUBUN I, KENSAKU_KEY Q, XSTR Q, OPCODE P, RTIME D, GROUPM3 T, EXT2_A4 T, EXT2_A3 T, "
                 "EXT3_A4 T, EXT3_A3 T, EXT4_A4 T, EXT4_A3 T"}};
    case 26:
        // The values follow the column list of the head, not the SELECT: KAR_IKKATSU comes after
        // KAR_TAX although it is selected later. A change to one list needs the same change in the
        // other. Before 8.0.2, BYOSAN2 and BYOSAN3 are written from a constant 0.
        return {{"KAMOKU_MS",
                 "SELECT SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAR_TAX, KAS_NUK, KAS_TAX, BYOSAN, BYOSOKU, "
                 "RYOSAN, KAR_IKKATSU, KAS_IKKATSU, {802:BYOSAN2, BYOSAN3|0 AS BYOSAN2, 0 AS BYOSAN3} FROM KAMOKU_MS "
                 "ORDER BY SCODE, KCODE, HCODE, BCODE, MNUM",
                 "SCODE Q, KCODE Q, HCODE Q, BCODE Q, MNUM P, KAR_NUK P, KAR_TAX P, KAR_IKKATSU P, KAS_NUK P, "
                 "KAS_TAX P, KAS_IKKATSU P, BYOSAN P, BYOSOKU P, RYOSAN P, BYOSAN2 P, BYOSAN3 P",
                 Rows::Always, true,
                 {"INSERT INTO KAMOKU_MS",
                  "(SCODE,KCODE,HCODE,BCODE,MNUM,KAR_NUK,KAR_TAX,KAR_IKKATSU,KAS_NUK,KAS_TAX,KAS_IKKATSU,BYOSAN,"
                  "BYOSOKU,RYOSAN,BYOSAN2,BYOSAN3)",
                  "VALUES"}}};
    case 27:
        // The head names the columns in the order in which WriteCommon builds the values: the four
        // codes, the two KISHU columns, the 16 HAIBUN columns and KAKOZAN.
        return {{"KAMOKU_SZ", "", "", Rows::Always, true,
                 {"INSERT INTO KAMOKU_SZ", "(SCODE,KCODE,HCODE,BCODE,KISHU_KOMI,KISHU_NUKI,",
                  "HAIBUN01,HAIBUN02,HAIBUN03,HAIBUN04,HAIBUN05,HAIBUN06,HAIBUN07,HAIBUN08,HAIBUN09,HAIBUN10,"
                  "HAIBUN11,HAIBUN12,HAIBUN13,HAIBUN14,HAIBUN15,HAIBUN16,KAKOZAN)",
                  "VALUES"}}};
    case 28:
        return {{"KAMOKU_TAX", "SELECT SCODE, BCODE, KKUBUN, MNUM, KAR, KAS FROM KAMOKU_TAX ORDER BY SCODE, BCODE, KKUBUN, MNUM",
                 "SCODE Q, BCODE Q, KKUBUN P, MNUM P, KAR P, KAS P"}};
    case 29:
        return {{"MB_KMKGROUP", "SELECT GCODE, KCODE FROM MB_KMKGROUP ORDER BY GCODE, KCODE", "GCODE Q, KCODE Q"}};
    case 30:
        return {{"TESVORA_HIKAKU",
                 "SELECT REC, BUNRUI, MEISHOU, TANIMEI, BADRATE, BADKIND, GOODRATE, GOODKIND, GROUPA1, GROUPA2, "
                 "GROUPB1, GROUPB2 FROM TESVORA_HIKAKU ORDER BY REC",
                 "REC P, BUNRUI P, MEISHOU Q, TANIMEI Q, BADRATE P, BADKIND P, GOODRATE P, GOODKIND P, GROUPA1 Q, "
                 "GROUPA2 Q, GROUPB1 Q, GROUPB2 Q"}};
    case 31:
        return {{"TESVORA_HIKAKU_COL", "SELECT REC, NUM, MEISHOU FROM TESVORA_HIKAKU_COL ORDER BY REC",
                 "REC P, NUM P, MEISHOU T"}};
    case 32:
        return {{"TESVORA_YOJITUHENDOU",
                 "SELECT REC, MEISHOU, RATE1, KIND1, RATE2, KIND2 FROM TESVORA_YOJITUHENDOU ORDER BY REC",
                 "REC P, MEISHOU T, RATE1 P, KIND1 P, RATE2 P, KIND2 P"}};
    case 33:
        return {{"SISETUBUM", "SELECT SCODE, BCODE, HAIBUN FROM SISETUBUM ORDER BY SCODE, BCODE",
                 "SCODE Q, BCODE Q, HAIBUN P"}};
    case 34:
        return {{"SISETUGROUP", "SELECT GCODE, GNAME FROM SISETUGROUP ORDER BY GCODE", "GCODE Q, GNAME T"}};
    case 35:
        return {{"SISETUGROUPLIST", "SELECT GCODE, SCODE FROM SISETUGROUPLIST ORDER BY GCODE, SCODE",
                 "GCODE Q, SCODE Q"}};
    case 36:
        // XSTR7 and XSTR8 are selected but written as the constant ''. XSTR itself comes after
        // KENSAKU_KEY in the row. The four MB_ columns hold 0 or '' unless the data is medical.
        return {{"SISETUMST",
                 "SELECT SCODE, SNAME, ADDUP, BUMEX, XSTR, XSTR1, XSTR2, XSTR3, XSTR4, XSTR5, XSTR6, XSTR7, "
                 "SIWAKECOUNT, XSTR8, KENSAKU_KEY, {MED:MB_JIGYOU, MB_SINRYOZYO, MB_SISETU_NUM, MB_SYOZAITI|"
                 "0 AS MB_JIGYOU, 0 AS MB_SINRYOZYO, '' AS MB_SISETU_NUM, '' AS MB_SYOZAITI} FROM SISETUMST "
                 "ORDER BY SCODE",
                 "SCODE Q, SNAME T, ADDUP P, BUMEX P, XSTR1 Q, XSTR2 Q, XSTR3 Q, XSTR4 Q, XSTR5 Q, XSTR6 Q, "
                 "XSTR7 ='', XSTR8 ='', SIWAKECOUNT P, KENSAKU_KEY Q, XSTR Q, MB_JIGYOU P, MB_SINRYOZYO P, "
                 "MB_SISETU_NUM Q, MB_SYOZAITI Q"}};
    case 37: return {{"SIWAKE", "", kJournalValues, Rows::Always, true}};
    case 38:
        return {{"SIWAKE2", "SELECT REC, SWKREC, LINKKEY, LINKKUB, LINKREC FROM SIWAKE2 ORDER BY REC",
                 "REC P, SWKREC P, LINKKEY Q, LINKKUB N, LINKREC N", Rows::Always, true}};
    case 39:
        // SBIN is selected but stands neither in the value list nor in the head, so the head must
        // name the five written columns.
        return {{"SWK_SEARCH", "SELECT REC, NAME, KIND, STYPE, SSTR, SBIN FROM SWK_SEARCH ORDER BY REC",
                 "REC P, NAME T, KIND P, STYPE P, SSTR Q", Rows::Always, false,
                 {"INSERT INTO SWK_SEARCH(REC,NAME,KIND,STYPE,SSTR) VALUES"}}};
    case 40:
        return {{"TAXMST",
                 "SELECT TAX_CODE, TAX_REC, TAX_GNAM, TAX_NAME, TAX_HOUSIKI, TAX_UH, TAX_DAC, TAX_NAME2 FROM TAXMST "
                 "ORDER BY TAX_CODE",
                 "TAX_CODE P, TAX_REC P, TAX_GNAM Q, TAX_NAME Q, TAX_HOUSIKI P, TAX_UH P, TAX_DAC P, TAX_NAME2 Q"}};
    case 41:
        // Read for medical data only; otherwise the section is just its DELETE line. MDNOTE is
        // selected but not written, hence the column list in the head.
        return {{"MSD_HOUKOKU",
                 "SELECT MDGROUP, MDCODE, MDTYPE, MDTEXT1, MDTEXT2, MDTEXT3, MDNOTE FROM MSD_HOUKOKU "
                 "ORDER BY MDGROUP, MDCODE",
                 "MDGROUP T, MDCODE T, MDTYPE T, MDTEXT1 T, MDTEXT2 T, MDTEXT3 T", Rows::Medical, false,
                 {"INSERT INTO MSD_HOUKOKU(MDGROUP,MDCODE,MDTYPE,MDTEXT1,MDTEXT2,MDTEXT3) VALUES"}}};
    case 42:
        // Before data version 8.0.2 the query is not run at all, so an older data set need not
        // have this table. The same holds for the two other sections marked From802.
        return {{"AOPRO_YOSAN_KANRI",
                 "SELECT FYOSAN_ID, FYOSAN_NAME, FYOSAN_HOUHOU, FJISSEKI_TUKI16, FYOSOKU_HOUHOU, FZOUGENRITU, "
                 "FIS_DIRECT_ZANDAKA, FANBUN_HOUHOU, FTOUKI_BUILD FROM AOPRO_YOSAN_KANRI ORDER BY FYOSAN_ID",
                 "FYOSAN_ID N, FYOSAN_NAME T, FYOSAN_HOUHOU N, FJISSEKI_TUKI16 N, FYOSOKU_HOUHOU N, FZOUGENRITU N, "
                 "FIS_DIRECT_ZANDAKA N, FANBUN_HOUHOU N, FTOUKI_BUILD N",
                 Rows::From802, false,
                 {"INSERT INTO AOPRO_YOSAN_KANRI(FYOSAN_ID,FYOSAN_NAME,FYOSAN_HOUHOU,FJISSEKI_TUKI16,FYOSOKU_HOUHOU,"
                  "FZOUGENRITU,FIS_DIRECT_ZANDAKA,FANBUN_HOUHOU,FTOUKI_BUILD) VALUES"}}};
    case 43:
        return {{"AOPRO_KAMOKU_YOSAN",
                 "SELECT FYOSAN_ID, FNENDO, FSCODE, FKCODE, FHCODE, FBCODE, FMNUM, FYOSAN FROM AOPRO_KAMOKU_YOSAN "
                 "ORDER BY FYOSAN_ID, FNENDO, FSCODE, FKCODE, FHCODE, FBCODE, FMNUM",
                 "FYOSAN_ID N, FNENDO N, FSCODE T, FKCODE T, FHCODE T, FBCODE T, FMNUM N, FYOSAN N", Rows::From802,
                 false,
                 {"INSERT INTO AOPRO_KAMOKU_YOSAN(FYOSAN_ID,FNENDO,FSCODE,FKCODE,FHCODE,FBCODE,FMNUM,FYOSAN) VALUES"}}};
    case 46:
        return {{"TESVORA_YOJITU_HYOKARULE",
                 "SELECT FGCODE, FMEISHOU, FBAD_RATE, FBAD_HANI, FGOOD_RATE, FGOOD_HANI FROM TESVORA_YOJITU_HYOKARULE "
                 "ORDER BY FGCODE",
                 "FGCODE T, FMEISHOU T, FBAD_RATE N, FBAD_HANI N, FGOOD_RATE N, FGOOD_HANI N", Rows::From802, false,
                 {"INSERT INTO TESVORA_YOJITU_HYOKARULE(FGCODE,FMEISHOU,FBAD_RATE,FBAD_HANI,FGOOD_RATE,FGOOD_HANI) "
                  "VALUES"}}};
    // A number without a section gives an empty vector, so the loop in WriteDumpSections writes
    // nothing for it, not even a DELETE line.
    default: return {};
    }
}

std::vector<Value> ParseValues(const std::string& list)
{
    std::vector<Value> out;
    std::size_t pos = 0;
    while (pos < list.size()) {
        // Entries are separated by exactly a comma and one blank. A constant after '=' therefore
        // must not contain that pair, or it would be cut in two.
        std::size_t end = list.find(", ", pos);
        if (end == std::string::npos) end = list.size();
        const std::string item = list.substr(pos, end - pos);
        // After the last entry this goes past the end of the list, which ends the loop. An empty
        // list gives no values.
        pos = end + 2;
        const std::size_t sp = item.find(' ');
        // A missing form is a mistake in the catalogue. Raising an error stops the dump, where
        // skipping the entry would shift the later values into wrong columns.
        if (sp == std::string::npos) throw std::logic_error("dump value without form: " + item);
        Value v;
        v.column = item.substr(0, sp);
        const std::string form = item.substr(sp + 1);
        // For "XSTR7 =''" the column is XSTR7, the kind is '=' and the literal is the two quote
        // characters, which Text later writes unchanged.
        v.kind = form[0];
        if (v.kind == '=') v.literal = form.substr(1);
        out.push_back(std::move(v));
    }
    return out;
}

// Fills in the {MED:a|b} and {802:a|b} choices.
std::string ChooseSql(std::string sql, const Gate& gate)
{
    // Each round replaces the first choice left, until no "{" remains. Choices must be complete
    // and cannot be nested: the first "|" and the first "}" after the opening end their parts.
    for (std::size_t open; (open = sql.find('{')) != std::string::npos;) {
        const std::size_t colon = sql.find(':', open);
        const std::size_t bar = sql.find('|', colon);
        const std::size_t close = sql.find('}', bar);
        const std::string key = sql.substr(open + 1, colon - open - 1);
        // Any key other than MED is taken as the 8.0.2 choice. For data version 8.0.1,
        // "{802:BYOSAN2, BYOSAN3|0 AS BYOSAN2, 0 AS BYOSAN3}" becomes "0 AS BYOSAN2, 0 AS
        // BYOSAN3".
        const bool first = key == "MED" ? gate.medical : gate.from802;
        const std::string chosen = first ? sql.substr(colon + 1, bar - colon - 1) : sql.substr(bar + 1, close - bar - 1);
        sql.replace(open, close - open + 1, chosen);
    }
    return sql;
}

bool IsDataPasswordSetting(Query& q)
{
    // Looks at the row on which the query stands. The query must select AGROUP and ACODE, so form
    // S fits the ACCREG section and no other in this catalogue.
    const std::string code = q.FieldByName("ACODE").AsString();
    return q.FieldByName("AGROUP").AsString() == "基本設定" && (code == "データパスワード" || code == "データパスワードV2");
}

int ChartKind(int ctype1)
{
    // 2 and 5 give 2, 3 and 4 give 3, and everything else, such as 0, 1 or 6, gives 0.
    if (ctype1 == 2 || ctype1 == 5) return 2;
    if (ctype1 == 3 || ctype1 == 4) return 3;
    return 0;
}

// Turns a query and its value list into INSERT rows. It borrows the dump and the dump's one
// section query, so both must outlive it and one result set is open at a time.
// InsertDefaultBudgetRules uses the same query between two calls.
class SectionWriter {
public:
    SectionWriter(TWebDbSqlDump& dump, const Gate& gate) : dump_(dump), q_(dump.SectionQuery()), gate_(gate) {}

    // Runs the query and writes every row; returns the rows written.
    // fetchLimit stops after that many rows (0: all).
    long WriteRows(const std::string& sql, const std::string& values, const std::vector<std::string>& head,
                   bool batched, long firstRowNo = 1, long fetchLimit = 0,
                   const std::function<void(Query&)>& bind = nullptr)
    {
        // Parsed before the query is touched, so a faulty list fails before the database is asked.
        std::vector<Value> list = ParseValues(values);
        q_.Close();
        q_.SQL.Clear();
        q_.SQL.Add(ChooseSql(sql, gate_));
        // Parameters can be set only once the SQL text is in place, and must be set before the
        // execution. An empty function means a query without parameters.
        if (bind) bind(q_);
        q_.ExecQuery();
        for (Value& v : list) {
            // The remaining kinds '#', '=' and 'Z' have no column to look up; for '=' and '#' the
            // name may even be missing from the SELECT. X is looked up although its value is not
            // used.
            if (std::string("PQTNDCISXY").find(v.kind) == std::string::npos) continue;
            platform::fb::Field& f = q_.FieldByName(v.column);
            // The position is found once by name, so that each row can be read by index without
            // another search.
            v.field = static_cast<int>(f.Index());
        }
        TWebDbSqlDump::Statement st(dump_, head, batched);
        long rowNo = firstRowNo;
        std::string row;
        while (!q_.Eof()) {
            row = "(";
            for (std::size_t i = 0; i < list.size(); ++i) {
                if (i) row += ",";
                row += Text(list[i], rowNo);
            }
            row += ")";
            st.Row(dump_.EncodeRow(row));
            ++rowNo;
            // Tested after the row is written, so a limit of 10 writes ten rows. It counts the
            // rows of this call and not rowNo: starting at 7, the ten rows get the numbers 7 to
            // 16.
            if (fetchLimit > 0 && st.Rows() >= fetchLimit) break;
            q_.Next();
        }
        st.End();
        q_.Close();
        // Callers rely on this count: WriteChartInf adds a default row on 0, and WriteBudgetRules
        // moves its numbering on by it.
        return st.Rows();
    }

private:
    std::string Text(const Value& v, long rowNo)
    {
        // The kinds of the catalogue's own are answered here. What is left after the switch is one
        // of the seven forms of TDumpForm.
        switch (v.kind) {
        case '#': return std::to_string(rowNo);
        case '=': return v.literal;
        case 'X': return "''";
        case 'S':
            // The decision is made row by row: only the two data-password settings become '', and
            // the other rows are written in form Q.
            return IsDataPasswordSetting(q_) ? "''" : TWebDbSqlDump::FieldText(q_.Fields(v.field), TDumpForm::Q);
        case 'Y': return std::to_string(ChartKind(q_.Fields(v.field).AsInteger()));
        case 'Z': {
            // The value comes from AccInf, not from the column of the same name: element 2 for
            // ZZKISHU and element 1 for ZKISHU.
            const TDateTime d = v.column == "ZZKISHU" ? AccInf.PeriodStart[2] : AccInf.PeriodStart[1];
            return "'" + FormatDateTime("yyyy/mm/dd", d) + "'";
        }
        default: break;
        }
        static const std::string forms = "PQTNDCI";
        // The position of the letter is cast to the enum, so this string must keep the order of
        // TDumpForm. A new form has to be added here and to the letters checked in WriteRows.
        const auto form = static_cast<TDumpForm>(forms.find(v.kind));
        return TWebDbSqlDump::FieldText(q_.Fields(v.field), form);
    }

    TWebDbSqlDump& dump_;
    Query& q_;
    Gate gate_;
};

// Names no columns, so the value list of a section using it has to give a value for each column of
// the target table, in table order.
std::vector<std::string> DefaultHead(const std::string& table) { return {"INSERT INTO " + table + " VALUES"}; }

void WriteCommon(TWebDbSqlDump& dump, SectionWriter& w, const SectionDef& s, const Gate& gate)
{
    // Written before the condition is tested: the old rows of the target table go in every case,
    // and the INSERT rows must come after this line.
    dump.WriteLine(std::string("DELETE FROM ") + s.table + ";");
    const bool rows = s.rows == Rows::Always || (s.rows == Rows::From802 && gate.from802) ||
                      (s.rows == Rows::Medical && gate.medical);
    if (rows) {
        std::string sql = s.sql;
        std::string values = s.values;
        const std::string table = s.table;
        // The sections whose lists are generated are told apart by table name. Another section
        // with an empty query would need a branch here, or the empty text would be executed.
        if (table == "KAKOSIWAKE1" || table == "KAKOSIWAKE2" || table == "SIWAKE") {
            sql = JournalSql(table);
        } else if (table == "KAKOZAN") {
            // TRIGGER_SWITCH is selected in addition but is not in the value list, so it does not
            // reach the dump.
            sql = "SELECT " + KakozanColumns(false) +
                  ", TRIGGER_SWITCH FROM KAKOZAN ORDER BY NENDO, SCODE, BCODE, KCODE, HCODE";
            values = KakozanColumns(true);
        } else if (table == "KAMOKU_SZ") {
            sql = "SELECT SCODE, KCODE, HCODE, BCODE, KAISIZAN, " + HaibunColumns(false) +
                  ", KAKOZAN, KISHU_KOMI, KISHU_NUKI FROM KAMOKU_SZ ORDER BY SCODE, KCODE, HCODE, BCODE";
            // This order must match the column list in the head of section 27. KAISIZAN is read
            // but not written.
            values = "SCODE Q, KCODE Q, HCODE Q, BCODE Q, KISHU_KOMI P, KISHU_NUKI P, " + HaibunColumns(true) +
                     ", KAKOZAN P";
        }
        std::function<void(Query&)> bind;
        // ACCREG is the one common section with a query parameter. For the others bind stays empty
        // and WriteRows skips it.
        if (table == "ACCREG") bind = [](Query& q) { q.ParamByName("AGROUP").SetString("経営テスボラ"); };
        w.WriteRows(sql, values, s.head.empty() ? DefaultHead(table) : s.head, s.batched, 1, 0, bind);
    }
    dump.LineEnd();
}

// The operator's print and display settings after ACCREG.
void WriteSettingsRows(TWebDbSqlDump& dump)
{
    // These rows must follow the DELETE line of ACCREG, or that line would remove them again.
    // WriteDumpSections therefore calls this right after section 4.
    struct IntRow { const char* group; const char* code; int value; };
    // The text is held by reference to a string of SystemDef, which has to stay unchanged while
    // the rows are written.
    struct TextRow { const char* code; const std::string& value; };
    const TSystemDef& s = SystemDef;
    const IntRow first[] = {
        {"環境設定", "証憑列表示区分", s.Reserve2Flag1},
        {"環境設定", "支店毎連番表示区分", s.Reserve2Flag2},
        {"環境設定", "３期比較年度出力順区分", s.Reserve4Choice},
        {"環境設定", "部門帳票２行印刷区分", s.Reserve4Flag2},
        {"環境設定", "税額参考印刷区分", s.TaxCodePrint},
        {"環境設定", "元帳最終取引残高印刷区分", s.LedgerLastBalance},
        {"環境設定", "元帳タイトル科目名称出力区分", s.LedgerTitleOutput},
        {"環境設定", "両面印刷罫線出力区分", s.BackRuling},
        {"環境設定", "インデックス出力区分", s.Reserve4Flag3},
        {"環境設定", "名称金額出力区分", s.Reserve4Flag4},
        {"環境設定", "試算表集計区分印刷区分", s.TrialTotalOutput},
        {"環境設定", "貸借対照表集計期間印刷区分", s.TrialPeriodOutput},
        {"環境設定", "負債の部改ページ区分", s.TrialBsPageBreak},
        {"環境設定", "試算表タイトル変更区分", s.TrialTitleOutput},
    };
    const TextRow texts[] = {
        {"試算表タイトル", s.TrialTitle},
        {"２期試算表タイトル", s.Trial2Title},
        {"試算表貸借対照表", s.BsTitle[0]},
        {"試算表資産の部", s.AssetTitle[0]},
        {"試算表負債・純資産の部", s.LiabTitle[0]},
        {"試算表損益計算書", s.PlTitle[0]},
        {"試算表販売費・一般管理費", s.SellTitle[0]},
    };
    const IntRow last[] = {
        {"決算書", "損失金額△区分", s.SankakuPlus},
        {"決算書", "残高０円科目出力区分", s.ZeroPrint},
        {"決算書", "負債の部改ページ区分", s.Reserve4Flag8},
        {"決算書", "外枠可変区分", s.Reserve4Flag9},
    };
    auto intRow = [&](const IntRow& r) {
        // The five values are group, code, type, value and an empty memo, in the order of the
        // ACCREG section. A value of 1 stands as a bare 1, without quotes.
        dump.WriteLine(std::string("INSERT INTO ACCREG VALUES('") + r.group + "','" + r.code + "','整数'," +
                           std::to_string(r.value) + ",'');",
                       true);
    };
    for (const IntRow& r : first) intRow(r);
    // Titles are operator input: escaped so that a quote cannot end the text.
    for (const TextRow& r : texts)
        dump.WriteLine(std::string("INSERT INTO ACCREG VALUES('環境設定','") + r.code + "','文字','" +
                           TWebDbSqlDump::EscapeText(r.value) + "','');",
                       true);
    for (const IntRow& r : last) intRow(r);
}

void WriteAccVersion(TWebDbSqlDump& dump)
{
    dump.WriteLine("DELETE FROM ACCVERSION;");
    dump.WriteLine("INSERT INTO ACCVERSION(MAJOR,MINOR,REV,MEMO) VALUES");
    // Nothing is read from the database: the numbers come from DumpDataVer and the memo is the
    // time of writing. Version 8.0.2 starts the row with "(8,0,2,".
    dump.WriteText("(" + std::to_string(DumpDataVer.Major) + "," + std::to_string(DumpDataVer.Minor1) + "," +
                   std::to_string(DumpDataVer.Minor2) + "," + TWebDbSqlDump::DateText(Now()) + ");");
    dump.LineEnd();
}

void WriteChartInf(TWebDbSqlDump& dump, SectionWriter& w)
{
    dump.WriteLine("DELETE FROM CHARTINF;");
    // Reads the row of one fixed OPCODE only, so other chart settings in the table do not reach
    // the dump.
    const long rows = w.WriteRows(
        "SELECT OPCODE, CTYPE1, CTYPE2, CTYPE3, CTYPE4, BAKCOL, FORCOL, GRID, FONTSIZE, ECOL1, ECOL2, ECOL3, ECOL4, "
        "THREE_D, HANREI, TANI, HASUU, RESERVE1, RESERVE2, RESERVE3 FROM CHARTINF WHERE OPCODE=100009999 "
        "ORDER BY OPCODE",
        "OPCODE P, CTYPE1 Y, CTYPE2 P, CTYPE3 P, CTYPE4 P, BAKCOL C, FORCOL C, GRID P, FONTSIZE P, ECOL1 C, "
        "ECOL2 C, ECOL3 C, ECOL4 C, THREE_D P, HANREI P, TANI P, HASUU P, RESERVE1 P, RESERVE2 P, RESERVE3 P",
        DefaultHead("CHARTINF"), false);
    // Without a stored row a fixed one with the same OPCODE is written. Its 20 values stand in the
    // order of the list above and have to be changed together with it.
    if (rows == 0)
        dump.WriteText("INSERT INTO CHARTINF VALUES"
                       "(100009999,0,0,0,0,16777215,0,3,2,255,16776960,16711680,65535,20,0,0,0,0,0,0);");
    dump.LineEnd();
}

void WriteJobControl(TWebDbSqlDump& dump, SectionWriter& w, const Gate& gate)
{
    dump.WriteLine("DELETE FROM JOBCONTROL;");
    // Returns before the query, so an older data set is not asked for JOBCONTROL2.
    if (!gate.from802) return;   // the DELETE line alone
    // The rows come from JOBCONTROL2 but go into JOBCONTROL. The stored level, dump.JobLevel, only
    // selects the rows; each is written with the constant 200. The first row starts
    // "(1,200,0,0,''," and ends with its PROC_ID.
    w.WriteRows("SELECT LEVELNO, PROC_ID, PROC_OPTION FROM JOBCONTROL2 WHERE LEVELNO = :LEVELNO ORDER BY PROC_ID",
                "REC #, LEVELNO =200, PROC_KIND =0, PROC_LEVEL =0, PROC_OPTION ='', PROC_ID Q",
                DefaultHead("JOBCONTROL"), false, 1, 0,
                [&dump](Query& q) { q.ParamByName("LEVELNO").SetInteger(dump.JobLevel); });
    dump.LineEnd();
}

void InsertDefaultBudgetRules(Query& q)
{
    // Unlike the other steps here, this one writes to the company data set: it adds six default
    // rules, but only if none are stored yet.
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT COUNT(FKOMOKU) AS RECCNT FROM AOPRO_YOSAN_KIHONRULE");
    q.ExecQuery();
    const long count = q.Fields(0).AsInteger();
    q.Close();
    // One stored rule is enough to leave the table alone, so rules entered by the user are not
    // mixed with the defaults.
    if (count > 0) return;
    struct Rule { const char* komoku; int row; const char* kbn; int wariai; int site; };
    static const Rule rules[] = {
        {"売上債権", 1, "現金", 100, 0}, {"売上債権", 2, "掛", 0, 2}, {"売上債権", 3, "手形", 0, 2},
        {"仕入債務", 1, "現金", 100, 0}, {"仕入債務", 2, "掛", 0, 2}, {"仕入債務", 3, "手形", 0, 2},
    };
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO AOPRO_YOSAN_KIHONRULE(FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,FKINGAKU) "
              "VALUES(:FKOMOKU,:FROW,:FKBN,:FWARIAI,:FSITE,'',:FHIZUKE,0)");
    // The statement text stays the same for the six rules. Each round sets all its parameters
    // again and closes the query, which leaves it ready for the next execution.
    for (const Rule& r : rules) {
        q.ParamByName("FKOMOKU").SetString(r.komoku);
        q.ParamByName("FROW").SetInteger(r.row);
        q.ParamByName("FKBN").SetString(r.kbn);
        q.ParamByName("FWARIAI").SetInteger(r.wariai);
        q.ParamByName("FSITE").SetInteger(r.site);
        q.ParamByName("FHIZUKE").SetDateTime(EncodeDate(1899, 12, 31));
        q.ExecQuery();
        q.Close();
    }
    // Makes the new rules permanent but keeps the transaction open, so the reading of the dump can
    // go on in it and find the rules.
    q.GetTransaction()->CommitRetaining();
}

void WriteBudgetRules(TWebDbSqlDump& dump, SectionWriter& w, const Gate& gate)
{
    dump.WriteLine("DELETE FROM AOPRO_YOSAN_KIHONRULE;");
    if (gate.from802) {
        // Must come before the first query below, so that rules added now are part of this dump.
        InsertDefaultBudgetRules(dump.SectionQuery());
        const std::vector<std::string> head = {
            "INSERT INTO AOPRO_YOSAN_KIHONRULE(FID,FKOMOKU,FROW,FKBN,FWARIAI,FSITE,FMEMO,FHIZUKE,FKINGAKU) VALUES"};
        const std::string values =
            "FID #, FKOMOKU T, FROW N, FKBN T, FWARIAI N, FSITE N, FMEMO T, FHIZUKE D, FKINGAKU N";
        const std::string columns = "SELECT FKOMOKU, FROW, FKBN, FWARIAI, FSITE, FMEMO, FHIZUKE, FKINGAKU "
                                    "FROM AOPRO_YOSAN_KIHONRULE ";
        // FID is numbered through all three queries. If the first one writes 6 rows, the next
        // starts at 7; if that writes 2, the last starts at 9.
        long fid = 1;
        // The two names left out here are written by the loop further down, with a row limit and
        // another sort order.
        long n = w.WriteRows(columns + "WHERE FKOMOKU <> '納税' AND FKOMOKU <> 'その他' ORDER BY FKOMOKU, FROW",
                             values, head, false, fid);
        if (n > 0) dump.LineEnd();
        fid += n;
        // These lines act on the receiving database, on rows inserted before them. They must stay
        // after the first block of rows, or what they name would remain there.
        for (const char* line : {"DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='売上債権') AND (FKBN='設定単位');",
                                 "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='仕入債務') AND (FKBN='設定単位');",
                                 "DELETE FROM AOPRO_YOSAN_KIHONRULE WHERE (FKOMOKU='未払金／未払費用');"})
            dump.WriteLine(line, true);
        for (const char* komoku : {"納税", "その他"}) {
            // At most ten rows for each name, sorted by date and then by row number: of 12 stored
            // rows, the last two in that order are left out.
            n = w.WriteRows(columns + "WHERE FKOMOKU = :FKOMOKU ORDER BY FKOMOKU, FHIZUKE, FROW", values, head, false,
                            fid, 10, [komoku](Query& q) { q.ParamByName("FKOMOKU").SetString(komoku); });
            if (n > 0) dump.LineEnd();
            fid += n;
        }
    }
    dump.LineEnd();
}

void WriteKoseiGroups(TWebDbSqlDump& dump, SectionWriter& w, const Gate& gate)
{
    // The table is emptied for older data sets as well; only the rows depend on the version.
    dump.WriteLine("DELETE FROM KAMOKU_KOSEI_GROUP;", true);
    dump.LineEnd();
    if (gate.from802)
        w.WriteRows("SELECT FGNAME, FKCODE, '' AS FHCODE FROM KAMOKU_KOSEI_GROUP ORDER BY FGNAME, FKCODE",
                    "FGNAME T, FKCODE T, FHCODE T", {"INSERT INTO KAMOKU_KOSEI_GROUP(FGNAME,FKCODE,FHCODE) VALUES"},
                    false);
    // Removes one group again after the rows have been inserted, so it has to come last. It is
    // also written when no rows were, and then finds nothing to delete.
    dump.WriteLine("DELETE FROM KAMOKU_KOSEI_GROUP WHERE (FGNAME='未払金／未払費用');", true);
}

}  // namespace

// Writes the sections in the order of their numbers. AccInf must already describe the connected
// data set, because its data type and version decide which tables are read.
void WriteDumpSections(TWebDbSqlDump& dump)
{
    Gate gate;
    gate.medical = AccInf.DATATYPE == 3;
    const int major = AccInf.DataVerMajor;
    // True from 8.0.2 on: 7.9.0 and 8.0.1 give false, while 8.0.2, 8.1.0 and 9.0.0 give true.
    // TFtpWebDbSqlDump::ReportVersion draws its line at the same version.
    gate.from802 = major > 7 && !(major == 8 && AccInf.DataVerMinor1 == 0 && AccInf.DataVerMinor2 < 2);
    SectionWriter w(dump, gate);
    // The loop bound is the highest section number. A section added under a higher one would be
    // left out without any message until the bound is raised.
    for (int number = 1; number <= 46; ++number) {
        switch (number) {
        case 6: WriteAccVersion(dump); break;
        case 9: WriteChartInf(dump, w); break;
        case 21: WriteJobControl(dump, w, gate); break;
        case 44: WriteBudgetRules(dump, w, gate); break;
        case 45: WriteKoseiGroups(dump, w, gate); break;
        default:
            for (const SectionDef& s : CommonSections(number)) WriteCommon(dump, w, s, gate);
            // Only after section 4, whose DELETE line and stored settings have to come first.
            if (number == 4) WriteSettingsRows(dump);
            break;
        }
    }
}
