/*
 * Parses code-system files and stores them as USERCODE rows, builds the list of branches an
 * operator may pick, and loads and saves the last values of a screen. Code-system text runs from
 * SplitLines through ParseLines and the product check to UpDateRecored, while the branch list
 * grows through Add, which keeps Items and Lines at the same index. The constructors put their
 * queries on the data module's databases and transactions, so the module must exist first.
 * Transactions are opened through Started, which ends only one it began itself, so these methods
 * can also run inside a caller's transaction.
 */
#include "db/acc_classes.h"

#include "db/common/appinfo.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "db/variant.h"
#include "platform/dialogs.h"
#include "platform/sjis.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

using platform::fb::FbError;
using platform::fb::Transaction;

namespace {

// Gives 0 for text that is not wholly a number: "12" gives 12, but "12a" stops after two
// characters and gives 0. Empty or overflowing text makes stoi throw, which also ends as 0, so
// callers can't tell a stored 0 from bad text.
int ToIntLenient(const std::string& s)
{
    try {
        std::size_t used = 0;
        const int v = std::stoi(dbhelp::TrimControls(s), &used);
        return used == dbhelp::TrimControls(s).size() ? v : 0;
    } catch (...) {
        return 0;
    }
}

// Puts the break between lines only, so {"a","b"} becomes "a\r\nb" without a trailing break, and
// an empty list gives an empty string.
std::string JoinCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i) out += "\r\n";
        out += lines[i];
    }
    return out;
}

// Accepts CR, LF and CRLF as line ends, also mixed. Blank lines inside the text are kept:
// "a\r\n\r\nb" gives "a", "" and "b".
std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string cur;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(cur);
            cur.clear();
            // Skips the LF of a CRLF pair, which would otherwise count as a second, empty line.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            cur += c;
        }
    }
    // The last line may lack a break. Text that ends in a break adds no empty line here.
    if (!cur.empty()) lines.push_back(cur);
    return lines;
}

// Starts the transaction when none is active; Owned() tells whether it did.
class Started {
public:
    explicit Started(Transaction& t) : t_(t)
    {
        if (!t_.InTransaction()) {
            t_.StartTransaction();
            owned_ = true;
        }
    }
    // Lets an error path tell its own transaction from a caller's, which it must leave open.
    bool Owned() const { return owned_; }
    void Commit()
    {
        // When this Commit throws, owned_ is still true, so a later Rollback or the destructor
        // still ends the transaction.
        if (owned_ && t_.InTransaction()) t_.Commit();
        owned_ = false;
    }
    void Rollback()
    {
        if (owned_ && t_.InTransaction()) {
            // The destructor comes through here, possibly while another exception unwinds, so a
            // failing Rollback must not throw on; the handle is released instead.
            try {
                t_.Rollback();
            } catch (...) {
                t_.ReleaseHandle();
            }
        }
        owned_ = false;
    }
    // Undoes whatever was not committed, on early returns and exceptions alike. After Commit or
    // Rollback owned_ is false and this does nothing.
    ~Started() { Rollback(); }
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

private:
    // Held by reference, so the transaction must outlive this object.
    Transaction& t_;
    bool owned_ = false;
};

}  // namespace

// ---- TCodeTaikeiIO --------------------------------------------------------------

TCodeTaikeiIO::TCodeTaikeiIO()
{
    for (platform::fb::Query* q : {&SQL, &Query}) {
        q->SetDatabase(&DM->IBDatabaseDEF);
        q->SetTransaction(&DM->IBTransactionDEF);
    }
    Version = std::to_string(1) + "." + std::to_string(0);
    // Must follow the loop above, since it runs on both queries. Each construction therefore reads
    // USERCODE and may update it.
    KubunSyufuku();
}

