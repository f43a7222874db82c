// The step script: its lines in order, isql's database, the version row and
// its memo, the step files by template and kind of data, and the log judgement.
#include "dbupdate/db_update_step.h"

#include "platform/datetime.h"
#include "platform/sjis.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// A fixed time makes the script predictable: it appears as 2026/03/04 05:06:07.
const TDateTime kNow = platform::EncodeDate(2026, 3, 4) + platform::EncodeTime(5, 6, 7, 0);

// Splits at LF, drops a CR before it and leaves out empty lines: "a\r\n\r\nb" gives a and b. A
// last line without a line break is still taken, and a line of blanks is kept, just as the script
// builder keeps it.
std::vector<std::string> NonEmptyLines(const std::string& utf8)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos) end = utf8.size();
        std::string line = utf8.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// Builds scripts as text, with no database and no isql. The builders read the global settings, so
// each test starts from known values and leaves them reset for the next.
class Script : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAccRecordGlobals();
        SystemDef.ComputerName = "PC01";
        SystemDef.OpCode = 10001;
        SystemDef.LoginCode = 1;
        SystemDef.DataDir = "/data/d1";
        SystemDef.SysDir = "/data";
        // User and password are set so that the tests can check that neither ever gets into a
        // script.
        SystemDef.DbUser = "HALVEX";
        SystemDef.DbPassword = "tarnix";
        SystemDef.SqlFolder = sql_.Path();
    }
    void TearDown() override { ResetAccRecordGlobals(); }

    // Writes a step file in Shift-JIS, the encoding in which the program reads them, into the sub
    // folder of its version.
    void File(const std::string& sub, const std::string& name, const std::string& utf8)
    {
        fs::create_directories(sql_ / sub);
        hxtest::WriteFileBytes(sql_ / (sub + "/" + name), platform::Utf8ToSjis(utf8));
    }
    // Kind 1 is a company step, kind 0 a control step; a, b and c are the three parts of the
    // version.
    static TDbUpdateStep Step(Byte kind, int a, int b, int c, TDbUpdateTemplate t, std::vector<TDbUpdateStepFile> files = {})
    {
        TDbUpdateStep s;
        s.Kind = kind;
        s.Major = a;
        s.Minor1 = b;
        s.Minor2 = c;
        s.Template = t;
        s.Files = std::move(files);
        return s;
    }

    hxtest::TempDir sql_{"hx-sql"};
};

TEST_F(Script, GoldenScriptOfCompanyStep1005)
{
    // A long operator name: the memo is cut to 127 Shift-JIS bytes, never inside a character.
    SystemDef.OpName = std::string(60, 'x');
    for (int i = 0; i < 4; ++i) SystemDef.OpName += "長い名前の担当者";
    SystemDef.ComputerName = "PC'01";
    // Uses the real step files from the build folder and not the fixture's temporary one, so the
    // script is checked with a file as it is delivered.
    SystemDef.SqlFolder = std::string(HX_BINARY_DIR) + "/sql";
    int result = 0;
    const auto lines =
        BuildDbUpdateScript(Step(1, 10, 0, 5, TDbUpdateTemplate::StrictFiles, {{"hxzup01.sql"}}), kNow, result);
    ASSERT_EQ(result, kDbUpdateDone);
    const auto file = NonEmptyLines(platform::SjisToUtf8(hxtest::ReadFileBytes(SystemDef.SqlFolder + "/1005/hxzup01.sql")));
    ASSERT_FALSE(file.empty());
    // Seven lines surround the file: comment, empty line, SET NAMES, UPDATE, WHERE, COMMIT and the
    // closing EXIT. The file's own lines therefore start at index 6.
    ASSERT_EQ(lines.size(), 7 + file.size());
    EXPECT_EQ(lines[0], "/* 2026/03/04 05:06:07,PC'01,10001 */");
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "SET NAMES SJIS_0208;");
    const std::string head = "UPDATE ACCVERSION SET MAJOR=10,MINOR1=0,MINOR2=5,MEMO='";
    ASSERT_EQ(lines[3].rfind(head, 0), 0u) << lines[3];
    ASSERT_EQ(lines[3].back(), '\'');
    EXPECT_EQ(lines[4], "WHERE REC=1;");
    EXPECT_EQ(lines[5], "COMMIT;");
    for (std::size_t i = 0; i < file.size(); ++i) EXPECT_EQ(lines[6 + i], file[i]);
    EXPECT_EQ(lines.back(), "EXIT;");

    // The memo: time, login code, name, computer; quotes doubled in the literal only.
    std::string memo = lines[3].substr(head.size(), lines[3].size() - head.size() - 1);
    const std::string full = "2026/03/04 05:06:07,1," + SystemDef.OpName + ",PC'01";
    ASSERT_GT(platform::SjisByteLength(full), 127u);
    EXPECT_EQ(memo.find("PC'01"), std::string::npos) << "the computer name is cut off";
    const std::string stored = DbUpdateMemo(1, 10, 0, 5, kNow);
    EXPECT_LE(platform::SjisByteLength(stored), 127u);
    // The time and ",1," take 22 bytes and the 60 letters bring that to 82. The 45 bytes left hold
    // 22 two-byte characters, so the memo ends at 126: byte 127 would be half a character.
    EXPECT_GE(platform::SjisByteLength(stored), 126u);
    // rfind with position 0 looks at the start only, so this means that full begins with stored.
    EXPECT_EQ(full.rfind(stored, 0), 0u) << "a prefix of whole characters";
    EXPECT_EQ(memo, SqlQuoted(stored));

    for (const auto& l : lines) {
        EXPECT_EQ(l.find("HALVEX"), std::string::npos) << l;
        EXPECT_EQ(l.find("tarnix"), std::string::npos) << l;
    }
}

