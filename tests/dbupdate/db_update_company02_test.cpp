// Company steps 0.1.4 to 0.2.1 on embedded copies of the 0.1.0 fixture: the
// built-in cash-flow statement (its data files and their load), the
// dictionary and history triggers, the opening-balance carry, the blue-form
// tables, the version-only step and the past-year balance repair.
#include "dbupdate_fixture.h"

#include "dbupdate/cashflow_defaults.h"
#include "dbupdate/company_step_sql.h"
#include "platform/datetime.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Parses a data file straight from the source tree at run time, so the result can be set against
// CashFlowItems() and CashFlowRules(), the tables the program itself uses.
TCashFlowTable SourceTable(const std::string& name, const std::string& file)
{
    return ParseCashFlowTable(name, hxtest::ReadFileBytes(std::string(HX_SOURCE_DIR) + "/dbupdate/" + file));
}

// Gives the index of a column by its header name, so RulesOf does not depend on the column order.
// The name must exist: for a missing one the result is the column count, one past the last valid
// index.
int Col(const TCashFlowTable& t, const std::string& name)
{
    return static_cast<int>(std::find(t.Columns.begin(), t.Columns.end(), name) - t.Columns.begin());
}

// The rules of one item, as "+1401:4" in file order.
std::vector<std::string> RulesOf(const TCashFlowTable& rules, int item)
{
    // Cells are text, so the item number is compared as text as well. The file order is kept
    // because the tests compare whole lists and positions within them, not just sets of rules.
    std::vector<std::string> out;
    for (const auto& r : rules.Rows)
        if (r[Col(rules, "CM_REC")] == std::to_string(item))
            out.push_back(r[Col(rules, "CF_CAL")] + r[Col(rules, "CF_KCODE")] + ":" + r[Col(rules, "CF_CTYPE")]);
    return out;
}

// The data files of the source tree: what the steps embed, and the shape of
// the built-in statement.
TEST(CashFlowData, FilesHoldTheBuiltInStatement)
{
    const auto items = SourceTable("CASHFMST", "cashfmst.tsv");
    const auto rules = SourceTable("CASHFMKU", "cashfmku.tsv");
    // Only the rows are compared here; the headers get their own checks below, since the later
    // checks address the item and rule cells by position, such as r[2] or r[7].
    EXPECT_EQ(items.Rows, CashFlowItems().Rows) << "the build embeds the file as it is";
    EXPECT_EQ(rules.Rows, CashFlowRules().Rows);
    EXPECT_EQ(items.Columns, (std::vector<std::string>{"CM_REC", "CM_KIND", "CM_GROUP", "CM_ORDER", "CM_DEL", "CM_MKU",
                                                       "CM_MARGIN", "CM_NAME1", "CM_HOSEI"}));
    EXPECT_EQ(rules.Columns, (std::vector<std::string>{"CF_REC", "CM_REC", "CF_CAL", "CF_KCODE", "CF_CTYPE"}));

    ASSERT_EQ(items.Rows.size(), 102u);
    std::map<int, int> kindOf;
    for (std::size_t k = 0; k < items.Rows.size(); ++k) {
        const auto& r = items.Rows[k];
        // CM_REC runs from 1 without gaps, so item n stands at Rows[n - 1]. The index arithmetic
        // in the rest of this test rests on that.
        EXPECT_EQ(r[0], std::to_string(k + 1));
        kindOf[std::stoi(r[0])] = std::stoi(r[1]);
        // Items 1-59 form layout 1 and items 60-102, 43 of them, layout 0.
        EXPECT_EQ(r[1], k < 59 ? "1" : "0") << r[0];
        EXPECT_EQ(r[8], "0");
        // Headings indent 0, lines 1, subtotals and totals 2; headings VI and VII are not summed.
        const int group = std::stoi(r[2]);
        // The group number tells the kind of row: a multiple of 10 is a heading, 12 or a number
        // ending in 5 is a total. Item 2 is neither by this rule, yet its CM_DEL and CM_MKU flags
        // are set as for a total, while its margin still goes by the group.
        const bool heading = group % 10 == 0, total = group == 12 || group % 10 == 5, pbt = r[0] == "2";
        EXPECT_EQ(r[6], heading ? "0" : total ? "2" : "1") << r[0];
        EXPECT_EQ(r[4], heading || total || pbt ? "1" : "0") << r[0];
        // Only headings up to group 50 have CM_MKU set. A heading of group 60 still has CM_DEL 1,
        // but CM_MKU 0.
        EXPECT_EQ(r[5], (heading && group <= 50) || total || pbt ? "1" : "0") << r[0];
    }
    EXPECT_EQ(items.Rows[0][7], "Ⅰ　営業活動によるキャッシュ・フロー");
    EXPECT_EQ(items.Rows[59][7], items.Rows[0][7]);
    EXPECT_EQ(items.Rows[60][7], "営業収入");
    // Items 68-102 repeat 25-59.
    for (int n = 68; n <= 102; ++n)
        for (int c : {2, 3, 4, 5, 6, 7}) EXPECT_EQ(items.Rows[n - 1][c], items.Rows[n - 44][c]) << n;

    // 502 rules: layout 1 numbered 1-217 with 97 on four rows, layout 0 218-499.
    ASSERT_EQ(rules.Rows.size(), 502u);
    std::vector<int> layout1, layout0;
    std::set<std::string> fed;
    // Each rule goes to the layout of the item it belongs to. The lookup in kindOf throws for a
    // rule whose item is not in the item table, so a dangling rule ends the test.
    for (const auto& r : rules.Rows) {
        (kindOf.at(std::stoi(r[1])) == 1 ? layout1 : layout0).push_back(std::stoi(r[0]));
        fed.insert(r[1]);
        EXPECT_TRUE(r[2] == "+" || r[2] == "-");
        EXPECT_LE(std::stoi(r[4]), 4);
    }
    // 217 numbers with 97 used four times make 217 + 3 = 220 rows; 218 to 499 are 282 numbers;
    // together they are the 502 rows.
    EXPECT_EQ(layout1.size(), 220u);
    EXPECT_EQ(layout0.size(), 282u);
    // is_sorted accepts equal neighbours, so the four rows numbered 97 pass. With 1 as the first
    // number and 217 as the last, 217 distinct values leave no room for a gap.
    EXPECT_TRUE(std::is_sorted(layout1.begin(), layout1.end()));
    EXPECT_EQ(layout1.front(), 1);
    EXPECT_EQ(layout1.back(), 217);
    EXPECT_EQ(std::set<int>(layout1.begin(), layout1.end()).size(), 217u);
    for (std::size_t k = 0; k < layout0.size(); ++k) EXPECT_EQ(layout0[k], static_cast<int>(218 + k));
    EXPECT_EQ(RulesOf(rules, 2), std::vector<std::string>{"+9999:1"});
    EXPECT_EQ(RulesOf(rules, 3), (std::vector<std::string>{"+5606:2", "+6204:2"}));
    const auto item34 = RulesOf(rules, 34);
    ASSERT_EQ(item34.size(), 17u);
    // These last four rules of item 34 are the rows that share CF_REC 97, as the database check in
    // Step014ReplacesWhateverTheTablesHeld shows.
    EXPECT_EQ(std::vector<std::string>(item34.end() - 4, item34.end()),
              (std::vector<std::string>{"-3311:3", "+8101:2", "-8201:2", "-8202:2"}));
    // Item 77 is the layout 0 counterpart of item 34 and lacks its last three rules, so it ends
    // with -3311:3 and has 14 rules.
    EXPECT_EQ(RulesOf(rules, 77), std::vector<std::string>(item34.begin(), item34.end() - 3));
    // Item 97 must equal item 54 plus one extra rule, -3316:3, in its numerical place. The
    // neighbours are checked before the erase, because erase invalidates the iterator, and the
    // remaining list is then compared as a whole.
    auto item97 = RulesOf(rules, 97);
    const auto at = std::find(item97.begin(), item97.end(), "-3316:3");
    ASSERT_NE(at, item97.end());
    EXPECT_EQ(*(at - 1), "-3315:3");
    EXPECT_EQ(*(at + 1), "-3317:3");
    item97.erase(at);
    EXPECT_EQ(item97, RulesOf(rules, 54));
    // Items 76 and 33 are compared by the number of rules only; the sixth rule of item 76 is
    // pinned by itself.
    EXPECT_EQ(RulesOf(rules, 76).size(), RulesOf(rules, 33).size());
    EXPECT_EQ(RulesOf(rules, 76)[5], "-1409:3");
    EXPECT_EQ(RulesOf(rules, 58).size(), 11u);
    EXPECT_EQ(RulesOf(rules, 102), RulesOf(rules, 59));
    EXPECT_EQ(RulesOf(rules, 65).size(), 56u);
    // Items without rules: headings, subtotals, totals and the unassigned lines.
    std::vector<int> bare;
    for (int n = 1; n <= 102; ++n)
        if (!fed.count(std::to_string(n))) bare.push_back(n);
    EXPECT_EQ(bare, (std::vector<int>{1, 5, 7, 10, 16, 17, 23, 25, 29, 30, 41, 42, 47, 48, 55, 56, 57, 60, 68, 72, 73,
                                      84, 85, 90, 91, 98, 99, 100}));
}