// Sorts the lines into the eight INIDAT columns by the number in item 0. Lines that are empty or
// carry a number without a column are dropped; the order within a column stays that of the file.
TCodeTaikeiRec2 TCodeTaikeiIO::ParseLines(const std::vector<std::string>& lines, int recNo)
{
    TCodeTaikeiRec2 rec;
    rec.RECNO = recNo;
    for (const std::string& line : lines) {
        if (line.empty()) continue;
        Splitter.SetText(line);
        const int kind = ToIntLenient(Splitter.GetItem(0));
        // Kinds 1 to 8 go to the column of the same number, and the two-digit kinds join the
        // column of their first digit: 22 gives index 1 (INIDAT2), 33 gives index 2 (INIDAT3), 71
        // gives index 6 (INIDAT7). Kind 23 has no column.
        int column = -1;
        if (kind >= 1 && kind <= 8) column = kind - 1;
        else if (kind == 21 || kind == 22) column = 1;
        else if (kind >= 31 && kind <= 34) column = 2;
        else if (kind == 71) column = 6;
        if (column < 0) continue;
        // Only kind 1 fills the header fields. When several such lines occur, the last one sets
        // the name and types, while all of them are kept in INIDAT1.
        if (kind == 1) {
            rec.NAME = Splitter.GetItem(1);
            rec.DATATYPE = ToIntLenient(Splitter.GetItem(2));
            rec.CODETYPE = ToIntLenient(Splitter.GetItem(3));
            // With fewer than six items ProductText keeps its initial "-", which is not empty and
            // so does not pass as a blank product in CheckSeihinKubun.
            if (Splitter.Count >= 6) rec.ProductText = Splitter.GetItem(5);
        }
        // Stores the whole line with its kind number, not the split items. KubunSyufuku depends on
        // this when it splits the first INIDAT1 line again.
        rec.INIDAT[static_cast<std::size_t>(column)].push_back(line);
    }
    return rec;
}

bool TCodeTaikeiIO::LoadFromFile(const std::string& fileName, int recNo)
{
    // Binary mode leaves the line ends as they are in the file; SplitLines copes with each form.
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw std::runtime_error("ファイルを読み込めません: " + fileName);
    std::stringstream ss;
    ss << in.rdbuf();
    if (in.bad()) throw std::runtime_error("ファイルを読み込めません: " + fileName);
    const TCodeTaikeiRec2 rec = ParseLines(SplitLines(platform::SjisToUtf8(ss.str())), recNo);
    std::string message;
    // Checked before the database is touched, so a refused file leaves the row as it was.
    if (!CheckSeihinKubun(rec.ProductText, message)) {
        platform::MessageDlg(message, platform::MsgType::Information, platform::mbOK);
        return false;
    }
    return UpDateRecored(rec);
}

// Fills message only on refusal, so the caller must look at the result first.
bool TCodeTaikeiIO::CheckSeihinKubun(const std::string& productText, std::string& message) const
{
    const std::string expected = AppInfo.OEM + AppInfo.VerTest;
    // Stays false for an EditionKind other than 0, 1 or 2, so such an edition accepts no file.
    // Kind 0 also takes files with an empty product text; 1 and 2 insist on an exact match.
    bool ok = false;
    if (EditionKind == 0) ok = productText.empty() || productText == expected;
    else if (EditionKind == 1 || EditionKind == 2) ok = productText == expected;
    if (!ok)
        message = "このプログラムでは、該当のデータ（製品区分）を処理することが出来ません。" + AppInfo.AppTitle +
                  "以外で作成されたデータの可能性があります。";
    return ok;
}

