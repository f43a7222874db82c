/*
 * Takes a test from table rows to checked dump text. SetUp creates and connects the databases and
 * sets the globals, Exec and the fill helpers commit rows through DM, and WriteAndRead runs the
 * dump and returns the file's bytes. Section, Lines and RowCount then narrow that text down to a
 * table, a line and a number of rows. The settings live in the globals AccInf and SystemDef, so a
 * test that wants other values changes them after SetUp and before the dump is written.
 */
#pragma once
// An embedded company database connected through the data module, with the
// settings the SQL dump reads, and helpers that fill tables and cut the
// written file into its sections.
#include "comm/dump/web_db_sql_dump.h"
#include "db/common/accrecord.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/firebird/query.h"
#include "tests/db/dm_fixture.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace dumptest {

class DumpFixture : public dmtest::DataRoot {
protected:
    void SetUp() override
    {
        DataRoot::SetUp();
        MakeControlDb();
        MakeCompanyDb();
        // Both connections must stand before the INSERT at the end. A failed ASSERT here leaves
        // SetUp, and the test body is then skipped.
        ASSERT_TRUE(DM->fnAccDefConnected("", 1));
        ASSERT_TRUE(DM->fnAccDatConnected("", dataDir_, 0));
        SystemDef.InstallFolder = HX_BINARY_DIR;
        SystemDef.TempFolder = root_ / "temp";
        SystemDef.AppCaption = "会計テスト";
        AccInf.DATATYPE = 1;
        // The index counts backwards: 1 is the year before the KISHU of 2020-04-01 inserted below,
        // 2 the year before that.
        AccInf.PeriodStart[1] = platform::EncodeDate(2019, 4, 1);
        AccInf.PeriodStart[2] = platform::EncodeDate(2018, 4, 1);
        SetDataVersion(12, 0, 0);
        // The single ACCDEF1 row. FillSmallCompany and the load tests UPDATE it by REC = 1 and
        // would change nothing without it.
        Exec("INSERT INTO ACCDEF1 (REC, SHOUGOU, KISHU, KIMATU) VALUES (1, 'テスト商事', '2020-04-01', '2021-03-31')");
    }

    static void SetDataVersion(int major, int minor1, int minor2)
    {
        AccInf.DataVerMajor = major;
        AccInf.DataVerMinor1 = minor1;
        AccInf.DataVerMinor2 = minor2;
    }