// Covers the parser and the INSERT builder on small inputs: a row with fewer cells than the header
// throws, CRLF line ends and an empty last line are accepted, and a quote inside a text is doubled
// for SQL.
TEST(CashFlowData, MalformedRowIsRefused)
{
    EXPECT_THROW(ParseCashFlowTable("T", "A\tB\n1\t2\n3\n"), std::runtime_error);
    EXPECT_EQ(ParseCashFlowTable("T", "A\tB\r\n1\tx'y\r\n\r\n").Rows.size(), 1u);
    const auto t = ParseCashFlowTable("CASHFMST", "CM_REC\tCM_NAME1\n7\tx'y\n");
    EXPECT_EQ(CashFlowInsert(t, t.Rows[0]), "INSERT INTO CASHFMST (CM_REC, CM_NAME1) VALUES (7, 'x''y');");
}

// Gives each test its own company database at 0.1.0. A step is run directly on it, without the
// steps that come before it, so a test has to create by hand whatever else its step should meet.
class Company02 : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        UpdateRoot::SetUp();
        hxtest::CreateCompanyDb010(CompanyDb());
    }
    // Index of the first line that contains the text, for checks on the order of script lines.
    // Without a match it is lines.size(), so EXPECT_LT(At(a), At(b)) fails when a is absent.
    static long At(const std::vector<std::string>& lines, const std::string& part)
    {
        return std::find_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }) -
               lines.begin();
    }
    // Folds one value per row into a single string such as 7|1234|7|7. WHERE and ORDER BY go into
    // the from argument, inside the derived table. LIST skips NULL, and joining a NULL with ||
    // gives NULL, so a row with a NULL part drops out of the result.
    std::string Rows(const std::string& what, const std::string& from) const
    {
        return ReadCompany("SELECT LIST(V, '|') FROM (SELECT " + what + " AS V FROM " + from + ")");
    }
    // Runs a step, expects success and checks the version it leaves; the error log is printed on
    // failure. A failed ASSERT_EQ returns from this helper only, so the calling test still goes
    // on.
    void Run(int (*step)(), const char* version)
    {
        ASSERT_EQ(step(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Version(), version);
    }
    // Answers 0 or 1 as text. The system tables hold unquoted names in upper case, so the name has
    // to be passed in upper case, here and in HasField.
    std::string Exists(const std::string& relation) const
    {
        return Int("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + relation + "'");
    }
    std::string HasField(const std::string& relation, const std::string& field) const
    {
        return Int("SELECT COUNT(*) FROM RDB$RELATION_FIELDS WHERE RDB$RELATION_NAME = '" + relation +
                   "' AND RDB$FIELD_NAME = '" + field + "'");
    }
    // The past-year balance row of account k, sub-account ' ', department b and cell m.
    void Pz(const std::string& k, const std::string& b, int m, int nuk, int zei, int haibun)
    {
        ExecCompany("INSERT INTO KAMOKU_PZ (SCODE, KCODE, HCODE, BCODE, MNUM, NUKIZAN, ZEIGAKU, HAIBUN) VALUES (' ', '" + k +
                    "', ' ', '" + b + "', " + std::to_string(m) + ", " + std::to_string(nuk) + ", " + std::to_string(zei) +
                    ", " + std::to_string(haibun) + ")");
    }
    // Returns net balance, tax and rate as one text such as 89,10,30. The casts to INTEGER keep
    // the scale of the columns out of the compared text.
    std::string PzRow(const std::string& k, const std::string& b, int m) const
    {
        return ReadCompany("SELECT CAST(NUKIZAN AS INTEGER)||','||CAST(ZEIGAKU AS INTEGER)||','||CAST(HAIBUN AS INTEGER) "
                           "FROM KAMOKU_PZ WHERE SCODE = ' ' AND KCODE = '" + k + "' AND HCODE = ' ' AND BCODE = '" + b +
                           "' AND MNUM = " + std::to_string(m));
    }
};

TEST_F(Company02, Script014ReloadsTheStatementAfterRemovingTheFacilityCopy)
{
    const auto lines = Script(r6UserDbUpdate014::BuildStep());
    // The first two script lines are skipped. The triggers go before the table, since
    // CASHFMST_AFTER_INSERT copies new items into CASHFMST_SISETU and would otherwise stand in the
    // way of the drop and the reload. Rules are deleted before the items they refer to.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 2, lines.begin() + 12),
              (std::vector<std::string>{"DROP TRIGGER CASHFMST_SISETU_BEFORE_INSERT;", "DROP TRIGGER CASHFMST_AFTER_INSERT;",
                                        "ALTER TABLE CASHFMST_SISETU DROP CONSTRAINT CASHFMST_SISETU_SCODE;",
                                        "ALTER TABLE CASHFMST_SISETU DROP CONSTRAINT CASHFMST_SISET_REC;",
                                        "DROP TABLE CASHFMST_SISETU;", "DELETE FROM CASHFMKU;", "DELETE FROM CASHFMST;",
                                        "SET GENERATOR CASHFMST_GEN TO 0;", "SET GENERATOR CASHFMKU_GEN TO 0;", "COMMIT;"}));
    EXPECT_EQ(Count(lines, "INSERT INTO CASHFMST ("), 102);
    EXPECT_EQ(Count(lines, "INSERT INTO CASHFMKU ("), 502);
    EXPECT_EQ(Count(lines, "SET NAMES"), 0);
    EXPECT_EQ(lines[12], "INSERT INTO CASHFMST (CM_REC, CM_KIND, CM_GROUP, CM_ORDER, CM_DEL, CM_MKU, CM_MARGIN, CM_NAME1, "
                         "CM_HOSEI) VALUES (1, 1, 10, 1, 1, 1, 0, 'Ⅰ　営業活動によるキャッシュ・フロー', 0);");
    // Items 1-59, their rules, items 60-102, their rules.
    EXPECT_EQ(lines[12 + 59], "INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_CAL, CF_KCODE, CF_CTYPE) VALUES (1, 2, '+', '9999', 1);");
    // Twelve lines (0-11) come before the data. Items 1-59 take 12-70, their 220 rules 71-290, so
    // item 60 stands at 291. Its 43 items end at 333, the 282 rules of layout 0 at 615, and COMMIT
    // follows at 616.
    EXPECT_EQ(lines[12 + 59 + 220].rfind("INSERT INTO CASHFMST (", 0), 0u);
    EXPECT_NE(lines[12 + 59 + 220].find("VALUES (60, 0, 10, 1,"), std::string::npos);
    EXPECT_EQ(lines[12 + 102 + 502], "COMMIT;");
    // Both layouts keep the same order, items first and then their rules, so no rule is inserted
    // before its item.
    EXPECT_LT(At(lines, "VALUES (217, 59,"), At(lines, "VALUES (60, 0,"));
    EXPECT_LT(At(lines, "VALUES (102, 0,"), At(lines, "VALUES (218, 61,"));
    EXPECT_EQ(Count(lines, "ALTER TABLE ACCDEF1"), 1);
    EXPECT_EQ(Count(lines, "SDAI_HASUU3"), 0) << "this step adds only the period columns";
    const std::vector<std::string> tail(lines.end() - 4, lines.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"UPDATE ACCVERSION SET MAJOR=0,MINOR1=1,MINOR2=4,MEMO='2026/12/15 09:08:07'",
                                              "WHERE REC=1;", "COMMIT;", "EXIT;"}));
    // A database that has KESSAN_KIKAN gets no ALTER TABLE line.
    ExecCompany("ALTER TABLE ACCDEF1 ADD KESSAN_KIKAN INTEGER");
    const auto again = Script(r6UserDbUpdate014::BuildStep());
    EXPECT_EQ(Count(again, "ALTER TABLE ACCDEF1"), 0);
    EXPECT_EQ(Count(again, "KESSAN_KIKAN"), 0);
    // The presence of KESSAN_KIKAN decides for the whole block: six lines go, and the two
    // CASHFLOW_KIKAN columns are not added either.
    EXPECT_EQ(again.size(), lines.size() - 6);
}