// Rewrites the whole code system of one row in a single UPDATE. It never inserts, so the row RECNO
// must exist beforehand.
bool TCodeTaikeiIO::UpDateRecored(const TCodeTaikeiRec2& rec)
{
    // 0 is also what ToIntLenient makes of unreadable text, so a file with a broken header line
    // stops here, without a dialog.
    if (rec.NAME.empty() || rec.DATATYPE == 0 || rec.CODETYPE == 0) return false;
    const char* text = "コード体系の更新に失敗しました。";
    Started tr(DM->IBTransactionDEF);
    try {
        dbhelp::ResetQuery(SQL);
        SQL.SQL.Add("UPDATE USERCODE SET NAME=:NAME,DATATYPE=:DATATYPE,CODETYPE=:CODETYPE,");
        SQL.SQL.Add("INIDAT1=:INIDAT1,INIDAT2=:INIDAT2,INIDAT3=:INIDAT3,INIDAT4=:INIDAT4,INIDAT5=:INIDAT5,INIDAT6=:INIDAT6,INIDAT7=:INIDAT7,INIDAT8=:INIDAT8");
        SQL.SQL.Add("WHERE RECNO=:RECNO");
        SQL.ParamByName("NAME").SetString(rec.NAME);
        SQL.ParamByName("DATATYPE").SetInteger(rec.DATATYPE);
        SQL.ParamByName("CODETYPE").SetInteger(rec.CODETYPE);
        // Index 0 goes to INIDAT1 and index 7 to INIDAT8. A column without lines is written as an
        // empty string, so nothing of the former code system remains.
        for (int i = 0; i < 8; ++i)
            SQL.ParamByName("INIDAT" + std::to_string(i + 1)).SetString(JoinCrLf(rec.INIDAT[static_cast<std::size_t>(i)]));
        SQL.ParamByName("RECNO").SetInteger(rec.RECNO);
        SQL.ExecQuery();
        SQL.Close();
        tr.Commit();
        return true;
    } catch (const FbError& e) {
        SQL.Close();
        // Inside a caller's transaction the failure is reported by the result alone; the caller
        // decides about rollback and message.
        if (!tr.Owned()) return false;
        tr.Rollback();
        HandleFbAccessError(e, "TCodeTaikeiIO.UpDateRecored", text, false);
    } catch (const std::exception& e) {
        SQL.Close();
        if (!tr.Owned()) return false;
        tr.Rollback();
        ShowErrorDetail(text, e.what(), platform::MsgType::Error);
    }
    return false;
}

// Brings the DATATYPE and CODETYPE columns back in line with the first INIDAT1 line. Only rows
// marked 1/1 are examined: if such a row's line says 3 and 2, the row becomes 3/2. It then no
// longer matches the SELECT, so a further run leaves it alone.
void TCodeTaikeiIO::KubunSyufuku()
{
    const char* text = "コード体系の区分修復に失敗しました。";
    Started tr(DM->IBTransactionDEF);
    try {
        struct Fix {
            int recNo, dataType, codeType;
        };
        // Collected first and written after the query is closed, so no row is updated while the
        // cursor still walks the same table.
        std::vector<Fix> fixes;
        dbhelp::ResetQuery(Query);
        Query.SQL.Add("SELECT RECNO,INIDAT1 FROM USERCODE");
        Query.SQL.Add("WHERE DATATYPE=1 AND CODETYPE=1");
        Query.Open();
        while (!Query.Eof()) {
            const std::vector<std::string> lines = SplitLines(Query.FieldByName("INIDAT1").AsString());
            // Items 2 and 3 are the places from which ParseLines takes DATATYPE and CODETYPE; the
            // two methods must agree on them.
            Splitter.SetText(lines.empty() ? std::string() : lines.front());
            const int dataType = ToIntLenient(Splitter.GetItem(2));
            const int codeType = ToIntLenient(Splitter.GetItem(3));
            // The data type alone decides. A line that says 1 leaves the row untouched, whatever
            // its code type.
            if (dataType != 1) fixes.push_back({Query.FieldByName("RECNO").AsInteger(), dataType, codeType});
            Query.Next();
        }
        Query.Close();
        for (const Fix& f : fixes) {
            dbhelp::ResetQuery(SQL);
            SQL.SQL.Add("UPDATE USERCODE SET DATATYPE=:DATATYPE,CODETYPE=:CODETYPE");
            SQL.SQL.Add("WHERE RECNO=:RECNO");
            SQL.ParamByName("DATATYPE").SetInteger(f.dataType);
            SQL.ParamByName("CODETYPE").SetInteger(f.codeType);
            SQL.ParamByName("RECNO").SetInteger(f.recNo);
            SQL.ExecQuery();
        }
        SQL.Close();
        tr.Commit();
    } catch (const FbError& e) {
        Query.Close();
        SQL.Close();
        if (!tr.Owned()) return;
        tr.Rollback();
        HandleFbAccessError(e, "TCodeTaikeiIO.KubunSyufuku", text, false);
    } catch (const std::exception& e) {
        Query.Close();
        SQL.Close();
        if (!tr.Owned()) return;
        tr.Rollback();
        ShowErrorDetail(text, e.what(), platform::MsgType::Error);
    }
}

