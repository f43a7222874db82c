// Company steps 9.0.0 to 12.0.0: their files by kind of data and the memo of
// their version row (isql replaced by a recorder), the work after the script
// on a real database, and an 11.x database brought to the schema of 12.0.0.
#include "dbupdate/db_update_box.h"
#include "dbupdate_fixture.h"

#include "platform/sjis.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <array>

namespace fs = std::filesystem;

namespace {

// Splits at LF and drops a CR before it. A newline at the very end adds no empty line, and a last
// line without one still counts. With dropEmpty, "a", an empty line and "b" give two lines instead
// of three.
std::vector<std::string> Lines(const std::string& utf8, bool dropEmpty)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!dropEmpty || !line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Joins the numbers without dots, as the script folders are named: 9, 0, 0 gives 900 and 12, 0, 0
// gives 1200.
std::string Sub(int a, int b, int c) { return std::to_string(a) + std::to_string(b) + std::to_string(c); }

// Calls single step routines directly, without the run around them. A test chooses the kind of
// data in the globals, fetches a routine by version and checks either the script handed to a
// recording isql or the database after the real one.
class LateSteps : public dutest::UpdateRoot {
protected:
    void SetUp() override
    {
        // The base must set up its root first, since the company database is created inside it.
        UpdateRoot::SetUp();
        MakeCompanyDb();
    }
    // The step routine the update box registered for the version.
    std::function<int()> Routine(int a, int b, int c)
    {
        for (const auto& row : box_.CompanySteps())
            if (row.Major == a && row.Minor1 == b && row.Minor2 == c) return row.UpdateProc;
        // An unknown version gives an empty function, and calling that throws; the table tests
        // therefore check it before the call.
        return {};
    }
    // isql beside the program that keeps a copy of the script and succeeds.
    void RecordingIsql()
    {
        const std::string tool = exeDir_ + "/isql";
        // Uses two arguments: the second is the script, copied before the step can delete it, and
        // the sixth is a file that is created empty.
        std::ofstream(tool) << "#!/bin/sh\ncp \"$2\" '" << Recorded() << "'\n: > \"$6\"\n";
        fs::permissions(tool, fs::perms::owner_all);
    }
    std::string Recorded() const { return root_.Path() + "/recorded.sql"; }
    std::vector<std::string> RecordedScript() const
    {
        // If isql never ran, the result is empty, so the size checks of the tests fail with a
        // clear message.
        if (!Exists(Recorded())) return {};
        // Empty lines are kept because the tests address the head of the script by line index.
        return Lines(platform::SjisToUtf8(hxtest::ReadFileBytes(Recorded())), false);
    }
    // Medical data is recognised by two globals, so both are set together; a test that needs
    // another data type changes it after this call.
    void Kind(bool medical)
    {
        AccInf.DATATYPE = medical ? 3 : 1;
        AccInf.CODETYPE = 1;
        AccInf.IryouKubun = medical ? 1 : 0;
    }
    // Empty lines are dropped here but kept in the recorded script, so an exact comparison also
    // demands that the step leaves out the empty lines of its files.
    std::vector<std::string> FileLines(const std::string& sub, int n) const
    {
        char name[32];
        std::snprintf(name, sizeof name, "/hxzup%02d.sql", n);
        return Lines(platform::SjisToUtf8(hxtest::ReadFileBytes(SystemDef.SqlFolder + "/" + sub + name)), true);
    }