TEST_F(Company02, Step014ReplacesWhateverTheTablesHeld)
{
    // User changes before the step: an own item (copied to the facility), a changed default, rules.
    ExecCompany("INSERT INTO CASHFMST (CM_REC, CM_KIND, CM_NAME1) VALUES (1, 1, '変更')");
    // Number 500 lies outside the built-in range of 1-102, so only the full delete can remove this
    // item; an overwrite by number would leave it.
    ExecCompany("INSERT INTO CASHFMST (CM_REC, CM_KIND, CM_NAME1) VALUES (500, 1, '自前')");
    // Uses a rule number that the built-in data also has, and the next row a number it does not
    // have.
    ExecCompany("INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_KCODE) VALUES (97, 34, '1111')");
    ExecCompany("INSERT INTO CASHFMKU (CF_REC, CM_REC, CF_KCODE) VALUES (600, 500, '1111')");
    // A value other than 0, so the reset of the generator can be seen after the step.
    ExecCompany("SET GENERATOR CASHFMKU_GEN TO 40");
    // Makes sure the trigger has copied both items, so the step has to drop a facility table that
    // holds rows.
    ASSERT_EQ(Int("SELECT COUNT(*) FROM CASHFMST_SISETU"), "2");
    Run(r6UserDbUpdate014::ExecDbUpdateStep, "0.1.4");

    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMST"), "102");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMST WHERE CM_KIND = 1"), "59");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMST WHERE CM_KIND = 0"), "43");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMKU"), "502");
    // CF_REC is not unique in CASHFMKU: all four rows numbered 97 must arrive, and none of the
    // user's row 97.
    EXPECT_EQ(Rows("CM_REC||CF_CAL||CF_KCODE", "CASHFMKU WHERE CF_REC = 97 ORDER BY CF_KCODE"),
              "34-3311|34+8101|34-8201|34-8202");
    // These twelve items have no rules in the data files and must be loaded all the same.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM CASHFMST WHERE CM_REC IN (5, 7, 10, 16, 17, 23, 47, 48, 25, 29, 1, 60)"), "12");
    // GEN_ID with an increment of 0 reads a generator without moving it. The INSERT lines carry
    // their own numbers, so both generators still stand at 0 after the load.
    EXPECT_EQ(Int("SELECT GEN_ID(CASHFMKU_GEN, 0) + GEN_ID(CASHFMST_GEN, 0) FROM RDB$DATABASE"), "0");
    EXPECT_EQ(Exists("CASHFMST_SISETU"), "0");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$TRIGGERS WHERE RDB$TRIGGER_NAME IN ('CASHFMST_AFTER_INSERT', "
                  "'CASHFMST_SISETU_BEFORE_INSERT')"),
              "0");
    // Every row as the data files give it, the Japanese names included.
    const auto items = CashFlowItems();
    // Multisets make the comparison independent of row order but still count duplicates.
    std::multiset<std::string> want, have;
    for (const auto& r : items.Rows) {
        std::string row;
        for (const auto& v : r) row += v + ",";
        want.insert(row);
    }
    const std::string got = Rows("CM_REC||','||CM_KIND||','||CM_GROUP||','||CM_ORDER||','||CM_DEL||','||CM_MKU||','||"
                                 "CM_MARGIN||','||CM_NAME1||','||CM_HOSEI||','",
                                 "CASHFMST ORDER BY CM_REC");
    // Splits the joined text at each bar. The loop runs while b <= size so that the last piece,
    // which has no bar after it, is taken too: for "a|b" it takes 0-1, then 2-3, and stops at b =
    // 4.
    for (std::size_t b = 0, e; b <= got.size(); b = e + 1) {
        e = got.find('|', b);
        if (e == std::string::npos) e = got.size();
        have.insert(got.substr(b, e - b));
    }
    EXPECT_EQ(have, want);
    EXPECT_EQ(ReadCompany("SELECT CM_NAME1 FROM CASHFMST WHERE CM_REC = 102"), "Ⅶ　現金及び現金同等物の期末残高");
    std::multiset<std::string> wantRules, haveRules;
    // Sorting by CF_REC leaves the order of the four rows numbered 97 open, so here a multiset is
    // needed and not just convenient.
    for (const auto& r : CashFlowRules().Rows) wantRules.insert(r[0] + "," + r[1] + "," + r[2] + "," + r[3] + "," + r[4]);
    const std::string gotRules =
        Rows("CF_REC||','||CM_REC||','||CF_CAL||','||CF_KCODE||','||CF_CTYPE", "CASHFMKU ORDER BY CF_REC");
    for (std::size_t b = 0, e; b <= gotRules.size(); b = e + 1) {
        e = gotRules.find('|', b);
        if (e == std::string::npos) e = gotRules.size();
        haveRules.insert(gotRules.substr(b, e - b));
    }
    EXPECT_EQ(haveRules, wantRules);
    for (const char* col : {"KESSAN_KIKAN", "CASHFLOW_KIKAN1", "CASHFLOW_KIKAN2"}) {
        EXPECT_EQ(HasField("ACCDEF1", col), "1") << col;
        // The row that was in ACCDEF1 before the step must hold -1 in the new columns, not NULL.
        EXPECT_EQ(Int(std::string("SELECT ") + col + " FROM ACCDEF1 WHERE REC = 1"), "-1") << col;
    }
    EXPECT_EQ(HasField("ACCDEF1", "SDAI_HASUU3"), "0");
}