// ---- TSitenList -----------------------------------------------------------------

TSitenList::TSitenList()
{
    SQL.SetDatabase(&DM->IBDatabaseDAT);
    SQL.SetTransaction(&DM->IBTransactionDAT);
}

// Execute starts and commits the transaction set here, so a caller who wants the list read inside
// its own transaction sets that one before calling Execute.
void TSitenList::SetTransaction(Transaction* tr) { SQL.SetTransaction(tr); }

// Gives an empty string for an index out of range. Whole-company and business-kind entries give a
// single blank, so the two cases can be told apart.
std::string TSitenList::GetSitenCode(int index) const
{
    // Count is set only when Execute ends, so it is tested along with the real size of Items.
    if (index < 0 || index >= Count || index >= static_cast<int>(Items.size())) return {};
    return Items[static_cast<std::size_t>(index)].Code;
}

// Empties the result and the operator, but keeps the selection settings such as Kinds and
// JigyoFilter for the next Execute.
void TSitenList::Clear()
{
    Lines.clear();
    Items.clear();
    Count = 0;
    OpCode = 0;
}

// Appends one entry to Items and its display text to Lines. Branch 01 named A reads 01:A in plain
// form; a group with code 10 named B reads (10):B.
void TSitenList::Add(const std::string& code, const std::string& name, int kind, int jigyo, int bumex, int color)
{
    TSitenListRec r;
    r.Code = code;
    r.Name = name;
    r.Kind = kind;
    r.JigyoKbn = jigyo;
    r.Bumex = bumex;
    r.Color = color;
    Items.push_back(r);
    // Double quotes delimit the fields of the quoted form, so those inside a value are turned into
    // single quotes.
    auto q = [](std::string s) {
        for (char& c : s)
            if (c == '"') c = '\'';
        return s;
    };
    std::string line;
    // A blank code marks an entry that stands for no single branch, so only its name is shown.
    const bool whole = code == " " && (kind == 0 || kind == 1);
    // The quoted form has three tab-separated fields in each case; unused ones stay as empty
    // quotes so the column positions hold.
    if (Quoted == 1) {
        if (whole) line = "\"" + q(name) + "\"\t\"\"\t\"\"";
        else if (kind == 1 || kind == 5) line = "\"(" + q(code) + ")\"\t\"" + q(code) + "\"\t\"" + q(name) + "\"";
        else line = "\"" + q(code) + "\"\t\"\"\t\"" + q(name) + "\"";
    } else {
        if (whole) line = name;
        else if (kind == 1 || kind == 5) line = "(" + code + "):" + name;
        else line = code + ":" + name;
    }
    Lines.push_back(line);
}

// Clears the result only. Unlike Clear it does not touch OpCode.
void TSitenList::Reset()
{
    Lines.clear();
    Items.clear();
    Count = 0;
}

// The blank code makes Add show the name alone. wholeName_ is set by Execute, which must have run
// that far before this is called.
void TSitenList::WholeCompany(int jigyo, int bumex) { Add(" ", wholeName_, 0, jigyo, bumex); }

// Tells whether the operator holds a licence for every branch with a code. Each branch counts 1 or
// 0 and MIN is 1 only if none is 0: with two of three licensed, MIN is 0. Without branches MIN is
// NULL, the comparison fails and the answer is false.
bool TSitenList::PermitsAll(int opCode)
{
    dbhelp::ResetQuery(SQL);
    SQL.SQL.Add("SELECT");
    SQL.SQL.Add("CASE WHEN MIN(CASE WHEN S.SCODE IN (SELECT SCODE FROM OPLICENSE WHERE OPCODE=:OPCODE) THEN 1");
    SQL.SQL.Add("ELSE 0");
    SQL.SQL.Add("END)=1 THEN 1");
    SQL.SQL.Add("       ELSE 0 END AS PERMIT");
    SQL.SQL.Add("FROM SISETUMST S");
    SQL.SQL.Add("WHERE S.SCODE <> ''");
    SQL.ParamByName("OPCODE").SetInteger(opCode);
    SQL.ExecQuery();
    const bool all = !SQL.Eof() && SQL.FieldByName("PERMIT").AsInteger() == 1;
    SQL.Close();
    return all;
}