TEST_F(Script, DatabaseForms)
{
    // A host name puts "host:" in front of the path, and kind 0 takes the control database from
    // the system folder, not the data folder. The GoGlobal flag changes nothing in these cases.
    struct Case {
        std::string host;
        Byte goGlobal;
        Byte kind;
        std::string dataDir;
        std::string expected;
    } cases[] = {
        {"", 0, 1, "/data/d1", "/data/d1/hxacc.fdb"},
        {"", 0, 0, "/data/d1", "/data/hxaccdef.fdb"},
        {"dbhost", 0, 1, "/data/d1", "dbhost:/data/d1/hxacc.fdb"},
        {"dbhost", 1, 1, "/data/d1", "dbhost:/data/d1/hxacc.fdb"},
        // isql cannot open ":path": server-based computing gives the local form.
        {"", 1, 1, "/data/d1", "/data/d1/hxacc.fdb"},
        // Spelt as it is: the path is one of isql's arguments, never script text.
        {"", 0, 1, "/data/o'b\"x", "/data/o'b\"x/hxacc.fdb"},
    };
    for (const auto& c : cases) {
        SystemDef.HostName = c.host;
        SystemDef.GoGlobal = c.goGlobal;
        SystemDef.DataDir = c.dataDir;
        EXPECT_EQ(DbUpdateDatabasePath(c.kind), c.expected) << c.host << " " << int(c.goGlobal);
    }
}

TEST_F(Script, NoTextClosesOrOpensTheCommentLine)
{
    const std::pair<std::string, std::string> cases[] = {
        {"PC01", "PC01"},
        {"*/ CONNECT 'x'; CREATE TABLE X (A INTEGER); /*", "* / CONNECT 'x'; CREATE TABLE X (A INTEGER); / *"},
        {"a*/*/b", "a* / * /b"},
        {"//**", "// **"},
        {"PC\r\n*/x", "PC  * /x"},
    };
    for (const auto& [name, text] : cases) {
        EXPECT_EQ(DbUpdateCommentText(name), text) << name;
        SystemDef.ComputerName = name;
        const std::string line = DbUpdateCommentLine(kNow);
        EXPECT_EQ(line, "/* 2026/03/04 05:06:07," + text + ",10001 */");
        // The first end mark found must be the line's last two characters, and the search for a
        // second opening mark starts at 1 to pass over the line's own.
        EXPECT_EQ(line.find("*/"), line.size() - 2) << line;
        EXPECT_EQ(line.find("/*", 1), std::string::npos) << line;
    }
}