TEST_F(Company02, Step014FailsWithoutTheFacilityCopy)
{
    // The script drops this trigger without checking for it, so its absence makes the script fail.
    // The step reports that through its return value.
    ExecCompany("DROP TRIGGER CASHFMST_AFTER_INSERT");
    EXPECT_EQ(r6UserDbUpdate014::ExecDbUpdateStep(), kDbUpdateLogFailed);
}

TEST_F(Company02, Script015KeysTriggersAndTheConditionalNotesColumn)
{
    const auto lines = Script(r6UserDbUpdate015::BuildStep());
    EXPECT_EQ(lines[2], "/* 辞書テーブルの参照整合性の変更 */");
    EXPECT_EQ(Count(lines, "DROP CONSTRAINT"), 8);
    // Trigger bodies contain semicolons, so the script has to change the statement terminator
    // before them.
    EXPECT_EQ(Count(lines, "SET TERM ^ ;"), 1);
    EXPECT_EQ(Count(lines, "COMMIT ;"), 1);
    EXPECT_EQ(Count(lines, "RECREATE TABLE AO_"), 8);
    EXPECT_EQ(Count(lines, "SET NAMES"), 0);
    // Fixes the order of the parts: the key and trigger changes are committed first, then the
    // notes column is added, then the blue-form tables are created.
    EXPECT_LT(At(lines, "COMMIT ;"), At(lines, "ALTER TABLE KESSAN"));
    EXPECT_LT(At(lines, "ALTER TABLE KESSAN"), At(lines, "/* 青色決算書用テーブル作成 */"));
    // The columns must be added to EXTERKS before the UPDATE that fills them. Both lines stand
    // between the first and the second blue-form table.
    EXPECT_LT(At(lines, "RECREATE TABLE AO_SINKOKU"), At(lines, "ALTER TABLE EXTERKS ADD AO_KISHUZAN CURRENCY;"));
    EXPECT_LT(At(lines, "UPDATE EXTERKS SET AO_KISHUZAN=0 ,AO_KIMATUZAN=0 ;"), At(lines, "RECREATE TABLE AO_URIAGE"));
    EXPECT_LT(At(lines, "RECREATE TABLE AO_NOTE"), At(lines, "RECREATE TABLE AO_FUDOUSAN"));
    EXPECT_EQ(lines[lines.size() - 4], "UPDATE ACCVERSION SET MAJOR=0,MINOR1=1,MINOR2=5,MEMO='2026/12/15 09:08:07'");
    EXPECT_EQ(Count(lines, "ADD CHUKI_TITLEPRINT INTEGER DEFAULT 0;"), 1);
    EXPECT_EQ(Count(lines, "UPDATE KESSAN SET CHUKI_TITLEPRINT=0 WHERE REC=1;"), 1);

    // The column is added without a default and stays NULL: its presence alone decides, not its
    // value. Both the ALTER and the UPDATE of KESSAN then drop out, five lines in all.
    ExecCompany("ALTER TABLE KESSAN ADD CHUKI_TITLEPRINT INTEGER");
    const auto again = Script(r6UserDbUpdate015::BuildStep());
    EXPECT_EQ(Count(again, "KESSAN"), 0) << "no ALTER line when the column is there";
    EXPECT_EQ(again.size(), lines.size() - 5);
    // BuildStep looks into the database to choose its lines and must leave the connection closed.
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
}