    // Runs one statement in a transaction of its own and commits it, so the next call, the dump
    // included, sees the result. Pass paramCheck = false for an EXECUTE BLOCK: its local variables
    // are written :I, and would otherwise be taken for query parameters that nobody fills.
    void Exec(const std::string& sql, bool paramCheck = true)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.ParamCheck = paramCheck;
        q.SQL.Add(sql);
        q.ExecQuery();
        q.Close();
        scope.Commit();
    }

    // Reads the first column of the first row without testing for an empty result, so the
    // statement has to return a row, as SELECT COUNT(*) does.
    long ScalarInt(const std::string& sql)
    {
        platform::fb::TransactionScope scope(DM->IBTransactionDAT);
        platform::fb::Query q(&DM->IBDatabaseDAT, &DM->IBTransactionDAT);
        q.SQL.Add(sql);
        q.ExecQuery();
        const long v = q.Fields(0).AsInteger();
        q.Close();
        scope.Commit();
        return v;
    }

    // n journal rows REC 1..n, two a journal entry (the totals triggers off).
    void AddJournal(int n)
    {
        // Each Exec commits, so the trigger is already off when the rows go in, and is switched on
        // again afterwards.
        Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
        // For n = 3 the integer division gives SWKREC 1, 1, 2 and the MOD gives TAISHAKU 1, 2, 1,
        // so an odd n leaves the last entry with one row. NUK is 10, 20, 30. The dates repeat
        // after 300 rows and stay between 2020-04-01 and 2021-01-25. With n = 0 the loop inserts
        // nothing.
        Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= " + std::to_string(n) +
                 ") DO BEGIN INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, NUK, TEKTEXT) VALUES "
                 "(:I, (:I + 1) / 2, 2 - MOD(:I, 2), DATE '2020-04-01' + MOD(:I, 300), '1110', :I * 10, "
                 "'摘要' || :I); I = I + 1; END END",
             false);
        Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
    }

    // A few rows in many tables, with the values each form has to carry.
    void FillSmallCompany()
    {
        const char* const rows[] = {
            "UPDATE ACCDEF1 SET SHOUGOU = 'O''Brien\\商事', ENTTEXT = 'ソフト', CHG_DAYS1 = '2019-10-01', "
            "NENDO = 2020, PASWORD = 'secret' WHERE REC = 1",
            "INSERT INTO ACCDEF2 (KCODE, KNAME, KGROUP, HYOUJYUN) VALUES ('1110', '現金', '1100', 1)",
            "INSERT INTO ACCREG (AGROUP, ACODE, ATYPE, ATEXT, AMEMO) VALUES ('基本設定', '個別原価別名', '文字', "
            "'原価''s', 'memo')",
            "INSERT INTO BUMONMST (BCODE, BNAME, XSTR, KENSAKU_KEY) VALUES ('01', '営業部', '', 'ｴｲｷﾞｮｳ')",
            "INSERT INTO CHARTINF (OPCODE, CTYPE1, BAKCOL) VALUES (100009999, 4, -2147483633)",
            "INSERT INTO FINMST (F_CODE, F_REC, F_KUBU, F_CAD, F_TEXT) VALUES (1, 1, 'A', 2, 'fin')",
            "INSERT INTO GROUPMST (GCODE, GNAME) VALUES ('G1', '第一')",
            "INSERT INTO HIKAKU_PATTERN (PCODE, PNAME, JIGYOKBN) VALUES ('P1', '比較', 1)",
            "INSERT INTO HOJOMST (KCODE, HCODE, HKANA, HNAME, REC, RTIME) VALUES ('1110', '001', 'ｹﾞﾝ', '小口', 1, "
            "'2020-05-06 07:08:09')",
            "INSERT INTO JOBCONTROL2 (LEVELNO, PROC_ID, PROC_OPTION) VALUES (200, 'RvDataTusin', '')",
            "INSERT INTO KAMOKUMST (KCODE, USERCODE, REC, GROUPM0, GROUPM1, GROUPM2, KNAME, EXT1_A4, RTIME) VALUES "
            "('1110', '1110', 1, '1100', '11', '1', '現金', 5, '2021-01-02 03:04:05')",
            "INSERT INTO KAMOKU_MS (SCODE, KCODE, HCODE, BCODE, MNUM, KAR_NUK, KAS_NUK, BYOSAN2) VALUES "
            "(' ', '1110', ' ', ' ', 1, 1000.5, 20, 7)",
            "INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KISHU_KOMI, HAIBUN01, KAKOZAN) VALUES "
            "(' ', '1110', ' ', ' ', 123.4567, 1, 2)",
            "INSERT INTO KAKOZAN (NENDO, SCODE, BCODE, KCODE, HCODE, KISHU, KOMIZAN_1, HAIBUN_16) VALUES "
            "(2019, ' ', ' ', '1110', ' ', 5, 6, 7)",
            "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, NUK, ZEI, RIT, TEKTEXT, CTIME, LINKKEY, "
            "LINKKUB) VALUES (1, 1, 1, '2020-04-01', '1110', 1100, 100, 10, 'it''s C:\\dir', "
            "'1970-01-01 00:00:00', 'L1', NULL)",
            "INSERT INTO SIWAKE (REC, SWKREC, TAISHAKU, HIZUKE, KCODE, NUK, TEKTEXT, CTIME) VALUES "
            "(2, 1, 2, '2020-04-01', '1110', NULL, 'ソ', '2020-04-01 10:11:12')",
            "INSERT INTO SIWAKE2 (REC, SWKREC, LINKKEY, LINKKUB) VALUES (1, 1, 'L1', NULL)",
            "INSERT INTO SWK_SEARCH (REC, NAME, KIND, SSTR) VALUES (1, '検索', 2, 'K=1')",
            "INSERT INTO TAXMST (TAX_CODE, TAX_REC, TAX_GNAM, TAX_NAME) VALUES (110, 1, '課税', '課売')",
            "INSERT INTO AOPRO_YOSAN_KANRI (FYOSAN_ID, FYOSAN_NAME, FZOUGENRITU) VALUES (1, '予算', 1.5)",
            "INSERT INTO AOPRO_KAMOKU_YOSAN (FYOSAN_ID, FNENDO, FSCODE, FKCODE, FHCODE, FBCODE, FMNUM, FYOSAN) "
            "VALUES (1, 2020, ' ', '1110', ' ', ' ', 1, 5000)",
            "INSERT INTO KAMOKU_KOSEI_GROUP (FGNAME, FKCODE) VALUES ('現預金', '1110')",
            "INSERT INTO TESVORA_YOJITU_HYOKARULE (FGCODE, FMEISHOU, FBAD_RATE) VALUES ('1', '評価', 0.5)",
        };
        Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT INACTIVE");
        for (const char* sql : rows) Exec(sql);
        Exec("ALTER TRIGGER SIWAKE_AFTER_INSERT ACTIVE");
    }

    std::string ReadFile(const std::string& path) { return hxtest::ReadFileBytes(path); }

    std::string WriteAndRead()
    {
        TWebDbSqlDump dump;
        dump.DatabaseName = "tesvo_d_test_1";
        // EXPECT, not ASSERT, because an ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(dump.WriteDump());
        return ReadFile(dump.DumpPath);
    }

    // From "DELETE FROM <table>;" to the next section's DELETE line or banner.
    static std::string Section(const std::string& dump, const std::string& table)
    {
        // The leading line end and the semicolon make this the section's opening line only: asking
        // for SIWAKE does not stop at SIWAKE2, nor at a DELETE with a WHERE.
        const std::string start = "\r\nDELETE FROM " + table + ";\r\n";
        const std::size_t b = dump.find(start);
        // A missing section gives a text naming the table, which cannot be confused with an empty
        // section.
        if (b == std::string::npos) return "<no section " + table + ">";
        std::size_t pos = b + start.size();
        for (;;) {
            // The search starts two characters back so that the line end closing the opening line
            // can also begin the next match. Otherwise a section without rows would run on into
            // the following one.
            const std::size_t next = dump.find("\r\nDELETE FROM ", pos - 2);
            const std::size_t banner = dump.find("\r\n-- ====", pos - 2);
            // npos is the largest value, so min takes whichever mark was found, and gives npos
            // only when neither was; the section then reaches the end of the dump.
            const std::size_t end = std::min(next, banner);
            if (end == std::string::npos) return dump.substr(b + 2);
            // The searched text is 14 characters long, so end + 14 is the first letter of the
            // table name. The character after the name decides: a semicolon opens a new section, a
            // space means a WHERE follows.
            const std::size_t semi = dump.find_first_of("; ", end + 14);
            if (end == next && dump.compare(end + 14, table.size(), table) == 0 && dump[semi] == ' ') {
                pos = end + 3;   // one of the section's own DELETE ... WHERE lines
                continue;
            }
            // Leaves out the line end before the opening line and keeps the one after the last
            // line.
            return dump.substr(b + 2, end + 2 - (b + 2));
        }
    }

    // The lines of a section (the last line end closes the last line).
    static std::vector<std::string> Lines(const std::string& text)
    {
        std::vector<std::string> out;
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t e = text.find("\r\n", pos);
            if (e == std::string::npos) {
                out.push_back(text.substr(pos));
                break;
            }
            out.push_back(text.substr(pos, e - pos));
            pos = e + 2;
        }
        return out;
    }

    // Rows on one statement line ("(...),(...);").
    static int RowCount(const std::string& line)
    {
        int n = line.empty() ? 0 : 1;
        for (std::size_t p = line.find("),("); p != std::string::npos; p = line.find("),(", p + 1)) ++n;
        return n;
    }
};

}  // namespace dumptest