TEST_F(Script, VersionRowMemoAndSetNamesByVersion)
{
    SystemDef.OpName = std::string(150, 'n');
    SystemDef.ComputerName = "PC01";
    const std::string time = "2026/03/04 05:06:07";
    // All ASCII, so bytes and characters agree and substr(0, 127) is the right cut: 19 for the
    // time, 3 for ",1,", 150 for the name and 5 for ",PC01" make 177 bytes.
    const std::string whole = time + ",1," + SystemDef.OpName + ",PC01";
    struct Case {
        Byte kind;
        int a, b, c;
        std::string memo;
        bool setNames;
    } cases[] = {
        {1, 3, 0, 5, time, false},
        {1, 3, 0, 6, time, true},
        {1, 10, 0, 0, time, true},
        {1, 10, 0, 1, whole, true},
        {1, 10, 0, 4, whole, true},
        {1, 10, 0, 5, whole.substr(0, 127), true},
        {1, 12, 0, 0, whole.substr(0, 127), true},
        {0, 4, 0, 0, time, false},
        {0, 4, 0, 2, time, true},
        {0, 10, 0, 4, time, true},
        {0, 11, 0, 1, whole.substr(0, 127), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DbUpdateMemo(c.kind, c.a, c.b, c.c, kNow), c.memo) << c.a << "." << c.b << "." << c.c;
        EXPECT_EQ(DbUpdateNeedsSetNames(c.kind, c.a, c.b, c.c), c.setNames) << c.a << "." << c.b << "." << c.c;
    }
    // Blanks at the cut are trimmed.
    SystemDef.OpName = std::string(100, 'n') + std::string(40, ' ');
    EXPECT_EQ(DbUpdateMemo(1, 10, 0, 5, kNow), time + ",1," + std::string(100, 'n'));

    SystemDef.OpName = "O'Brien";
    // At 8.0.0 the memo is only the time, so the quote in the name does not matter yet; at 12.0.0
    // below the name is included and its quote is doubled.
    auto control = Step(0, 8, 0, 0, TDbUpdateTemplate::StrictFiles);
    EXPECT_EQ(DbUpdateVersionRow(control, kNow),
              std::vector<std::string>{"INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO) VALUES(8,0,0,'" + time + "');"});
    control.Major = 12;
    // Splits the INSERT into two lines before VALUES; the statement itself is the same.
    control.SplitVersionInsert = true;
    EXPECT_EQ(DbUpdateVersionRow(control, kNow),
              (std::vector<std::string>{"INSERT INTO VERSION(MAJOR,MINOR1,MINOR2,MEMO)",
                                        "VALUES(12,0,0,'" + time + ",1,O''Brien,PC01');"}));
}

TEST_F(Script, TemplatesPlaceTheVersionRowAndFiles)
{
    // The empty line in the file is dropped and the line of two blanks is kept, as the expected
    // bodies show.
    File("300", "a.sql", "A1\n\n  \nA2");
    struct Case {
        TDbUpdateTemplate t;
        std::vector<std::string> body;   // between the empty line and EXIT
    } cases[] = {
        {TDbUpdateTemplate::Inline, {"INLINE;", "V1", "WHERE REC=1;", "COMMIT;"}},
        {TDbUpdateTemplate::LateFiles, {"INLINE;", "A1", "  ", "A2", "V1", "WHERE REC=1;", "COMMIT;"}},
        {TDbUpdateTemplate::EarlyFiles, {"INLINE;", "V1", "WHERE REC=1;", "COMMIT;", "A1", "  ", "A2"}},
    };
    for (const auto& c : cases) {
        // 3.0.0 is early enough to have no SET NAMES, so the body begins right after the comment
        // and the empty line.
        auto step = Step(1, 3, 0, 0, c.t, {{"a.sql"}});
        step.InlineSql = {"INLINE;"};
        int result = 0;
        auto lines = BuildDbUpdateScript(step, kNow, result);
        ASSERT_EQ(result, kDbUpdateDone);
        ASSERT_EQ(lines.size(), 2 + c.body.size() + 1);
        std::vector<std::string> body(lines.begin() + 2, lines.end() - 1);
        // The version row's text with its memo is checked elsewhere; only its place counts here,
        // so it is replaced by a short mark.
        for (auto& l : body)
            if (l.rfind("UPDATE ACCVERSION", 0) == 0) l = "V1";
        EXPECT_EQ(body, c.body) << static_cast<int>(c.t);
    }
}