// Deleted departments and sub-accounts leave the dictionary and audit rows
// in place with a blank code; the sub-account goes to its history.
TEST_F(Company02, Step015KeepsDictionaryRowsOfDeletedCodes)
{
    // The step comes first because its triggers and dropped keys are what the rows below are meant
    // to meet.
    Run(r6UserDbUpdate015::ExecDbUpdateStep, "0.1.5");
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B1', '営業部')");
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B2', '製造部')");
    ExecCompany("INSERT INTO HOJOMST (KCODE, HCODE, HNAME, REC, ADDRESS, GENDO, OPCODE) "
                "VALUES ('1401', 'H1', '東京支店', 12, '東京都', 5000, 3)");
    // The same sub-account code under another account. A trigger that matched H1 without the
    // account would blank the rows of 1402 too.
    ExecCompany("INSERT INTO HOJOMST (KCODE, HCODE, HNAME) VALUES ('1402', 'H1', '別科目')");
    ExecCompany("INSERT INTO SWKDIC (REC, L_KCODE, L_HCODE, L_BCODE, R_KCODE, R_HCODE, R_BCODE) "
                "VALUES (1, '1401', 'H1', 'B1', '1401', 'H1', 'B1')");
    ExecCompany("INSERT INTO SWKDIC (REC, L_KCODE, L_HCODE, L_BCODE, R_KCODE, R_HCODE, R_BCODE) "
                "VALUES (2, '1402', 'H1', 'B2', '1402', 'H1', 'B2')");
    for (const char* dic : {"TEKDIC", "TORDIC"}) {
        ExecCompany(std::string("INSERT INTO ") + dic + " (TEKCODE, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAS_KCODE, KAS_HCODE, "
                    "KAS_BCODE) VALUES (1, '1401', 'H1', 'B1', '1401', 'H1', 'B1')");
        ExecCompany(std::string("INSERT INTO ") + dic + " (TEKCODE, KAR_KCODE, KAR_HCODE, KAR_BCODE, KAS_KCODE, KAS_HCODE, "
                    "KAS_BCODE) VALUES (2, '1402', 'H1', 'B2', '1402', 'H1', 'B2')");
    }
    ExecCompany("INSERT INTO KANSA_ITEM (REC, MOT_KCODE, MOT_HCODE, MOT_BCODE, TOZ_KCODE, TOZ_HCODE, TOZ_BCODE) "
                "VALUES (2, '1401', 'H1', 'B1', '1401', 'H1', 'B1')");
    ExecCompany("INSERT INTO KANSA_ITEM (REC, MOT_KCODE, MOT_HCODE, MOT_BCODE, TOZ_KCODE, TOZ_HCODE, TOZ_BCODE) "
                "VALUES (3, '1402', 'H1', 'B2', '1402', 'H1', 'B2')");
    // The account keys are gone: a dictionary row may name an account that does not exist.
    ExecCompany("INSERT INTO SWKDIC (REC, L_KCODE, R_KCODE) VALUES (9, '0000', '0001')");
    // No foreign key may refuse these rows in any of the three dictionaries; the inserts
    // themselves are the check.
    ExecCompany("INSERT INTO TEKDIC (TEKCODE, KAR_KCODE, KAS_KCODE) VALUES (9, '0000', '0001')");
    ExecCompany("INSERT INTO TORDIC (TEKCODE, KAR_KCODE, KAS_KCODE) VALUES (9, '0000', '0001')");

    // Only the growth of the history is compared, so rows that were logged earlier do not matter.
    const std::string before = Int("SELECT COUNT(*) FROM HOJOLOG");
    // Blanks B1 in the dictionary and audit rows; the next statement does the same for H1 of
    // account 1401. Neither may delete a row or touch the account code.
    ExecCompany("DELETE FROM BUMONMST WHERE BCODE = 'B1'");
    ExecCompany("DELETE FROM HOJOMST WHERE KCODE = '1401' AND HCODE = 'H1'");
    struct Dic {
        std::string table, cols;
    };
    const std::vector<Dic> dics = {
        {"SWKDIC", "L_KCODE||L_HCODE||L_BCODE||'/'||R_KCODE||R_HCODE||R_BCODE"},
        {"TEKDIC", "KAR_KCODE||KAR_HCODE||KAR_BCODE||'/'||KAS_KCODE||KAS_HCODE||KAS_BCODE"},
        {"TORDIC", "KAR_KCODE||KAR_HCODE||KAR_BCODE||'/'||KAS_KCODE||KAS_HCODE||KAS_BCODE"},
        {"KANSA_ITEM", "MOT_KCODE||MOT_HCODE||MOT_BCODE||'/'||TOZ_KCODE||TOZ_HCODE||TOZ_BCODE"},
    };
    for (const auto& d : dics) {
        const std::string key = d.table == "SWKDIC" || d.table == "KANSA_ITEM" ? "REC" : "TEKCODE";
        // Account 1401 is followed by two blanks, one for the sub-account and one for the
        // department, on both sides. The codes must become blanks, not NULL, since one NULL would
        // turn the whole joined text into NULL.
        EXPECT_EQ(ReadCompany("SELECT " + d.cols + " FROM " + d.table + " WHERE " + key + " = " +
                              (d.table == "KANSA_ITEM" ? "2" : "1")),
                  "1401  /1401  ")
            << d.table;
        EXPECT_EQ(ReadCompany("SELECT " + d.cols + " FROM " + d.table + " WHERE " + key + " = " +
                              (d.table == "KANSA_ITEM" ? "3" : "2")),
                  "1402H1B2/1402H1B2")
            << d.table << ": another account's sub-account and another department stay";
    }
    // Exactly one new row: deleting the sub-account is logged here, deleting the department is
    // not.
    EXPECT_EQ(std::stoi(Int("SELECT COUNT(*) FROM HOJOLOG")), std::stoi(before) + 1);
    // TAX_LCODE 910 and BPFLG B are not in the INSERT above; the database supplied them, and the
    // history has to carry them along. LOGREC must equal the current value of its generator, which
    // shows the number was drawn from it.
    EXPECT_EQ(ReadCompany("SELECT REC||','||KCODE||','||HCODE||','||HNAME||','||ADDRESS||','||CAST(GENDO AS INTEGER)||','||"
                          "TAX_LCODE||','||BPFLG||','||OPCODE||','||IIF(LOGREC = GEN_ID(HOJOLOG_REC_GEN, 0), 'last', '-') FROM HOJOLOG "
                          "WHERE KCODE = '1401'"),
              "12,1401,H1,東京支店,東京都,5000,910,B,3,last");
}