// Lists the facility groups whose members are all permitted, by the same MIN test as PermitsAll
// but per group. With members 01 and 02 and a licence for 01 only, the group is left out. Groups
// without members drop out through the join.
void TSitenList::Groups(int opCode, int kind, int jigyo)
{
    dbhelp::ResetQuery(SQL);
    if (opCode == -1) {
        SQL.SQL.Add("SELECT G.GCODE,G.GNAME, 1 AS PERMIT");
    } else {
        SQL.SQL.Add("SELECT G.GCODE,G.GNAME,");
        SQL.SQL.Add("CASE WHEN MIN(CASE WHEN S.SCODE IN (SELECT SCODE FROM OPLICENSE WHERE OPCODE=:OPCODE) THEN 1");
        SQL.SQL.Add("ELSE 0");
        SQL.SQL.Add("END)=1 THEN 1");
        SQL.SQL.Add("       ELSE 0 END AS PERMIT");
    }
    SQL.SQL.Add("FROM SISETUGROUPLIST S");
    SQL.SQL.Add("INNER JOIN SISETUGROUP G ON (S.GCODE=G.GCODE)");
    SQL.SQL.Add("WHERE S.SCODE <> ''");
    SQL.SQL.Add("GROUP BY G.GCODE,G.GNAME");
    SQL.SQL.Add("ORDER BY G.GCODE");
    // The parameter exists only in the restricted form of the statement, so it must be set under
    // the same condition that added it.
    if (opCode != -1) SQL.ParamByName("OPCODE").SetInteger(opCode);
    SQL.ExecQuery();
    while (!SQL.Eof()) {
        if (SQL.FieldByName("PERMIT").AsInteger() == 1)
            Add(SQL.FieldByName("GCODE").AsString(), SQL.FieldByName("GNAME").AsString(), kind, jigyo);
        SQL.Next();
    }
    SQL.Close();
}

// Adds one entry per branch in code order, limited to the operator's licences unless opCode is -1.
// departmentsOnly keeps the rows with BUMEX=1 and marks them kind 3 instead of 2.
void TSitenList::Branches(int opCode, bool departmentsOnly, bool medical)
{
    dbhelp::ResetQuery(SQL);
    // The column list depends on both flags, and the field reads in the loop below follow the same
    // flags. Change the two together, or a read asks for a column that was not selected.
    std::string cols = medical ? "S.SCODE,S.SNAME,S.MB_JIGYOU," : "S.SCODE,S.SNAME,";
    cols += departmentsOnly ? "S.XSTR" : "S.BUMEX,S.XSTR";
    SQL.SQL.Add("SELECT " + cols + " FROM SISETUMST S");
    const std::string bumex = departmentsOnly ? " AND (S.BUMEX=1)" : "";
    if (opCode != -1) {
        SQL.SQL.Add("INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)");
        SQL.SQL.Add("WHERE (S.SCODE<>'')" + bumex + " AND (O.OPCODE=:OPCODE)");
    } else {
        SQL.SQL.Add("WHERE (S.SCODE<>'')" + bumex);
    }
    if (medical && JigyoFilter > 0) SQL.SQL.Add("AND (S.MB_JIGYOU=" + std::to_string(JigyoFilter) + ")");
    SQL.SQL.Add("ORDER BY S.SCODE");
    if (opCode != -1) SQL.ParamByName("OPCODE").SetInteger(opCode);
    SQL.ExecQuery();
    while (!SQL.Eof()) {
        const std::string code = SQL.FieldByName("SCODE").AsString();
        // Branch 00 is left out only in the medical list, and only when Include00 is 0.
        const bool skip = dbhelp::TrimControls(code).empty() || (medical && code == "00" && Include00 == 0);
        if (!skip) {
            TVariant color;
            DM->fnGetXStrValue(SQL.FieldByName("XSTR").AsString(), "COLOR", color);
            // The columns not selected are replaced by constants: business kind 1 outside the
            // medical list, and BUMEX 1 where the WHERE clause already demands it.
            Add(code, SQL.FieldByName("SNAME").AsString(), departmentsOnly ? 3 : 2,
                medical ? SQL.FieldByName("MB_JIGYOU").AsInteger() : 1,
                departmentsOnly ? 1 : SQL.FieldByName("BUMEX").AsInteger(), static_cast<int>(color.AsInteger()));
        }
        SQL.Next();
    }
    SQL.Close();
}