    // One box serves the whole test, and Routine looks up its registered steps.
    TDbUpdateBox box_;
};

// Which files of each step run on medical and on other data.
struct FileChoice {
    // The lists hold file numbers in the order they run. For 9.0.0, files 1 to 3 run on both kinds
    // of data, 5 only on medical and 4 only on other data.
    int a, b, c;
    std::vector<int> medical, other;
} const kChoices[] = {
    {9, 0, 0, {1, 2, 3, 5}, {1, 2, 3, 4}},
    {9, 0, 1, {1}, {1}},
    {9, 0, 2, {1, 2, 3, 4, 5}, {1, 2, 5}},
    {9, 0, 3, {2}, {1}},
    {9, 0, 4, {2, 3, 5, 7}, {1, 2, 3, 4, 6}},
    {9, 0, 5, {2}, {1}},
    {10, 0, 0, {1, 2, 3}, {1, 2, 3, 4}},
    {10, 0, 1, {1, 2, 4}, {1, 2, 3}},
    {10, 0, 3, {1, 2, 3}, {1}},
    {10, 0, 4, {1, 2, 3}, {1, 2, 3}},
    {10, 0, 5, {1}, {1}},
    {11, 0, 0, {1, 2, 3, 4, 5, 7}, {1, 2, 3, 4, 5, 6, 8}},
    {11, 0, 1, {1, 2, 3}, {1, 2}},
    {11, 1, 0, {2, 3, 4}, {1, 3, 4}},
    {12, 0, 0, {1, 2}, {1, 2, 3}},
};

TEST_F(LateSteps, EachStepWritesItsVersionRowThenTheFilesOfTheKindOfData)
{
    RecordingIsql();
    SystemDef.OpName = "担当";
    SystemDef.LoginCode = 3;
    for (const auto& choice : kChoices) {
        for (bool medical : {true, false}) {
            SCOPED_TRACE(Sub(choice.a, choice.b, choice.c) + (medical ? " medical" : " other"));
            Kind(medical);
            // Removes the previous recording, so a step that never starts isql cannot pass on the
            // script of the one before.
            fs::remove(Recorded());
            auto routine = Routine(choice.a, choice.b, choice.c);
            ASSERT_TRUE(routine);
            EXPECT_EQ(routine(), kDbUpdateDone) << LogText("ErrDataup.txt");
            const auto script = RecordedScript();
            // Six lines of head and at least one of body; the indexes below rely on it.
            ASSERT_GE(script.size(), 7u);
            EXPECT_EQ(script[2], "SET NAMES SJIS_0208;");
            // Only the start of the line is compared, because the memo after it begins with the
            // current time.
            EXPECT_EQ(script[3].rfind("UPDATE ACCVERSION SET MAJOR=" + std::to_string(choice.a) +
                                          ",MINOR1=" + std::to_string(choice.b) + ",MINOR2=" + std::to_string(choice.c) +
                                          ",MEMO='",
                                      0),
                      0u)
                << script[3];
            EXPECT_EQ(script[4], "WHERE REC=1;");
            // The version row is committed on its own before the first line of any file.
            EXPECT_EQ(script[5], "COMMIT;");
            std::vector<std::string> body;
            for (int n : medical ? choice.medical : choice.other)
                for (auto& l : FileLines(Sub(choice.a, choice.b, choice.c), n)) body.push_back(l);
            // The script has a single EXIT, after the last file.
            body.push_back("EXIT;");
            // The whole rest is compared, so an extra file, a missing one or a wrong order would
            // show.
            EXPECT_EQ(std::vector<std::string>(script.begin() + 6, script.end()), body);
        }
    }
}

TEST_F(LateSteps, MemoOfTheVersionRowByStep)
{
    RecordingIsql();
    Kind(false);
    // A long operator name: the whole memo is far over 127 bytes.
    SystemDef.OpName = "";
    // Eight characters of two bytes each, ten times over, make 160 bytes in Shift JIS.
    for (int i = 0; i < 10; ++i) SystemDef.OpName += "長い名前の担当者";
    SystemDef.LoginCode = 7;
    // What follows the 19 characters of the time: login code, operator and computer name, with the
    // closing quote of the SQL text.
    const std::string tail = ",7," + SystemDef.OpName + ",PC01'";
    struct Case {
        int a, b, c;
        // Three forms of the memo: the time alone, the time with the full tail, or both cut to the
        // size limit.
        enum { TimeOnly, Whole, Cut } memo;
    } const cases[] = {
        {9, 0, 0, Case::TimeOnly}, {10, 0, 0, Case::TimeOnly}, {10, 0, 1, Case::Whole}, {10, 0, 3, Case::Whole},
        {10, 0, 4, Case::Whole},   {10, 0, 5, Case::Cut},      {11, 1, 0, Case::Cut},   {12, 0, 0, Case::Cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Sub(c.a, c.b, c.c));
        fs::remove(Recorded());
        ASSERT_EQ(Routine(c.a, c.b, c.c)(), kDbUpdateDone);
        const auto script = RecordedScript();
        ASSERT_GE(script.size(), 4u);
        const std::string& row = script[3];
        // Skips the six characters of MEMO=' to reach the text itself.
        const std::string memo = row.substr(row.find("MEMO='") + 6);   // with the closing quote
        switch (c.memo) {
        // The pattern text serves only for its length: 19 characters of time and the quote, 20 in
        // all.
        case Case::TimeOnly: EXPECT_EQ(memo.size(), std::string("yyyy/mm/dd hh:nn:ss'").size()) << memo; break;
        case Case::Whole: EXPECT_EQ(memo.substr(19), tail); break;
        case Case::Cut:
            // 127 bytes, or 126 where the next character would not fit whole.
            EXPECT_LE(platform::SjisByteLength(memo.substr(0, memo.size() - 1)), 127u) << memo;
            // Here the time and ",7," take 22 bytes, which leaves 105. Only 52 two-byte characters
            // fit, so the memo ends at 22 + 104 = 126 bytes.
            EXPECT_GE(platform::SjisByteLength(memo.substr(0, memo.size() - 1)), 126u) << memo;
            // Without the time and the quote, what remains must be the beginning of the full tail,
            // so the cut only shortens the end.
            EXPECT_EQ(tail.rfind(memo.substr(19, memo.size() - 20), 0), 0u);
            break;
        }
    }
}

TEST_F(LateSteps, AMissingFileEndsTheStepBeforeAnythingRunsEvenWhenPassedOver)
{
    RecordingIsql();
    hxtest::TempDir sql("hx-sql");
    // Works on a copy of the scripts, so the file removed next is not taken from the source tree.
    fs::copy(SystemDef.SqlFolder, sql.Path(), fs::copy_options::recursive);
    fs::remove(sql / "900/hxzup05.sql");   // medical only
    SystemDef.SqlFolder = sql.Path();
    // Other data does not use file 5 of this step, yet the step must still refuse: the presence
    // check covers the files of both kinds.
    for (bool medical : {false, true}) {
        Kind(medical);
        EXPECT_EQ(Routine(9, 0, 0)(), kDbUpdateFileMissing);
    }
    // Neither isql nor the writing of the combined script was reached, and the version row keeps
    // the value it was created with.
    EXPECT_FALSE(Exists(Recorded()));
    EXPECT_FALSE(Exists(WorkFile("hxzdataup.sql")));
    EXPECT_TRUE(dialogs_->shown.empty());
    EXPECT_EQ(Version(), "12.0.0");
    // 9.0.1 has all its files and still runs.
    EXPECT_EQ(Routine(9, 0, 1)(), kDbUpdateDone);
}

TEST_F(LateSteps, Step1200DeletesTheUsbFavouritesOnlyInEditionsOneAndTwo)
{
    RecordingIsql();
    Kind(false);
    for (Byte edition : {Byte(0), Byte(1), Byte(2)}) {
        SCOPED_TRACE(int(edition));
        // The edition is a global that the step reads, so it is set before the routine is called
        // and put back to 0 at the end for the tests that follow.
        EditionKind = edition;
        TDbUpdateBox box;   // the edition changes the table's texts
        fs::remove(Recorded());
        ASSERT_EQ(Routine(12, 0, 0)(), kDbUpdateDone);
        const auto script = RecordedScript();
        ASSERT_GE(script.size(), 5u);
        // Looks for the whole line; its absence is the expected result for edition 0.
        const auto del = std::find(script.begin(), script.end(), "DELETE FROM OPMENU");
        if (edition == 0) {
            EXPECT_EQ(del, script.end());
            continue;
        }
        ASSERT_NE(del, script.end());
        const std::vector<std::string> last3 = FileLines("1200", 3);
        // Must not be empty, because its last line is compared below.
        ASSERT_FALSE(last3.empty());
        // After the last file's lines: an empty line, a comment, the deletion, COMMIT, EXIT.
        ASSERT_GE(del - script.begin(), 3);
        // The deletion comes after the files, so the line three before it is the last one of file
        // 3.
        EXPECT_EQ(*(del - 3), last3.back());
        EXPECT_EQ(*(del - 2), "");
        EXPECT_EQ((del - 1)->rfind("/*", 0), 0u);
        // Exactly four lines from the deletion to the end: DELETE, WHERE, COMMIT and EXIT, with
        // nothing behind them.
        ASSERT_EQ(script.end() - del, 4);
        EXPECT_EQ(del[1].rfind("WHERE CLASS=", 0), 0u) << del[1];
        EXPECT_EQ(del[2], "COMMIT;");
        EXPECT_EQ(del[3], "EXIT;");
    }
    EditionKind = 0;
}

TEST_F(LateSteps, EveryStepFrom900IsRegisteredAndFollows803)
{
    // The box lists the steps after the version given, so 8.0.3 itself is not among them and 9.0.0
    // comes first.
    box_.Setup(1, "8.0.3");
    // As many as the rows of kChoices; a new step needs a row there and a new count here.
    ASSERT_EQ(box_.Items.size(), 15u);
    EXPECT_EQ(box_.Items.front().Caption, "9.0.0");
    for (const auto& choice : kChoices) EXPECT_TRUE(Routine(choice.a, choice.b, choice.c)) << Sub(choice.a, choice.b, choice.c);
}

// Through isql-fb on the company database of the schema tool (its step files
// change nothing there): the work after the script.
class LateStepsOnDb : public LateSteps {
protected:
    // The text goes straight after FROM, so it may carry a WHERE clause as well.
    int Count(const std::string& from) const { return std::stoi(ReadCompany("SELECT COUNT(*) FROM " + from)); }
};

TEST_F(LateStepsOnDb, Step902InsertsTheEvaluationRulesOfMedicalDataOnly)
{
    // Three accounts in different groups: one where more is better, one where more is worse, and
    // one the step must not touch.
    ExecCompany("INSERT INTO KAMOKUMST(KCODE,GROUPM1) VALUES('101','7110')");
    ExecCompany("INSERT INTO KAMOKUMST(KCODE,GROUPM1) VALUES('102','8210')");
    ExecCompany("INSERT INTO KAMOKUMST(KCODE,GROUPM1) VALUES('103','5100')");
    // For data types 1 and 2 the step succeeds but adds no rule and leaves the accounts at zero.
    for (int kind : {1, 2}) {
        AccInf.DATATYPE = kind;
        EXPECT_EQ(Routine(9, 0, 2)(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(Count("TESVORA_YOJITU_HYOKARULE"), 0) << kind;
        EXPECT_EQ(ReadCompany("SELECT TESVORA_YOJITU_KIND2 FROM KAMOKUMST WHERE KCODE='101'"), "0");
    }
    Kind(true);
    ASSERT_EQ(Routine(9, 0, 2)(), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_EQ(Version(), "9.0.2");
    EXPECT_EQ(Count("TESVORA_YOJITU_HYOKARULE"), 12);
    EXPECT_EQ(ReadCompany("SELECT FGCODE||','||FMEISHOU||','||FBAD_RATE||','||FBAD_HANI||','||FGOOD_RATE||','||FGOOD_HANI"
                          " FROM TESVORA_YOJITU_HYOKARULE WHERE FGCODE='4800'"),
              "4800,事業収益,0.9500,0,1.0500,1");
    EXPECT_EQ(ReadCompany("SELECT FMEISHOU||FBAD_RATE||FGOOD_HANI FROM TESVORA_YOJITU_HYOKARULE WHERE FGCODE='8300'"),
              "税引前当期純利益0.95001");
    const char* const evaluation = "SELECT TESVORA_YOJITU_RATE1||','||TESVORA_YOJITU_KIND1||','||TESVORA_YOJITU_RATE2||','||"
                                   "TESVORA_YOJITU_KIND2 FROM KAMOKUMST WHERE KCODE=";
    EXPECT_EQ(ReadCompany(std::string(evaluation) + "'101'"), "0.9500,0,1.0500,1");
    // The mirror image of account 101: the bad limit is 1.05 and the good one 0.95.
    EXPECT_EQ(ReadCompany(std::string(evaluation) + "'102'"), "1.0500,1,0.9500,0");
    EXPECT_EQ(ReadCompany(std::string(evaluation) + "'103'"), "0.0000,0,0.0000,0") << "other groups keep theirs";
}

TEST_F(LateStepsOnDb, WorkThatFailsHalfWayIsRolledBackAndGives19)
{
    // The last rule is there already: eleven inserts succeed, the twelfth fails.
    ExecCompany("INSERT INTO TESVORA_YOJITU_HYOKARULE(FGCODE,FMEISHOU) VALUES('8300','既存')");
    Kind(true);
    EXPECT_EQ(Routine(9, 0, 2)(), kDbUpdateWorkFailed);
    // Only the row inserted above is left, which shows that the eleven before the failure were
    // undone together.
    EXPECT_EQ(Count("TESVORA_YOJITU_HYOKARULE"), 1);
    // The script commits its version row in isql before this work begins, so the rollback cannot
    // reach it.
    EXPECT_EQ(Version(), "9.0.2") << "the script's version row stays until the run restores";
    // A failed step must also close its connection, or the file would still be held when the run
    // restores it.
    EXPECT_FALSE(DM->IBDatabaseDAT.Connected());
}

TEST_F(LateStepsOnDb, Step903RoundsTheBudgetsToWholeYen)
{
    // One value for each case: a positive half, a negative half and a fraction just under a half.
    ExecCompany("INSERT INTO KAMOKU_MS(SCODE,KCODE,HCODE,BCODE,MNUM,BYOSAN,BYOSAN2,BYOSAN3)"
                " VALUES(' ','101',' ',' ',1,1234.5,-20.5,7.4999)");
    // The second pass finds whole numbers already and must leave them as they are.
    for (bool medical : {true, false}) {
        Kind(medical);
        ASSERT_EQ(Routine(9, 0, 3)(), kDbUpdateDone) << LogText("ErrDataup.txt");
    }
    // Halves go away from zero: 1234.5 becomes 1235 and -20.5 becomes -21, while 7.4999 falls to
    // 7.
    EXPECT_EQ(ReadCompany("SELECT BYOSAN||','||BYOSAN2||','||BYOSAN3 FROM KAMOKU_MS"), "1235.0000,-21.0000,7.0000");
}

TEST_F(LateStepsOnDb, Step904SetsTheStatementPrintSettingsByKindOfData)
{
    // Joins the seven flags into one text, so a single comparison covers them in this order.
    const char* const read = "SELECT ZEROKAMOKUPRINT||ZEROPRINT||SONSHITUSANKAKU||SOTOWAKUKAHEN||FUSAINOBUKAIPAGE||"
                             "HANBAIHIKUMIIRE||TEGATASOSAI FROM KESSAN WHERE REC=1";
    // Every case starts from all ones, so a 0 must have been written by the step, and seven ones
    // mean it wrote nothing.
    const char* const ones = "UPDATE KESSAN SET ZEROKAMOKUPRINT=1,ZEROPRINT=1,SONSHITUSANKAKU=1,SOTOWAKUKAHEN=1,"
                             "FUSAINOBUKAIPAGE=1,HANBAIHIKUMIIRE=1,TEGATASOSAI=1";
    // These five alternate 1, 0, 1, 0, 1 and return as the last five digits for a corporation. The
    // first two digits come from ZeroPrint: 1 gives 11, 2 gives 10 and other values 00.
    SystemDef.SankakuPlus = 1;
    SystemDef.KingakuPlus = 0;
    SystemDef.Reserve1 = 1;
    SystemDef.Reserve2Flag1 = 0;
    SystemDef.Reserve2Flag2 = 1;
    struct Case {
        int dataType, zeroPrint;
        const char* expected;
    } const cases[] = {
        {1, 1, "1110101"}, {1, 2, "1010101"}, {1, 0, "0010101"}, {1, 3, "0010101"},
        {2, 1, "0000000"},  // individual: all zero
        {3, 1, "1111111"},  // medical: untouched
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dataType) + "/" + std::to_string(c.zeroPrint));
        ExecCompany(ones);
        Kind(c.dataType == 3);
        // Kind knows only types 1 and 3, so type 2 has to be set after it.
        AccInf.DATATYPE = c.dataType;
        SystemDef.ZeroPrint = c.zeroPrint;
        ASSERT_EQ(Routine(9, 0, 4)(), kDbUpdateDone) << LogText("ErrDataup.txt");
        EXPECT_EQ(ReadCompany(read), c.expected);
    }
}

TEST_F(LateStepsOnDb, Step905ClearsDnumInEditionsOneAndTwoOnly)
{
    // The same row serves both runs: edition 0 has to leave the 5 in place before edition 1 clears
    // it.
    ExecCompany("INSERT INTO SIWAKE(REC,SWKREC,TAISHAKU,HIZUKE,MNUM,DNUM,KCODE) VALUES(1,1,1,'2026-04-01',1,5,'101')");
    Kind(false);
    EditionKind = 0;
    ASSERT_EQ(Routine(9, 0, 5)(), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_EQ(ReadCompany("SELECT DNUM FROM SIWAKE"), "5");
    EditionKind = 1;
    ASSERT_EQ(Routine(9, 0, 5)(), kDbUpdateDone) << LogText("ErrDataup.txt");
    EXPECT_EQ(ReadCompany("SELECT DNUM FROM SIWAKE"), "0");
    EditionKind = 0;
}

TEST_F(LateStepsOnDb, StepFilesRunOnADatabaseThatHasTheirObjects)
{
    // Every step's files, medical and not, on the 12.0.0 schema: nothing fails.
    for (bool medical : {true, false}) {
        Kind(medical);
        for (const auto& choice : kChoices) {
            ASSERT_EQ(Routine(choice.a, choice.b, choice.c)(), kDbUpdateDone)
                << Sub(choice.a, choice.b, choice.c) << LogText("ErrDataup.txt");
        }
    }
    // Each step writes its own version, so the last row of the table decides what is left here.
    EXPECT_EQ(Version(), "12.0.0");
}

TEST_F(LateStepsOnDb, An11xDatabaseReachesTheSchemaOf1200)
{
    const std::string reference = root_.Path() + "/reference.fdb";
    hxtest::CreateCompanyDb(reference);
    // The schema of a newly created database as text, the target each updated one must match.
    const std::string expected = dutest::SchemaText(reference);
    // What each step's files add, taken away again to make the older database.
    struct Case {
        // The version to start from, the statements that take the newer objects away, and the
        // steps that must bring them back.
        const char* from;
        std::vector<std::string> undo;
        std::vector<std::array<int, 3>> steps;
    } const cases[] = {
        {"11.1.0", {"ALTER TABLE ACCDEF1 DROP READ_ONLY", "DROP INDEX SIWAKE_LINKKUB"}, {{12, 0, 0}}},
        {"11.0.0",
         {"ALTER TABLE ACCDEF1 DROP READ_ONLY", "DROP INDEX SIWAKE_LINKKUB", "ALTER TABLE KAMOKUMST DROP ZEIRITUKBN", "ALTER TABLE HOJOMST DROP ZEIRITUKBN",
          "ALTER TABLE ACCDEF1 DROP CLOUD_TIME", "ALTER TABLE ACCDEF1 DROP CLOUD_LINE"},
         {{11, 0, 1}, {11, 1, 0}, {12, 0, 0}}},
    };
    for (bool medical : {false, true}) {
        Kind(medical);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.from) + (medical ? " medical" : ""));
            // The case before has altered the file, so each one begins with a newly created
            // database.
            fs::remove(CompanyDb());
            hxtest::CreateCompanyDb(CompanyDb());
            // The rows exist before the columns are dropped, so the steps have to fill the new
            // columns for old data too.
            ExecCompany("INSERT INTO ACCDEF1(REC) VALUES(1)");
            ExecCompany("INSERT INTO KAMOKUMST(KCODE) VALUES('101')");
            for (const auto& sql : c.undo) ExecCompany(sql);
            const std::string v = c.from;
            // Cuts the version by position, which fits a two-digit major and single-digit minor
            // numbers: 11.1.0 gives 11, 1 and 0.
            ExecCompany("UPDATE ACCVERSION SET MAJOR=" + v.substr(0, 2) + ",MINOR1=" + v.substr(3, 1) +
                        ",MINOR2=" + v.substr(5, 1));
            // Proves that the undo statements took effect; without a difference the final
            // comparison would show nothing.
            ASSERT_NE(dutest::SchemaText(CompanyDb()), expected);
            TDbUpdateBox box;
            box.Setup(1, v);
            // The box must offer exactly the steps named in the case, three when starting from
            // 11.0.0.
            ASSERT_EQ(box.Items.size(), c.steps.size());
            for (const auto& s : c.steps) ASSERT_EQ(Routine(s[0], s[1], s[2])(), kDbUpdateDone) << LogText("ErrDataup.txt");
            EXPECT_EQ(Version(), "12.0.0");
            EXPECT_EQ(dutest::SchemaText(CompanyDb()), expected);
            // Joining with a NULL gives NULL in SQL, so the text 0,0,0 also shows that the old
            // rows received real zeros.
            EXPECT_EQ(ReadCompany("SELECT READ_ONLY||','||CLOUD_LINE||','||(SELECT COUNT(*) FROM KAMOKUMST WHERE ZEIRITUKBN IS NULL) FROM ACCDEF1"),
                      "0,0,0");
        }
    }
}

}  // namespace