TEST_F(Company02, Step015CarriesOpeningBalancesIntoTheCellBeforeTheStart)
{
    ExecCompany("INSERT INTO ACCDEF2 (KCODE, KNAME) VALUES ('3151', '繰越利益剰余金')");
    // This row exists before the step, so the check further down shows that the new columns are
    // filled with 0 in old rows as well.
    ExecCompany("INSERT INTO EXTERKS (REC, KNAME1) VALUES (1, '売上')");
    for (const char* k : {"1401", "3151"}) {
        ExecCompany(std::string("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE, KAISIZAN) VALUES (' ', '") + k +
                    "', ' ', ' ', 0)");
        // All cells start at 7, so a write to any of them shows up. In the results they appear in
        // the order 0|4|8|14.
        for (int m : {0, 4, 8, 14}) Pz(k, " ", m, 7, 0, 0);
    }
    Run(r6UserDbUpdate015::ExecDbUpdateStep, "0.1.5");
    auto cells = [&](const std::string& k) {
        return Rows("CAST(NUKIZAN AS INTEGER)", "KAMOKU_PZ WHERE KCODE = '" + k + "' ORDER BY MNUM");
    };
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 900 WHERE KCODE = '3151'");
    EXPECT_EQ(cells("3151"), "7|7|7|7") << "retained earnings carry nothing";
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = 1234 WHERE KCODE = '1401'");
    EXPECT_EQ(cells("1401"), "7|1234|7|7") << "KAISINO 4: cell 4";
    // The start month picks the cell; an unknown value writes cell 0.
    const std::vector<std::pair<int, std::string>> cases = {
        {7, "7|1234|107|7"}, {12, "7|1234|107|112"}, {1, "101|1234|107|112"}, {13, "113|1234|107|112"}};
    // Earlier values stay, so each expected text builds on the one before: start month 7 puts 107
    // into cell 8, month 12 puts 112 into cell 14, month 1 puts 101 into cell 0, and the invalid
    // 13 overwrites cell 0 with 113.
    for (const auto& [kaisino, want] : cases) {
        ExecCompany("UPDATE ACCDEF1 SET KAISINO = " + std::to_string(kaisino) + " WHERE REC = 1");
        // The change of the balance fires the carry, so the start month has to be set before it. A
        // different amount per case makes the balance really change and tells the cases apart.
        ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = " + std::to_string(100 + kaisino) + " WHERE KCODE = '1401'");
        EXPECT_EQ(cells("1401"), want) << kaisino;
    }
    ExecCompany("UPDATE KAMOKU_SZ SET KAISIZAN = KAISIZAN, KAKOZAN = 5 WHERE KCODE = '1401'");
    EXPECT_EQ(cells("1401"), "113|1234|107|112") << "an unchanged balance writes nothing";
    EXPECT_EQ(cells("3151"), "7|7|7|7");

    // The columns and tables of the step.
    EXPECT_EQ(Int("SELECT CHUKI_TITLEPRINT FROM KESSAN WHERE REC = 1"), "0");
    EXPECT_EQ(ReadCompany("SELECT CAST(AO_KISHUZAN AS INTEGER)||','||CAST(AO_KIMATUZAN AS INTEGER) FROM EXTERKS"), "0,0");
    for (const char* t : {"AO_SINKOKU", "AO_URIAGE", "AO_KYUUYO", "AO_TIDAI", "AO_RISI", "AO_HOUSHU", "AO_NOTE", "AO_FUDOUSAN"})
        EXPECT_EQ(Exists(t), "1") << t;
    ExecCompany("INSERT INTO AO_SINKOKU (REC, ZEIRISI_SIMEI1) VALUES (1, '山田太郎')");
    // Only the name is inserted; 1, 1, 0 and 0 come from the column defaults. A column without its
    // default would be NULL and make the whole text NULL.
    EXPECT_EQ(ReadCompany("SELECT ZEIRISI_SIMEI1||COLOR||WAKU||YOUSI||CAST(KURIIRE1 AS INTEGER) FROM AO_SINKOKU"),
              "山田太郎1100");
    ExecCompany("INSERT INTO AO_KYUUYO (REC, SIMEI, KYUUYO, SHOUYO) VALUES (1, '鈴木', 3000, 500)");
    // The total is not inserted; the table works it out as 3000 + 500.
    EXPECT_EQ(Int("SELECT GOUKEI FROM AO_KYUUYO"), "3500");
    EXPECT_EQ(HasField("AO_RISI", "KIMARU"), "1");
    EXPECT_EQ(HasField("AO_FUDOUSAN", "KAISI"), "1");
}