// Each bit of Kinds appends its own section, so the order of the list is whole company, groups,
// branches, branches with departments.
void TSitenList::ExecuteGeneral(int opCode)
{
    if (Kinds & 1) {
        // With branches in use, a restricted operator sees the whole company only if all branches
        // are permitted.
        if (opCode != -1 && AccInf.SITEN != 0) {
            if (PermitsAll(opCode)) WholeCompany(1, 0);
        } else {
            WholeCompany(1, 0);
        }
    }
    if ((Kinds & 2) && AccInf.SITEN == 1) Groups(opCode, 1, 1);
    if (Kinds & 4) {
        // A company without branches is offered as one whole-company entry instead, unless bit 1
        // has already added it: Kinds 5 with SITEN 0 gives one entry, not two.
        if (AccInf.SITEN == 1) Branches(opCode, false, false);
        else if (AccInf.SITEN == 0 && !(Kinds & 1)) WholeCompany(1, AccInf.BUMON);
    }
    if (Kinds & 8) {
        if (AccInf.SITEN == 1) Branches(opCode, true, false);
        else if (AccInf.SITEN == 0 && !(Kinds & 1)) WholeCompany(1, AccInf.BUMON);
    }
}

// Follows the same sections as ExecuteGeneral, but passes business kind 0 for entries that span
// several kinds, and puts the business kinds ahead of the groups.
void TSitenList::ExecuteMedical(int opCode)
{
    if (Kinds & 1) {
        if (opCode != -1 && AccInf.SITEN != 0) {
            if (PermitsAll(opCode)) WholeCompany(0, 0);
        } else {
            WholeCompany(0, 0);
        }
    }
    if ((Kinds & 2) && AccInf.SITEN == 1) {
        // Counts the branches per business kind, either all of them or only the operator's. Branch
        // 00 is not counted, so a missing licence for it does not hide a business kind.
        auto counts = [&](bool forOperator) {
            std::array<int, 9> n{};
            dbhelp::ResetQuery(SQL);
            SQL.SQL.Add("SELECT S.MB_JIGYOU,COUNT(S.SCODE) AS RECCNT FROM SISETUMST S");
            if (forOperator) {
                SQL.SQL.Add("INNER JOIN OPLICENSE O ON (O.SCODE=S.SCODE)");
                SQL.SQL.Add("WHERE (S.SCODE NOT IN ('','00')) AND (O.OPCODE=:OPCODE)");
            } else {
                SQL.SQL.Add("WHERE (S.SCODE NOT IN ('','00'))");
            }
            if (JigyoFilter > 0) SQL.SQL.Add("AND (S.MB_JIGYOU=" + std::to_string(JigyoFilter) + ")");
            SQL.SQL.Add("GROUP BY S.MB_JIGYOU");
            SQL.SQL.Add("ORDER BY S.MB_JIGYOU DESC");
            if (forOperator) SQL.ParamByName("OPCODE").SetInteger(opCode);
            SQL.ExecQuery();
            while (!SQL.Eof()) {
                const int k = SQL.FieldByName("MB_JIGYOU").AsInteger();
                // Values outside 0 to 8 have no slot in the array and are passed over.
                if (k >= 0 && k <= 8) n[static_cast<std::size_t>(k)] = SQL.FieldByName("RECCNT").AsInteger();
                SQL.Next();
            }
            SQL.Close();
            return n;
        };
        const auto all = counts(false);
        const auto mine = opCode == -1 ? all : counts(true);
        // Fixes the display order and pairs with the names at 1 to 4: 8 takes name 1, 4 takes name
        // 2, 2 takes name 3 and 1 takes name 4.
        const int kinds[] = {8, 4, 2, 1};
        for (int i = 0; i < 4; ++i) {
            const auto k = static_cast<std::size_t>(kinds[i]);
            // Equal counts mean the operator may see each branch of that kind: with 3 branches and
            // 2 licences it is not offered. Kinds without branches, or excluded by JigyoFilter,
            // count 0 and are dropped.
            if (all[k] > 0 && all[k] == mine[k]) Add(" ", IryouJigyoNames[static_cast<std::size_t>(i + 1)], 1, kinds[i]);
        }
        Groups(opCode, 5, 0);
    }
    if (Kinds & 4) {
        if (AccInf.SITEN == 1) Branches(opCode, false, true);
        else if (AccInf.SITEN == 0 && !(Kinds & 1)) WholeCompany(0, AccInf.BUMON);
    }
    if (Kinds & 8) {
        if (AccInf.SITEN == 1) Branches(opCode, true, true);
        else if (AccInf.SITEN == 0 && !(Kinds & 1)) WholeCompany(0, AccInf.BUMON);
    }
}