TEST_F(Script, StepFilesBySubFolderKindAndTemplate)
{
    File("1001", "hxzup01.sql", "ONE;");
    File("1110", "hxzup01.sql", "ELEVEN;");
    File("1110", "hxzup02.sql", "MEDICAL;");
    // The second file is only for data with IryouKubun 1, so the same list gives one file or two.
    const std::vector<TDbUpdateStepFile> list = {{"hxzup01.sql"}, {"hxzup02.sql", TStepFileUse::MedicalOnly}};
    struct Case {
        int a, b, c;
        TDbUpdateTemplate t;
        std::vector<TDbUpdateStepFile> files;
        Byte iryou;
        int result;
        std::vector<std::string> lines;
    } cases[] = {
        {10, 0, 1, TDbUpdateTemplate::StrictFiles, {{"hxzup01.sql"}}, 0, kDbUpdateDone, {"ONE;"}},
        {11, 1, 0, TDbUpdateTemplate::StrictFiles, list, 0, kDbUpdateDone, {"ELEVEN;"}},
        {11, 1, 0, TDbUpdateTemplate::StrictFiles, list, 1, kDbUpdateDone, {"ELEVEN;", "MEDICAL;"}},
        // Strict: a missing file ends the step, also one this data passes over.
        {10, 0, 1, TDbUpdateTemplate::StrictFiles, {{"hxzup01.sql"}, {"hxzup02.sql", TStepFileUse::MedicalOnly}}, 0,
         kDbUpdateFileMissing, {}},
        // The other file templates: a missing file passed over is no fault ...
        {10, 0, 1, TDbUpdateTemplate::EarlyFiles, {{"hxzup01.sql"}, {"hxzup02.sql", TStepFileUse::MedicalOnly}}, 0,
         kDbUpdateDone, {"ONE;"}},
        {10, 0, 1, TDbUpdateTemplate::LateFiles, {{"hxzup01.sql"}, {"hxzup02.sql", TStepFileUse::NotMedical}}, 1,
         kDbUpdateDone, {"ONE;"}},
        // ... but a missing file the data needs ends the step.
        {10, 0, 1, TDbUpdateTemplate::EarlyFiles, {{"hxzup01.sql"}, {"hxzup02.sql", TStepFileUse::NotMedical}}, 0,
         kDbUpdateFileMissing, {}},
        {10, 0, 1, TDbUpdateTemplate::LateFiles, {{"hxzup01.sql"}, {"hxzup09.sql"}}, 0, kDbUpdateFileMissing, {}},
    };
    for (const auto& c : cases) {
        // The kind of data comes from this global and not from the step, so it must be set before
        // the files are read.
        AccInf.IryouKubun = c.iryou;
        std::vector<std::string> lines;
        const auto step = Step(1, c.a, c.b, c.c, c.t, c.files);
        EXPECT_EQ(ReadDbUpdateStepFiles(step, lines), c.result) << c.a << c.b << c.c;
        // On failure only the result is checked; what the lines then hold is left open.
        if (c.result == kDbUpdateDone) {
            EXPECT_EQ(lines, c.lines) << c.a << c.b << c.c;
        }
    }
    // The parts are joined without padding or separator, so the length varies: 9.0.0 gives three
    // digits, 10.0.1 four.
    EXPECT_EQ(DbUpdateSubFolder(10, 0, 1), "1001");
    EXPECT_EQ(DbUpdateSubFolder(11, 1, 0), "1110");
    EXPECT_EQ(DbUpdateSubFolder(9, 0, 0), "900");
}

TEST(DbUpdateLog, Judgement)
{
    // A log of more than two lines fails if it has "Error" in that spelling, even inside a
    // comment, or a line such as "Statement failed". An empty log passes, which is why the exit
    // code of isql has to be looked at as well.
    struct Case {
        const char* log;
        bool failed;
    } cases[] = {
        {"Error one\nError two\n", false},                 // two lines: success whatever they say
        {"a\nERROR b\nERROR c\n", false},                  // upper case only
        {"CONNECT 'x';\n/* Error in a comment */\nEXIT;\n", true},
        {"a\nStatement failed, SQLSTATE = 42000\nb\n", true},
        {"a\r\nb\r\nc\r\n", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(DbUpdateLogFailed(c.log), c.failed) << c.log;
}

TEST(DbUpdateUnits, VersionDigitsNameOneRowPerTable)
{
    ResetAccRecordGlobals();
    TDbUpdateBox box;
    for (Byte kind : {Byte{0}, Byte{1}}) {
        std::set<std::string> seen;
        // insert() gives false for a value already there. Joined digits could in principle be the
        // same for two versions, 11.1.0 and 1.11.0 both giving 1110, and two rows would then share
        // one folder of step files.
        for (const auto& r : box.Steps(kind))
            EXPECT_TRUE(seen.insert(DbUpdateSubFolder(r.Major, r.Minor1, r.Minor2)).second) << r.Major << r.Minor1 << r.Minor2;
    }
    // Every registered unit names a row of its table and gives it a routine.
    for (const auto& unit : DbUpdateUnits()) {
        bool found = false;
        for (const auto& r : box.Steps(unit.Kind))
            if (DbUpdateSubFolder(r.Major, r.Minor1, r.Minor2) == unit.Digits) found = r.UpdateProc != nullptr;
        EXPECT_TRUE(found) << unit.Digits;
    }
}

}  // namespace