// RECREATE: a table of the same name is replaced with its rows.
TEST_F(Company02, Step015ReplacesAnEarlierBlueFormTable)
{
    ExecCompany("CREATE TABLE AO_NOTE (REC INTEGER NOT NULL PRIMARY KEY, OLDCOL INTEGER)");
    ExecCompany("INSERT INTO AO_NOTE (REC, OLDCOL) VALUES (1, 5)");
    // The flag is set to 1 because the step would write 0: a 1 afterwards proves that the UPDATE
    // was skipped along with the ALTER.
    ExecCompany("ALTER TABLE KESSAN ADD CHUKI_TITLEPRINT INTEGER DEFAULT 1");
    ExecCompany("UPDATE KESSAN SET CHUKI_TITLEPRINT = 1");
    Run(r6UserDbUpdate015::ExecDbUpdateStep, "0.1.5");
    EXPECT_EQ(Int("SELECT COUNT(*) FROM AO_NOTE"), "0");
    EXPECT_EQ(HasField("AO_NOTE", "OLDCOL"), "0");
    EXPECT_EQ(HasField("AO_NOTE", "MEMO"), "1");
    EXPECT_EQ(Int("SELECT CHUKI_TITLEPRINT FROM KESSAN WHERE REC = 1"), "1") << "an existing flag is kept";
}

TEST_F(Company02, Step015FailsWhenTheBlueFormColumnsExist)
{
    // Unlike the notes column of KESSAN, the EXTERKS columns are added without a check, so an
    // existing one makes the script fail.
    ExecCompany("ALTER TABLE EXTERKS ADD AO_KISHUZAN NUMERIC(16,4)");
    EXPECT_EQ(r6UserDbUpdate015::ExecDbUpdateStep(), kDbUpdateLogFailed);
}