void TSitenList::Execute(int opCode)
{
    // Returns before Reset, so for other values an earlier list stays in place.
    if (AccInf.IryouKubun != 0 && AccInf.IryouKubun != 1) return;
    const char* text = "支店リストの取得に失敗しました。";
    Reset();
    OpCode = opCode;
    // Where no branch limit applies, the operator is treated as unrestricted. OpCode then holds
    // -1, not the number passed in.
    if (DM->fnNoSisetuLimit()) OpCode = -1;
    // The index is checked against the size of SitenTopNames; outside it, or without branches, the
    // company's own name is used.
    wholeName_ = AccInf.SITEN != 0 && AccInf.DATATYPE >= 0 && AccInf.DATATYPE < static_cast<int>(SitenTopNames.size())
                     ? SitenTopNames[static_cast<std::size_t>(AccInf.DATATYPE)]
                     : AccInf.SHOUGOU;
    Transaction& t = *SQL.GetTransaction();
    Started tr(t);
    try {
        if (AccInf.IryouKubun == 1) ExecuteMedical(OpCode);
        else ExecuteGeneral(OpCode);
        Count = static_cast<int>(Lines.size());
        tr.Commit();
    } catch (const FbError& e) {
        SQL.Close();
        // The entries read before the error stay, and Count is made to match them.
        Count = static_cast<int>(Lines.size());
        // Only SELECTs ran here, so there is nothing to undo. The transaction ends before the
        // error is reported.
        tr.Commit();
        HandleFbAccessError(e, "TSitenList.Execute", text, false);
        throw;
    } catch (const std::exception& e) {
        SQL.Close();
        Count = static_cast<int>(Lines.size());
        tr.Commit();
        ShowErrorDetail(text, e.what(), platform::MsgType::Error);
        throw;
    }
}

// ---- TGamenKeyValue -------------------------------------------------------------

TGamenKeyValue::TGamenKeyValue() : OpCode(SystemDef.OpCode)
{
    SQL.SetDatabase(&DM->IBDatabaseDEF);
    SQL.SetTransaction(&DM->IBTransactionDEF);
}

// Saving and loading both build the key here, so they meet in the same row. Case is lost: screen
// abc with prefix 020- gives 020-ABC. Names that differ only beyond the limit of 40 share a row.
std::string StyleRowName(const std::string& prefix, const std::string& name)
{
    return dbhelp::TrimControls(FitLeft(dbhelp::AsciiUpper(prefix + name), 40));
}

std::string TGamenKeyValue::StyleNameOf(const std::string& screen) const { return StyleRowName(Prefix, screen); }