TEST_F(Company02, Step020ChangesOnlyTheVersion)
{
    // One record is passed to three steps in turn, so each call has to overwrite the fields that
    // the checks after it read.
    TDbUpdateListRec rec;
    r6UserDbUpdate020::SetDbUpdateListRec(rec);
    EXPECT_EQ(rec.BackupFlag, 0);
    EXPECT_EQ(rec.Title, "ハルベクス財務０９評価版 Ver0.2.0");
    r6UserDbUpdate021::SetDbUpdateListRec(rec);
    EXPECT_EQ(rec.BackupFlag, 1);
    EXPECT_EQ(rec.Title, "過年度残高の修復 ");
    r6UserDbUpdate015::SetDbUpdateListRec(rec);
    EXPECT_EQ(std::count(rec.Memo.begin(), rec.Memo.end(), '\r'), 2);

    const auto lines = Script(r6UserDbUpdate020::BuildStep());
    // Six lines leave no room for work: two to open the script, then the version UPDATE with its
    // WHERE, COMMIT and EXIT.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[2], "UPDATE ACCVERSION SET MAJOR=0,MINOR1=2,MINOR2=0,MEMO='2026/12/15 09:08:07'");

    // Everything but the version row reads the same before and after.
    const std::vector<std::string> probes = {
        "SELECT LIST(TRIM(RDB$RELATION_NAME)||':'||TRIM(RDB$FIELD_NAME), ',') FROM RDB$RELATION_FIELDS",
        "SELECT LIST(TRIM(RDB$TRIGGER_NAME), ',') FROM RDB$TRIGGERS",
        "SELECT LIST(TRIM(RDB$PROCEDURE_NAME), ',') FROM RDB$PROCEDURES",
        "SELECT LIST(TRIM(RDB$CONSTRAINT_NAME), ',') FROM RDB$RELATION_CONSTRAINTS",
        "SELECT LIST(KCODE||HCODE||HNAME, ',') FROM HOJOMST",
        "SELECT NENDO||KISHU||KAISINO||BUMON FROM ACCDEF1",
        "SELECT COUNT(*) FROM KAMOKUMST",
    };
    // The state is read before the step runs, with the system tables showing fields, triggers,
    // procedures and constraints, and compared query by query afterwards.
    std::vector<std::string> before;
    for (const auto& p : probes) before.push_back(ReadCompany(p));
    Run(r6UserDbUpdate020::ExecDbUpdateStep, "0.2.0");
    for (std::size_t k = 0; k < probes.size(); ++k) EXPECT_EQ(ReadCompany(probes[k]), before[k]) << probes[k];
    // The step updates the single version row and does not add another.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM ACCVERSION"), "1");
}

TEST_F(Company02, Step021CopiesRatesAndLeavesBalancesWithoutDepartments)
{
    // A year back is 16 cells down: 5 - 16 = -11 and -11 - 16 = -27. Only cell 5 gets the rate 30,
    // which the step has to carry into both earlier years. The net balance 100 + m differs per
    // cell, so a mixed-up row would show.
    for (int m : {5, -11, -27, -10}) Pz("1401", " ", m, 100 + m, 10, m == 5 ? 30 : 0);
    Pz("1401", " ", 6, 0, 0, 40);    // its previous-year cell is -10
    Pz("1402", " ", -11, 50, 5, 0);  // another account keeps its rate
    Pz("1401", " ", 0, 70, 7, 0);
    // The rate is left out of this snapshot because the step is meant to change it; net balance
    // and tax are not.
    const std::string balances = Rows("KCODE||MNUM||'='||CAST(NUKIZAN AS INTEGER)||'/'||CAST(ZEIGAKU AS INTEGER)",
                                      "KAMOKU_PZ ORDER BY KCODE, MNUM");
    Run(r6UserDbUpdate021::ExecDbUpdateStep, "0.2.1");
    EXPECT_EQ(PzRow("1401", " ", -11), "89,10,30");
    EXPECT_EQ(PzRow("1401", " ", -27), "73,10,30");
    // This row began with rate 0 and takes the 40 of cell 6, while its balance stays at 100 - 10 =
    // 90.
    EXPECT_EQ(PzRow("1401", " ", -10), "90,10,40");
    EXPECT_EQ(PzRow("1402", " ", -11), "50,5,0");
    // Cell 6 has no row two years back (6 - 32 = -26), and the step must not create one.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM KAMOKU_PZ"), "7") << "no row is added";
    EXPECT_EQ(Rows("KCODE||MNUM||'='||CAST(NUKIZAN AS INTEGER)||'/'||CAST(ZEIGAKU AS INTEGER)", "KAMOKU_PZ ORDER BY KCODE, MNUM"),
              balances)
        << "no department rows: no balance changes";
    // No procedure of this name may be left in the database once the step is done.
    EXPECT_EQ(Int("SELECT COUNT(*) FROM RDB$PROCEDURES WHERE RDB$PROCEDURE_NAME = 'ONE_TIME_PROC'"), "0");
}

TEST_F(Company02, Step021ClearsWholeCompanyBalancesOfDepartmentAccounts)
{
    ExecCompany("INSERT INTO BUMONMST (BCODE, BNAME) VALUES ('B1', 'b')");
    // This row makes 1402 an account with departments. Account 1401 gets a row with a blank
    // department only and serves as the control.
    ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '1402', ' ', 'B1')");
    ExecCompany("INSERT INTO KAMOKU_SZ (SCODE, KCODE, HCODE, BCODE) VALUES (' ', '1401', ' ', ' ')");
    for (const char* k : {"1401", "1402"})
        for (int m : {1, 0, -15, -31}) Pz(k, " ", m, 500, 40, 0);
    // The department's own balance in the same cell as a whole-company row; only the blank
    // department code sets the two apart.
    Pz("1402", "B1", -15, 300, 24, 0);
    Run(r6UserDbUpdate021::ExecDbUpdateStep, "0.2.1");
    // Cells 0, -15 and -31 of the whole-company row are cleared, net and tax alike. Cell 1 belongs
    // to the current year and keeps 500/40; -15 and -31 are the same cell one and two years back.
    EXPECT_EQ(Rows("MNUM||'='||CAST(NUKIZAN AS INTEGER)||'/'||CAST(ZEIGAKU AS INTEGER)",
                   "KAMOKU_PZ WHERE KCODE = '1402' AND BCODE = ' ' ORDER BY MNUM"),
              "-31=0/0|-15=0/0|0=0/0|1=500/40");
    EXPECT_EQ(PzRow("1402", "B1", -15), "300,24,0") << "the department's own row stays";
    EXPECT_EQ(Rows("CAST(NUKIZAN AS INTEGER)", "KAMOKU_PZ WHERE KCODE = '1401' ORDER BY MNUM"), "500|500|500|500")
        << "an account without department rows keeps its balances";
}

}  // namespace