// Leaves values untouched when nothing is stored or the read fails, so a caller can fill in
// defaults beforehand.
void TGamenKeyValue::FukugenValue(const std::string& screen, std::string& values)
{
    Values.clear();
    // Operator 0 has no stored values; HozonValue keeps the same rule.
    if (OpCode == 0 || screen.empty()) return;
    StyleName = StyleNameOf(screen);
    const char* text = "前回の画面値の取得に失敗しました。";
    Started tr(*SQL.GetTransaction());
    try {
        dbhelp::ResetQuery(SQL);
        SQL.SQL.Add("SELECT SSTR FROM STYLECOLOR");
        SQL.SQL.Add("WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        SQL.ParamByName("OPCODE").SetInteger(OpCode);
        SQL.ParamByName("STYLENAME").SetString(StyleName);
        SQL.ExecQuery();
        bool any = false;
        std::string last;
        while (!SQL.Eof()) {
            last = SQL.FieldByName("SSTR").AsString();
            any = true;
            SQL.Next();
        }
        SQL.Close();
        // Tests for a row, not for text: a stored empty string does replace the caller's values.
        if (any) {
            Values = last;
            values = last;
        }
        tr.Commit();
    } catch (const FbError& e) {
        SQL.Close();
        if (!tr.Owned()) return;
        tr.Commit();
        HandleFbAccessError(e, "TGamenValue.FukugenValue", text, false);
    } catch (const std::exception& e) {
        SQL.Close();
        if (!tr.Owned()) return;
        tr.Commit();
        ShowErrorDetail(text, e.what(), platform::MsgType::Error);
    }
}

// Stores the values under the operator and screen, as an update if the row is there and otherwise
// as an insert. Values afterwards holds the text as trimmed and cut, which may be shorter than
// what was passed.
void TGamenKeyValue::HozonValue(const std::string& screen, const std::string& values)
{
    if (OpCode == 0 || screen.empty()) return;
    StyleName = StyleNameOf(screen);
    Values = TrimFullWidth(values);
    // The limit counts Shift-JIS bytes, not characters: 600 kanji take 1200 bytes and are cut,
    // while 600 ASCII letters pass.
    if (platform::SjisByteLength(Values) > 1024) Values = dbhelp::TrimControls(FitLeft(Values, 1024));
    const char* text = "画面値の保存に失敗しました。";
    Started tr(*SQL.GetTransaction());
    try {
        dbhelp::ResetQuery(SQL);
        SQL.SQL.Add("SELECT COUNT(OPCODE) AS RECCNT FROM STYLECOLOR");
        SQL.SQL.Add("WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        SQL.ParamByName("OPCODE").SetInteger(OpCode);
        SQL.ParamByName("STYLENAME").SetString(StyleName);
        SQL.ExecQuery();
        // COUNT returns a row even when nothing matches, so no Eof test is needed.
        const bool exists = SQL.FieldByName("RECCNT").AsInteger() == 1;
        dbhelp::ResetQuery(SQL);
        if (exists) {
            SQL.SQL.Add("UPDATE STYLECOLOR SET OPCODE=:OPCODE,STYLENAME=:STYLENAME,LINECOLOR1=:LINECOLOR1,LINECOLOR2=:LINECOLOR2,LINECOLOR3=:LINECOLOR3,LINECOLOR4=:LINECOLOR4,LINECOLOR5=:LINECOLOR5,NETCOLOR1=:NETCOLOR1,NETCOLOR2=:NETCOLOR2,SSTR=:SSTR");
            SQL.SQL.Add("WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        } else {
            SQL.SQL.Add("INSERT INTO STYLECOLOR(OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,LINECOLOR4,LINECOLOR5,NETCOLOR1,NETCOLOR2,SSTR)");
            SQL.SQL.Add("VALUES(:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,:LINECOLOR4,:LINECOLOR5,:NETCOLOR1,:NETCOLOR2,:SSTR)");
        }
        SQL.ParamByName("OPCODE").SetInteger(OpCode);
        SQL.ParamByName("STYLENAME").SetString(StyleName);
        // The colour columns belong to the same table but carry no screen values, so they are set
        // to -1 on update as well as on insert.
        for (const char* c : {"LINECOLOR1", "LINECOLOR2", "LINECOLOR3", "LINECOLOR4", "LINECOLOR5", "NETCOLOR1", "NETCOLOR2"})
            SQL.ParamByName(c).SetInteger(-1);
        SQL.ParamByName("SSTR").SetString(Values);
        SQL.ExecQuery();
        SQL.Close();
        tr.Commit();
    } catch (const FbError& e) {
        SQL.Close();
        if (!tr.Owned()) return;
        tr.Commit();
        HandleFbAccessError(e, "TGamenValue.HozonValue", text, false);
    } catch (const std::exception& e) {
        SQL.Close();
        if (!tr.Owned()) return;
        tr.Commit();
        ShowErrorDetail(text, e.what(), platform::MsgType::Error);
    }
}
