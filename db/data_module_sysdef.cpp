// The data module's operator settings and system records of the control
// database: SYSDEF, SYSREG, SYSTEMINI, GENGO, VERSION, STYLECOLOR and the
// logon record in LOGONUSERLIST.
#include "db/data_module.h"

#include "db/common/accrecord.h"
#include "db/common/eras.h"
#include "db/common/string_utils.h"
#include "db/fb_error_handler.h"
#include "db/logon_rows.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// Both texts are used by two callers each: fnGetSysDef and GetSysIni share the read message,
// fnPutSysDef and SetSysIni the write message. The \r is the line break inside the message.
const char* const kGetSysDefFailed = "システム情報の取得に失敗しました。\rアプリケーションを終了します。";
const char* const kPutSysDefFailed = "システム情報の書き込みに失敗しました。\r現在のシステム設定は保存されません。";

// Many defaults in fnGetSysDef, and the set of SYSREG rows that fnGetSysDef and fnPutSysDef touch,
// depend on this test. Both must use the same one, or a value would be saved for an edition that
// does not load it.
bool Editions12() { return EditionKind == 1 || EditionKind == 2; }

// Strict decimal parse for SYSREG text: the whole string must be a number that fits in 32 bits. "
// 12 " gives 12, while "12a", "-" and blank text return false. On false, out is left as it was, so
// the caller has to supply its own fallback.
bool ParseRegInt(std::string_view text, int& out)
{
    std::string t(text);
    while (!t.empty() && t.front() == ' ') t.erase(t.begin());
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (t.empty()) return false;
    // strtol reports overflow through errno but does not clear it on success, so a leftover value
    // from an earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // The explicit range test matters where long has 64 bits: 3000000000 parses there without an
    // error but would not fit in the int. The end check rejects trailing characters, and also text
    // with no digits.
    if (errno != 0 || *end != '\0' || v < -2147483647L - 1 || v > 2147483647L) return false;
    out = static_cast<int>(v);
    return true;
}

// Bits are counted from 1, not 0: Bit(0x200, 10) shifts right by 9 and gives 1.
int Bit(int value, int n) { return (value >> (n - 1)) & 1; }
// This can switch a bit on but not off; with on == false the value comes back unchanged.
// fnPutSysDef therefore masks out the bits it owns before calling it.
int SetBit(int value, int n, bool on) { return on ? (value | (1 << (n - 1))) : value; }

// SYSDEF's integer columns and their SystemDef fields.
struct IntColumn {
    // Used both as the column name and as the parameter name in the UPDATE, so it must be valid as
    // each.
    const char* name;
    int TSystemDef::*field;
};
// Drives both directions: fnGetSysDef reads each entry and fnPutSysDef writes it, so one new line
// here is enough to load and save a column that exists in SYSDEF. Reserve2 and Reserve4 travel as
// raw integers; their separate flags are unpacked after the read and packed again before the
// write.
const IntColumn kIntColumns[] = {
    {"MFLeft", &TSystemDef::MFLeft}, {"MFTop", &TSystemDef::MFTop}, {"MFWidth", &TSystemDef::MFWidth},
    {"MFHeight", &TSystemDef::MFHeight}, {"LastMenu", &TSystemDef::LastMenu}, {"FontSize", &TSystemDef::FontSize},
    {"FontStyle", &TSystemDef::FontStyle}, {"FontCharSet", &TSystemDef::FontCharSet},
    {"FontHeight", &TSystemDef::FontHeight}, {"GridResize", &TSystemDef::GridResize},
    {"ShowHint", &TSystemDef::ShowHint}, {"GridMaxRow", &TSystemDef::GridMaxRow}, {"GridRsiz", &TSystemDef::GridRsiz},
    {"ClientColor", &TSystemDef::ClientColor}, {"ClientColor1", &TSystemDef::ClientColor1},
    {"ClientColor2", &TSystemDef::ClientColor2}, {"ClientColor3", &TSystemDef::ClientColor3},
    {"ForeColor", &TSystemDef::ForeColor}, {"BorderColor", &TSystemDef::BorderColor},
    {"ActiveColor", &TSystemDef::ActiveColor}, {"ThruBorderColor", &TSystemDef::ThruBorderColor},
    {"ColHeaderColor", &TSystemDef::ColHeaderColor}, {"FixedTopColor", &TSystemDef::FixedTopColor},
    {"RowHeaderColor", &TSystemDef::RowHeaderColor}, {"FixedLeftColor", &TSystemDef::FixedLeftColor},
    {"TotalColor", &TSystemDef::TotalColor}, {"NetColor1", &TSystemDef::NetColor1},
    {"NetColor2", &TSystemDef::NetColor2}, {"PLineColor1", &TSystemDef::PLineColor1},
    {"PLineColor2", &TSystemDef::PLineColor2}, {"PreviewZOOM", &TSystemDef::PreviewZOOM},
    {"PanelColor", &TSystemDef::PanelColor}, {"PanelBackColor", &TSystemDef::PanelBackColor},
    {"MenuPrintSw", &TSystemDef::MenuPrintSw}, {"HojWait", &TSystemDef::HojWait},
    {"DicSwitch", &TSystemDef::DicSwitch}, {"DicTekAuto", &TSystemDef::DicTekAuto},
    {"DicTorAuto", &TSystemDef::DicTorAuto}, {"DicUsednt", &TSystemDef::DicUsednt}, {"DicType", &TSystemDef::DicType},
    {"DicNum1", &TSystemDef::DicNum1}, {"DicNum2", &TSystemDef::DicNum2}, {"DicSortType", &TSystemDef::DicSortType},
    {"ColHeaderGradColor1", &TSystemDef::ColHeaderGradColor1},
    {"ColHeaderGradColor2", &TSystemDef::ColHeaderGradColor2},
    {"ShowDataSentaku", &TSystemDef::ShowDataSentaku}, {"UserPrint", &TSystemDef::UserPrint},
    {"SwkTotal", &TSystemDef::SwkTotal}, {"SwkLine", &TSystemDef::SwkLine}, {"KingakuPlus", &TSystemDef::KingakuPlus},
    {"ZeroPrint", &TSystemDef::ZeroPrint}, {"SankakuPlus", &TSystemDef::SankakuPlus},
    {"TEK_AUTOUP", &TSystemDef::TEK_AUTOUP}, {"TOR_AUTOUP", &TSystemDef::TOR_AUTOUP},
    {"Reserve1", &TSystemDef::Reserve1}, {"Reserve2", &TSystemDef::Reserve2}, {"Reserve3", &TSystemDef::Reserve3},
    {"Reserve4", &TSystemDef::Reserve4}, {"Reserve5", &TSystemDef::Reserve5},
};
struct TextColumn {
    const char* name;
    std::string TSystemDef::*field;
};
// SSTR has to stay in this table to be loaded and bound, although fnPutSysDef leaves it out of the
// generated assignment lines and adds it by hand as the last one.
const TextColumn kTextColumns[] = {
    {"DataDir", &TSystemDef::DataDir}, {"PrinterName", &TSystemDef::PrinterName},
    {"FontName", &TSystemDef::FontName}, {"ZenkaiDrive", &TSystemDef::ZenkaiDrive}, {"SSTR", &TSystemDef::SSTR},
};

// The eight dictionary items of an operator, in writing order.
struct DicItem {
    const char* name;
    int TSystemDef::*field;
    // Text that is stored and used when the operator has no row for the item. It differs from the
    // values given to a newly created operator, which come from kFirstDic and kSecondDic in
    // fnGetSysDef.
    const char* readDefault;
};
// kFirstDic and kSecondDic in fnGetSysDef are matched to this table by index, so reordering or
// inserting an entry here means changing both arrays in step.
const DicItem kDicItems[] = {
    {"摘要＿辞書開く区分", &TSystemDef::TekiyoDicOpen, "1"},
    {"摘要＿連想開く区分", &TSystemDef::TekiyoAssocOpen, "0"},
    {"摘要＿自動開く区分", &TSystemDef::TekiyoAutoOpen, "0"},
    {"摘要＿入力なし区分", &TSystemDef::TekiyoNoInput, "0"},
    {"取引先＿辞書開く区分", &TSystemDef::TorihikiDicOpen, "1"},
    {"取引先＿連想開く区分", &TSystemDef::TorihikiAssocOpen, "0"},
    {"取引先＿自動開く区分", &TSystemDef::TorihikiAutoOpen, "0"},
    {"取引先＿入力なし区分", &TSystemDef::TorihikiNoInput, "0"},
};

// The twelve report titles (文字) with their defaults.
struct TitleItem {
    const char* name;
    // A function instead of a member pointer, because most titles are reached through accessor
    // calls on SystemDef. It returns a reference so that the same entry serves for reading the
    // current title and for assigning a new one.
    std::string& (*field)();
    const char* def;
};
// The lambdas capture nothing, which is what lets them convert to plain function pointers. The
// third value is written to SYSREG when an operator has no row for the title.
const TitleItem kTitles[] = {
    {"試算表タイトル", [] () -> std::string& { return SystemDef.TrialTitle; }, "試　算　表"},
    {"２期試算表タイトル", [] () -> std::string& { return SystemDef.Trial2Title; }, "２期比較試算表"},
    {"全科目ＢＳタイトル", [] () -> std::string& { return SystemDef.AllBsTitle(); }, "資産・負債・純資産"},
    {"全科目資産タイトル", [] () -> std::string& { return SystemDef.AllAssetTitle(); }, "資産の部"},
    {"全科目負債タイトル", [] () -> std::string& { return SystemDef.AllLiabTitle(); }, "負債・純資産の部"},
    {"全科目ＰＬタイトル", [] () -> std::string& { return SystemDef.AllPlTitle(); }, "損益"},
    {"定形A4資産タイトル", [] () -> std::string& { return SystemDef.A4AssetTitle(); }, "資産の部"},
    {"定形A4負債タイトル", [] () -> std::string& { return SystemDef.A4LiabTitle(); }, "負債・純資産の部"},
    {"定形A4ＰＬタイトル", [] () -> std::string& { return SystemDef.A4PlTitle(); }, "損益"},
    {"定形A4販売費タイトル", [] () -> std::string& { return SystemDef.A4SellTitle(); }, "販売費・一般管理費"},
    {"定形A3ＢＳタイトル", [] () -> std::string& { return SystemDef.A3BsTitle(); }, "資産・負債・純資産"},
    {"定形A3ＰＬタイトル", [] () -> std::string& { return SystemDef.A3PlTitle(); }, "損益"},
};

// The text lines of a SYSTEMINI SSTR (CR LF, LF or CR separated).
std::string LineValue(const std::string& text, const std::string& key)
{
    // Returns the rest of the first line that starts with key. With "NAME=ABC\r\nTEL=1" and key
    // "TEL=", the first line ends at 8, the gap between CR and LF gives an empty line at 9, and
    // the line at 10 yields "1". Treating CR and LF as separate breaks thus costs one empty line,
    // which cannot match a non-empty key.
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(pos, end - pos);
        if (line.compare(0, key.size(), key) == 0) return line.substr(key.size());
        // Ends the scan after a last line that has no terminator.
        if (end == text.size()) break;
        pos = end + 1;
    }
    // A missing key and a key with nothing after it both give an empty string; callers cannot tell
    // them apart.
    return {};
}

// Fixes the last argument to true for the methods that use it. fnPutStyleColor calls
// HandleFbAccessError directly because it passes false.
void ReportError(const FbError& e, const char* where, const char* message)
{
    HandleFbAccessError(e, where, message, true);
}

}  // namespace

// ---- SYSREG -------------------------------------------------------------------

bool TDM::funcGetSysReg(const std::string& item, const std::string& typeWord, TVariant& value, int opCode,
                        const std::string& defaultText)
{
    // Reads one setting of one operator code and converts it according to typeWord. A missing row
    // is created with defaultText, so this read can also write. If the query fails, value is left
    // untouched; readInt and readText in fnGetSysDef count on that and preload it with the current
    // field value.
    TransactionScope scope(IBTransactionDEF);
    try {
        // QueryDef is a member shared with funcPutSysReg, so it is closed and its SQL emptied
        // before a new statement is built.
        QueryDef.Close();
        QueryDef.SQL.Clear();
        QueryDef.SQL.Add("SELECT STEXT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
        QueryDef.ParamByName("OPCODE").SetInteger(opCode);
        QueryDef.ParamByName("SCODE").SetString(item);
        QueryDef.ExecQuery();
        std::string text;
        const bool found = !QueryDef.Eof();
        // The text is copied out before Close, because the same query object is about to be reused
        // for the INSERT.
        if (found) text = QueryDef.FieldByName("STEXT").AsString();
        QueryDef.Close();
        if (!found) {
            QueryDef.SQL.Clear();
            QueryDef.SQL.Add("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
            QueryDef.ParamByName("OPCODE").SetInteger(opCode);
            QueryDef.ParamByName("SCODE").SetString(item);
            QueryDef.ParamByName("STYPE").SetString(typeWord);
            QueryDef.ParamByName("STEXT").SetString(defaultText);
            QueryDef.ExecQuery();
            // The default is used directly instead of being read back, and it goes through the
            // same conversion below as a stored text.
            text = defaultText;
        }
        // Done before the type is looked at, so a text item comes back as one blank instead of an
        // empty string. For the other types it makes no gap: as an integer, the blank is trimmed
        // by ParseRegInt, rejected and turned into 0.
        if (text.empty()) text.push_back(' ');   // one blank (GCC 12 warns wrongly on = " ")
        if (typeWord == "文字") {
            value = text;
        } else if (typeWord == "論理") {
            // The match is exact: "TRUE" is true, while "true", "1" or a blank are false.
            // funcPutSysReg writes just the two words TRUE and FALSE.
            value = (text == "TRUE");
        } else if (typeWord == "日付") {
            value = TVariant::DateTime(StrToDateZero(text));
        } else if (typeWord == "整数") {
            int n = 0;
            // Unreadable text gives 0, not the default: with defaultText "1" and a stored "abc"
            // the result is 0. The default applies to a missing row alone.
            value = ParseRegInt(text, n) ? n : 0;
        } else if (typeWord == "金額") {
            value = StrToCurrZero(text);
        } else {
            // An unknown type word does not fail the call. The caller receives this marker text
            // and true, so a misspelt type shows up in the value, not in the result.
            value = std::string("Data Type Error");
        }
        // Commit comes after the conversion, so an exception thrown while converting also rolls
        // back a row that was just inserted.
        scope.Commit();
        return true;
    } catch (const FbError& e) {
        // The shared query is closed before the rollback, so that it is not left open on a
        // transaction that is ending and the next user finds it idle.
        QueryDef.Close();
        scope.Rollback();
        ReportError(e, "TDM.funcGetSysReg", "システム共通変数の取得に失敗しました。");
    } catch (const std::exception& e) {
        QueryDef.Close();
        scope.Rollback();
        ShowErrorDetail("システム共通変数の取得に失敗しました。", e.what(), platform::MsgType::Error);
    }
    return false;
}

// Saves one setting by counting the rows for the key and then updating or inserting. The text
// forms written here are those funcGetSysReg converts back, so a change to one type branch needs
// the matching change there. On failure it reports the error, rolls back and returns false.
bool TDM::funcPutSysReg(const std::string& item, const std::string& typeWord, int opCode, const TVariant& value)
{
    TransactionScope scope(IBTransactionDEF);
    try {
        QueryDef.Close();
        QueryDef.SQL.Clear();
        QueryDef.SQL.Add("SELECT COUNT(OPCODE) AS RECCNT FROM SYSREG WHERE OPCODE=:OPCODE AND SCODE=:SCODE");
        QueryDef.ParamByName("OPCODE").SetInteger(opCode);
        QueryDef.ParamByName("SCODE").SetString(item);
        QueryDef.ExecQuery();
        // The count is taken before Close, since the SQL is replaced next and the choice of
        // statement depends on it.
        const int count = QueryDef.Eof() ? 0 : QueryDef.FieldByName("RECCNT").AsInteger();
        QueryDef.Close();
        QueryDef.SQL.Clear();
        if (count > 0) {
            // STYPE is not part of the update: an existing row keeps the type word it was created
            // with, even if the caller passes another.
            QueryDef.SQL.Add("UPDATE SYSREG SET STEXT=:STEXT WHERE OPCODE=:OPCODE AND SCODE=:SCODE ");
        } else {
            QueryDef.SQL.Add("INSERT INTO SYSREG(OPCODE,SCODE,STYPE,STEXT) VALUES(:OPCODE,:SCODE,:STYPE,:STEXT )");
            // Bound inside this branch because the UPDATE has no such parameter. The three
            // parameters below exist in both statements and are bound once for either.
            QueryDef.ParamByName("STYPE").SetString(typeWord);
        }
        QueryDef.ParamByName("OPCODE").SetInteger(opCode);
        QueryDef.ParamByName("SCODE").SetString(item);
        platform::fb::Param& stext = QueryDef.ParamByName("STEXT");
        if (typeWord == "論理") {
            stext.SetString(value.AsBoolean() ? "TRUE" : "FALSE");
        } else if (typeWord == "文字") {
            stext.SetString(value.AsString());
        } else if (typeWord == "日付") {
            stext.SetString(DateToRegText(4, value.AsDateTime()));
        } else if (typeWord == "整数") {
            stext.SetString(std::to_string(value.AsInteger()));
        } else if (typeWord == "金額") {
            stext.SetString(value.AsCurrency().ToString());
        } else {
            // With an unknown type word the row is still written, but with a NULL text.
            stext.SetNull();
        }
        QueryDef.ExecQuery();
        QueryDef.Close();
        scope.Commit();
        return true;
    } catch (const FbError& e) {
        QueryDef.Close();
        scope.Rollback();
        ReportError(e, "TDM.funcPutSysReg", "システム共通変数の保存に失敗しました。");
    } catch (const std::exception& e) {
        QueryDef.Close();
        scope.Rollback();
        ShowErrorDetail("システム共通変数の保存に失敗しました。", e.what(), platform::MsgType::Error);
    }
    return false;
}

// The same read as funcGetSysReg, tied to the current operator. SystemDef.OpCode must be set
// first, or rows are looked up and created under the wrong code.
bool TDM::funcGetOpSysReg(const std::string& item, const std::string& typeWord, TVariant& value,
                          const std::string& defaultText)
{
    return funcGetSysReg(item, typeWord, value, SystemDef.OpCode, defaultText);
}

// Write counterpart for the current operator. fnGetSysDef and fnPutSysDef ignore its result, so a
// failed item is reported by funcPutSysReg itself and the remaining items are still written.
bool TDM::funcPutOpSysReg(const std::string& item, const std::string& typeWord, const TVariant& value)
{
    return funcPutSysReg(item, typeWord, SystemDef.OpCode, value);
}

// ---- SYSTEMINI ------------------------------------------------------------------

bool TDM::GetSysIni(TSystemIniRec& rec)
{
    // The caller sets rec.REC, and the other fields are filled here. This test must come before
    // the TransactionScope below, which works on the same transaction and could change the answer.
    // It decides who handles an error: with a transaction already open the exception goes up to
    // its owner, otherwise it is rolled back and reported here.
    const bool callerTransaction = IBTransactionDEF.InTransaction();
    TransactionScope scope(IBTransactionDEF);
    try {
        // Cleared first, so that a record that is not found reads as zeros and empty text, not as
        // whatever the caller's structure held.
        rec.RESERVE1 = rec.RESERVE2 = rec.RESERVE3 = rec.RESERVE4 = rec.RESERVE5 = 0;
        rec.SSTR.clear();
        Query q(&IBDatabaseDEF, &IBTransactionDEF);
        q.SQL.Add("SELECT RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR FROM SYSTEMINI");
        q.SQL.Add("WHERE REC=:REC");
        q.ParamByName("REC").SetInteger(rec.REC);
        q.ExecQuery();
        int rows = 0;
        // Rows are collected in a copy that starts from the cleared record. rec is replaced only
        // when exactly one row was found; with none or several it stays cleared and the call still
        // returns true.
        TSystemIniRec found = rec;
        for (; !q.Eof(); q.Next()) {
            ++rows;
            found.RESERVE1 = q.FieldByName("RESERVE1").AsInteger();
            found.RESERVE2 = q.FieldByName("RESERVE2").AsInteger();
            found.RESERVE3 = q.FieldByName("RESERVE3").AsInteger();
            found.RESERVE4 = q.FieldByName("RESERVE4").AsInteger();
            found.RESERVE5 = q.FieldByName("RESERVE5").AsInteger();
            found.SSTR = q.FieldByName("SSTR").AsString();
        }
        q.Close();
        if (rows == 1) rec = found;
        scope.Commit();
        return true;
    } catch (const FbError& e) {
        // Rethrown without a message so that the owner of the transaction rolls back and reports
        // once. fnGetSysDef opens its transaction first and has handlers for this.
        if (callerTransaction) throw;
        scope.Rollback();
        ReportError(e, "TDM.GetSysIni", kGetSysDefFailed);
    } catch (const std::exception& e) {
        if (callerTransaction) throw;
        scope.Rollback();
        ShowErrorDetail(kGetSysDefFailed, e.what(), platform::MsgType::Error);
    }
    return false;
}

bool TDM::SetSysIni(const TSystemIniRec& rec)
{
    // Same rule as in GetSysIni: taken before the scope exists, so that an error inside a caller's
    // transaction is passed on to that caller.
    const bool callerTransaction = IBTransactionDEF.InTransaction();
    TransactionScope scope(IBTransactionDEF);
    try {
        Query q(&IBDatabaseDEF, &IBTransactionDEF);
        q.SQL.Add("SELECT COUNT(REC) AS RECCNT FROM SYSTEMINI");
        q.SQL.Add("WHERE REC=:REC");
        q.ParamByName("REC").SetInteger(rec.REC);
        q.ExecQuery();
        // A positive count leads to an UPDATE of the record, zero to an INSERT. Both statements
        // use the same seven parameters, which is why the binding below is written once.
        const int count = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
        q.Close();
        q.SQL.Clear();
        if (count > 0) {
            q.SQL.Add("UPDATE SYSTEMINI SET RESERVE1=:RESERVE1,RESERVE2=:RESERVE2,RESERVE3=:RESERVE3,RESERVE4=:RESERVE4,"
                      "RESERVE5=:RESERVE5,SSTR=:SSTR");
            q.SQL.Add("WHERE REC=:REC");
        } else {
            q.SQL.Add("INSERT INTO SYSTEMINI(REC,RESERVE1,RESERVE2,RESERVE3,RESERVE4,RESERVE5,SSTR)");
            q.SQL.Add("VALUES(:REC,:RESERVE1,:RESERVE2,:RESERVE3,:RESERVE4,:RESERVE5,:SSTR)");
        }
        q.ParamByName("REC").SetInteger(rec.REC);
        q.ParamByName("RESERVE1").SetInteger(rec.RESERVE1);
        q.ParamByName("RESERVE2").SetInteger(rec.RESERVE2);
        q.ParamByName("RESERVE3").SetInteger(rec.RESERVE3);
        q.ParamByName("RESERVE4").SetInteger(rec.RESERVE4);
        q.ParamByName("RESERVE5").SetInteger(rec.RESERVE5);
        q.ParamByName("SSTR").SetString(rec.SSTR);
        q.ExecQuery();
        scope.Commit();
        return true;
    } catch (const FbError& e) {
        if (callerTransaction) throw;
        scope.Rollback();
        ReportError(e, "TDM.SetSysIni", kPutSysDefFailed);
    } catch (const std::exception& e) {
        if (callerTransaction) throw;
        scope.Rollback();
        ShowErrorDetail(kPutSysDefFailed, e.what(), platform::MsgType::Error);
    }
    return false;
}

// ---- SYSDEF ------------------------------------------------------------------------

bool TDM::fnGetSysDef()
{
    // Loads all settings of the operator in SystemDef.OpCode; that code, GroupId and EditionKind
    // must be set before the call. The order matters: the SYSDEF row is found or created, its
    // packed flags are unpacked, SYSTEMINI is read, and then SYSREG, whose defaults partly come
    // from the values loaded earlier. On an error it rolls back, reports and returns false, and
    // SystemDef may then be partly loaded.
    const bool ed12 = Editions12();
    try {
        // A transaction that is already open is reused. The commit or rollback at the end applies
        // to it as well, so a caller's pending work is finished together with this load.
        if (!IBTransactionDEF.InTransaction()) IBTransactionDEF.StartTransaction();
        IBQSysDefGet.Close();
        IBQSysDefGet.SQL.Clear();
        IBQSysDefGet.SQL.Add("SELECT * FROM SYSDEF WHERE OPCODE=:OPCODE");
        IBQSysDefGet.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        IBQSysDefGet.ExecQuery();
        // First use of this operator code: a row with starting values is created, then read back
        // through the normal path so that both cases continue alike.
        if (IBQSysDefGet.Eof()) {
            IBQSysDefGet.Close();
            Query ins(&IBDatabaseDEF, &IBTransactionDEF);
            ins.SQL.Add("INSERT INTO SYSDEF(OPCODE,SankakuPlus,ColHeaderColor,ColHeaderGradColor1,ColHeaderGradColor2,");
            ins.SQL.Add("ClientColor,ClientColor1,ClientColor2,TotalColor,ActiveColor,NetColor1,NetColor2,PLineColor1,"
                        "PLineColor2,DICSWITCH,DicTekAuto,DicTorAuto)");
            ins.SQL.Add("VALUES(:OPCODE,1,:ColHeaderColor,:ColHeaderGradColor1,:ColHeaderGradColor2,");
            ins.SQL.Add(":ClientColor,:ClientColor1,:ClientColor2,:TotalColor,:ActiveColor,:NetColor1,:NetColor2,"
                        ":PLineColor1,:PLineColor2,:DICSWITCH,:DicTekAuto,:DicTorAuto)");
            // Most starting colours come from this shared set, while the NetColor and PLineColor
            // values are fixed constants in this method.
            const TSysDefColors& c = SysDefDefaultColors;
            ins.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
            ins.ParamByName("ColHeaderColor").SetInteger(c.ColHeaderColor);
            ins.ParamByName("ColHeaderGradColor1").SetInteger(c.ColHeaderGradColor1);
            ins.ParamByName("ColHeaderGradColor2").SetInteger(c.ColHeaderGradColor2);
            ins.ParamByName("ClientColor").SetInteger(c.ClientColor);
            ins.ParamByName("ClientColor1").SetInteger(c.ClientColor1);
            ins.ParamByName("ClientColor2").SetInteger(c.ClientColor2);
            ins.ParamByName("TotalColor").SetInteger(c.TotalColor);
            ins.ParamByName("ActiveColor").SetInteger(c.ActiveColor);
            ins.ParamByName("NetColor1").SetInteger(0xD7FFD7);
            ins.ParamByName("NetColor2").SetInteger(0xD7FFD7);
            ins.ParamByName("PLineColor1").SetInteger(0x7900);
            ins.ParamByName("PLineColor2").SetInteger(0x7900);
            ins.ParamByName("DICSWITCH").SetInteger(ed12 ? 2 : 0);
            ins.ParamByName("DicTekAuto").SetInteger(ed12 ? 2 : 1);
            ins.ParamByName("DicTorAuto").SetInteger(ed12 ? 0 : 1);
            ins.ExecQuery();
            ins.Close();
            // Runs the SELECT again. Its SQL and OPCODE parameter are still in place because the
            // insert used a separate query object, and the new row now supplies the columns,
            // including those the INSERT did not name.
            IBQSysDefGet.ExecQuery();

            // Values by position in kDicItems. They are stored at once, so for a new operator they
            // take the place of readDefault: index 2, 摘要＿自動開く区分, is saved as 1 here although its
            // readDefault is "0".
            static const int kFirstDic[8] = {1, 0, 1, 0, 1, 0, 1, 0};
            for (int i = 0; i < 8; ++i) funcPutOpSysReg(kDicItems[i].name, "整数", kFirstDic[i]);
            if (ed12) {
                // Rows for the edition-dependent items, created now so that the later reads find
                // them and do not fall back to their own defaults.
                const std::pair<const char*, int> more[] = {
                    {"次項目移動区分", 1}, {"科目コード桁数", 0}, {"補助コード桁数", 0}, {"部門コード桁数", 1},
                    {"仕訳日付フォーカス", 1}, {"元帳最終行残高出力区", 1}, {"試算表集計出力区分", 1},
                    {"元帳１行出力区分", 0}, {"元帳付箋マーク出力区", 0}, {"連想辞書抽出条件区分", 1},
                };
                for (const auto& [name, v] : more) funcPutOpSysReg(name, "整数", v);
                // Replaces the values just written from kFirstDic, so it has to run after that
                // loop. In these editions a new operator ends with 0,1,1,0 for the 摘要 items and
                // 1,0,0,0 for the 取引先 items.
                static const int kSecondDic[8] = {0, 1, 1, 0, 1, 0, 0, 0};
                for (int i = 0; i < 8; ++i) funcPutOpSysReg(kDicItems[i].name, "整数", kSecondDic[i]);
            }
        }

        // If there is still no row, each column falls back to 0 or empty text instead of keeping
        // the values of an operator loaded before.
        for (const IntColumn& col : kIntColumns)
            SystemDef.*col.field = IBQSysDefGet.Eof() ? 0 : IBQSysDefGet.FieldByName(col.name).AsInteger();
        for (const TextColumn& col : kTextColumns)
            SystemDef.*col.field = IBQSysDefGet.Eof() ? std::string() : IBQSysDefGet.FieldByName(col.name).AsString();
        // Zero counts as "not set" for the two gradient colours, so a stored 0 cannot be used as a
        // colour here. The replacement stays in SystemDef and is written to the row by the next
        // fnPutSysDef.
        if (SystemDef.ColHeaderGradColor1 == 0) SystemDef.ColHeaderGradColor1 = 0xFFFFFF;
        if (SystemDef.ColHeaderGradColor2 == 0) SystemDef.ColHeaderGradColor2 = 0xBBBBBB;
        IBQSysDefGet.Close();

        // Unpacks the two flag words; the bit positions must match those in fnPutSysDef. For
        // example, Reserve4 = 0x240 has bits 7 and 10 set, which gives LedgerLastBalance = 1 and
        // UseWareki = 1 and leaves the other flags at 0.
        const int r2 = SystemDef.Reserve2, r4 = SystemDef.Reserve4;
        SystemDef.Reserve2Flag1 = Bit(r2, 1);
        SystemDef.Reserve2Flag2 = Bit(r2, 2);
        SystemDef.KyoyuDataAuto = Bit(r4, 1);
        SystemDef.Reserve4Flag2 = Bit(r4, 2);
        SystemDef.Reserve4Flag3 = Bit(r4, 3);
        SystemDef.Reserve4Flag4 = Bit(r4, 4);
        // Two bits hold one three-way choice: bit 5 gives 1, bit 6 gives 2, neither gives 0. If
        // both are set, bit 5 wins.
        SystemDef.Reserve4Choice = Bit(r4, 5) ? 1 : (Bit(r4, 6) ? 2 : 0);
        // A provisional value: it serves as the SYSREG default further down, and a stored
        // 元帳最終行残高出力区 row overrides it.
        SystemDef.LedgerLastBalance = Bit(r4, 7);
        SystemDef.Reserve4Flag8 = Bit(r4, 8);
        SystemDef.Reserve4Flag9 = Bit(r4, 9);
        SystemDef.UseWareki = Bit(r4, 10);
        SystemDef.Reserve4Flag11 = Bit(r4, 11);

        // Emptied before the read so that the office data of an earlier load does not remain if
        // GetSysIni returns false.
        SystemDef.OfficeName.clear();
        SystemDef.OfficeAddress.clear();
        SystemDef.OfficeTel.clear();
        SystemDef.OfficeValue1 = SystemDef.OfficeValue2 = SystemDef.OfficeValue3 = 0;
        TSystemIniRec office;
        office.REC = 10;
        if (GetSysIni(office)) {
            // Record 10 keeps its texts as KEY=value lines inside one SSTR column, so their order
            // does not matter and a missing line leaves the field empty.
            SystemDef.OfficeName = LineValue(office.SSTR, "NAME=");
            SystemDef.OfficeAddress = LineValue(office.SSTR, "JYUSHO=");
            SystemDef.OfficeTel = LineValue(office.SSTR, "TEL=");
            SystemDef.OfficeValue1 = office.RESERVE1;
            SystemDef.OfficeValue2 = office.RESERVE2;
            SystemDef.OfficeValue3 = office.RESERVE3;
        }
        TSystemIniRec sisetu;
        sisetu.REC = 20;
        SystemDef.SisetuNoLimit = GetSysIni(sisetu) ? sisetu.RESERVE1 : 0;
        // Edition 2 overrides whatever record 20 contains, which is why this stands after the
        // read.
        if (EditionKind == 2) SystemDef.SisetuNoLimit = 1;

        // The SYSREG items, in this order (some defaults are the field's current value).
        const int op = SystemDef.OpCode;
        // Returns the stored number, the default if the row had to be created, or current if the
        // query failed. The operator code is a parameter because データ破損チェック区 is kept under a group
        // code instead of the operator's.
        auto readInt = [&](const char* item, const std::string& def, int current, int opCode) {
            TVariant v = current;
            funcGetSysReg(item, "整数", v, opCode, def);
            return static_cast<int>(v.AsInteger());
        };
        // Text version of readInt, bound to the operator's own code. A title stored as empty text
        // comes back as one blank, because funcGetSysReg substitutes it.
        auto readText = [&](const char* item, const std::string& def, const std::string& current) {
            TVariant v = current;
            funcGetSysReg(item, "文字", v, op, def);
            return v.AsString();
        };
        // In the other editions these items get a fixed value without any SYSREG access, so no row
        // is created and an existing one is ignored. The fixed value is 0 except for
        // SiwakeDateFocus, which is 2.
        SystemDef.NextItemMove = ed12 ? readInt("次項目移動区分", "1", SystemDef.NextItemMove, op) : 0;
        SystemDef.KamokuDigits = static_cast<Byte>(ed12 ? readInt("科目コード桁数", "0", SystemDef.KamokuDigits, op) : 0);
        SystemDef.HojoDigits = static_cast<Byte>(ed12 ? readInt("補助コード桁数", "0", SystemDef.HojoDigits, op) : 0);
        SystemDef.BumonDigits = static_cast<Byte>(ed12 ? readInt("部門コード桁数", "1", SystemDef.BumonDigits, op) : 0);
        SystemDef.SiwakeDateFocus =
            static_cast<Byte>(ed12 ? readInt("仕訳日付フォーカス", "1", SystemDef.SiwakeDateFocus, op) : 2);
        SystemDef.LedgerOneLine = ed12 ? readInt("元帳１行出力区分", "0", SystemDef.LedgerOneLine, op) : 0;
        if (ed12) SystemDef.LedgerTagMark = readInt("元帳付箋マーク出力区", "0", SystemDef.LedgerTagMark, op);
        // Runs in all editions. After the read above, the row normally exists and this returns the
        // same value; in the other editions the default is the value the field already has.
        SystemDef.LedgerTagMark =
            readInt("元帳付箋マーク出力区", std::to_string(SystemDef.LedgerTagMark), SystemDef.LedgerTagMark, op);
        SystemDef.AssocFilter = ed12 ? readInt("連想辞書抽出条件区分", "1", SystemDef.AssocFilter, op) : 0;
        // Sets the default for the read below. In the other editions the default is bit 7 of
        // Reserve4: if that bit is set and no row exists, "1" is stored in SYSREG, and from then
        // on the row decides.
        if (ed12) SystemDef.LedgerLastBalance = 1;
        SystemDef.LedgerLastBalance = readInt("元帳最終行残高出力区", std::to_string(SystemDef.LedgerLastBalance),
                                              SystemDef.LedgerLastBalance, op);
        SystemDef.TrialTotalOutput = ed12 ? 1 : 0;
        // The line above supplies the edition's default, which is stored if the row is missing; an
        // existing row takes precedence.
        SystemDef.TrialTotalOutput = readInt("試算表集計出力区分", std::to_string(SystemDef.TrialTotalOutput),
                                             SystemDef.TrialTotalOutput, op);
        SystemDef.LedgerTitleOutput = readInt("元帳タイトル出力区分", ed12 ? "1" : "0", SystemDef.LedgerTitleOutput, op);
        SystemDef.TrialBsPageBreak = readInt("試算表ＢＳ改ページ区", ed12 ? "0" : "1", SystemDef.TrialBsPageBreak, op);
        SystemDef.TrialTitleOutput = readInt("試算表タイトル出力区", ed12 ? "1" : "0", SystemDef.TrialTitleOutput, op);
        SystemDef.TrialPeriodOutput = readInt("試算表期間出力区分", ed12 ? "1" : "0", SystemDef.TrialPeriodOutput, op);
        for (const TitleItem& t : kTitles) t.field() = readText(t.name, t.def, t.field());
        // Kept once per group, under GroupId * 10000 + 9999: for group 3 the code is 39999, so all
        // operators of the group read the same row. fnPutSysDef does not write this item.
        SystemDef.AutoDataVerify =
            readInt("データ破損チェック区", "1", SystemDef.AutoDataVerify, SystemDef.GroupId * 10000 + 9999);
        SystemDef.ServerDataPlace = readInt("サーバのデータの場所", "0", SystemDef.ServerDataPlace, op);
        SystemDef.TekiyoEditMode = readInt("摘要項目の編集モード", "0", SystemDef.TekiyoEditMode, op);
        SystemDef.TekiyoInput = readInt("摘要項目の入力区分", "0", SystemDef.TekiyoInput, op);
        SystemDef.TorihikiInput = readInt("取引先項目の入力区分", "0", SystemDef.TorihikiInput, op);
        SystemDef.BackRuling = readInt("裏面の罫線印刷区分", "0", SystemDef.BackRuling, op);
        SystemDef.TaxCodePrint = readInt("消費税コード印刷区分", "1", SystemDef.TaxCodePrint, op);
        // Stands after the read, so the row is still created with its default, but its value has
        // no effect in these editions.
        if (!ed12) SystemDef.TaxCodePrint = 1;
        SystemDef.NoteOffset = readInt("決算書手形相殺区分", "0", SystemDef.NoteOffset, op);
        SystemDef.SellExpense = readInt("決算書販売費組入区分", "0", SystemDef.SellExpense, op);
        SystemDef.TrialRowAdjust = readInt("試算表行数調整区分", "0", SystemDef.TrialRowAdjust, op);
        SystemDef.AssocCodeInput = readInt("連想辞書コード入力区", "0", SystemDef.AssocCodeInput, op);
        SystemDef.AssocOrder = readInt("連想辞書リスト並び順", "0", SystemDef.AssocOrder, op);
        for (const DicItem& d : kDicItems) SystemDef.*d.field = readInt(d.name, d.readDefault, SystemDef.*d.field, op);

        // Uses IBSQLDEF and deals with its own errors: a failed query leaves version 0.0.0 and the
        // load goes on.
        fnGetSysDataBaseVer();

        // The font list is optional. BaseFont changes only if the stored font name is found in it;
        // otherwise it keeps its present setting, so an operator whose font is not installed still
        // gets a usable one.
        if (ScreenFonts) {
            const std::vector<std::string> fonts = ScreenFonts();
            // The search starts at index 1, so the first entry of the list is not considered.
            for (std::size_t i = 1; i < fonts.size(); ++i) {
                if (fonts[i] != SystemDef.FontName) continue;
                TFontSpec& f = SystemDef.BaseFont;
                f.Name = SystemDef.FontName;
                f.Size = SystemDef.FontSize;
                // A style outside 0 to 3 is ignored and the style already in BaseFont stays, while
                // the name, size and character set are still taken over.
                if (SystemDef.FontStyle >= 0 && SystemDef.FontStyle <= 3) f.Style = SystemDef.FontStyle;
                f.CharSet = SystemDef.FontCharSet & 0xFF;
                break;
            }
        }

        // Tested first because the calls above work on the same transaction, and a commit without
        // an open one must not be attempted.
        if (IBTransactionDEF.InTransaction()) IBTransactionDEF.Commit();
        return true;
    } catch (const FbError& e) {
        IBQSysDefGet.Close();
        if (IBTransactionDEF.InTransaction()) IBTransactionDEF.Rollback();
        ReportError(e, "TDM.fnGetSysDef", kGetSysDefFailed);
    } catch (const std::exception& e) {
        IBQSysDefGet.Close();
        if (IBTransactionDEF.InTransaction()) IBTransactionDEF.Rollback();
        ShowErrorDetail(kGetSysDefFailed, e.what(), platform::MsgType::Error);
    }
    return false;
}

// Saves SystemDef in two stages: the flags are packed and the SYSDEF row is updated and committed,
// then the SYSREG items are written one by one. The result reflects the first stage; a SYSREG item
// that fails shows its own message and does not change it. The update creates no row, so
// fnGetSysDef must have run for this operator before.
bool TDM::fnPutSysDef()
{
    // Clears just the two bits handled here and keeps the rest of the stored word. Without the
    // mask a flag that was switched off would stay set, because SetBit does not clear.
    int r2 = SystemDef.Reserve2 & ~0x3;
    r2 = SetBit(r2, 1, SystemDef.Reserve2Flag1 == 1);
    r2 = SetBit(r2, 2, SystemDef.Reserve2Flag2 == 1);
    SystemDef.Reserve2 = r2;
    // The mask covers bits 1 to 11, and higher bits survive. With Reserve4 = 0x1040 and only
    // UseWareki on, the mask leaves 0x1000 and bit 10 makes it 0x1200; the old bit 7 is gone. A
    // flag is saved as on only if it equals 1; any other value saves as off.
    int r4 = SystemDef.Reserve4 & ~0x7FF;
    r4 = SetBit(r4, 1, SystemDef.KyoyuDataAuto == 1);
    r4 = SetBit(r4, 2, SystemDef.Reserve4Flag2 == 1);
    r4 = SetBit(r4, 3, SystemDef.Reserve4Flag3 == 1);
    r4 = SetBit(r4, 4, SystemDef.Reserve4Flag4 == 1);
    // Reverse of the three-way decoding in fnGetSysDef: at most one of the two bits is set, and a
    // choice other than 1 or 2 is stored as neither.
    r4 = SetBit(r4, 5, SystemDef.Reserve4Choice == 1);
    r4 = SetBit(r4, 6, SystemDef.Reserve4Choice == 2);
    r4 = SetBit(r4, 7, SystemDef.LedgerLastBalance == 1);
    r4 = SetBit(r4, 8, SystemDef.Reserve4Flag8 == 1);
    r4 = SetBit(r4, 9, SystemDef.Reserve4Flag9 == 1);
    r4 = SetBit(r4, 10, SystemDef.UseWareki == 1);
    r4 = SetBit(r4, 11, SystemDef.Reserve4Flag11 == 1);
    // Must be assigned before the update below, which takes Reserve4 from SystemDef through
    // kIntColumns like any other column.
    SystemDef.Reserve4 = r4;

    try {
        if (!IBTransactionDEF.InTransaction()) IBTransactionDEF.StartTransaction();
        IBQSysDefPut.Close();
        IBQSysDefPut.SQL.Clear();
        IBQSysDefPut.SQL.Add("UPDATE SYSDEF SET");
        // One assignment line per column; Shouhyou is left out (nothing reads it).
        for (const TextColumn& col : kTextColumns) {
            // SSTR is held back to be the last assignment. The generated lines all end in a comma,
            // so one line without it has to close the list before WHERE.
            if (std::string_view(col.name) == "SSTR") continue;
            IBQSysDefPut.SQL.Add(std::string(col.name) + "=:" + col.name + ",");
        }
        for (const IntColumn& col : kIntColumns) IBQSysDefPut.SQL.Add(std::string(col.name) + "=:" + col.name + ",");
        IBQSysDefPut.SQL.Add("SSTR=:SSTR");
        IBQSysDefPut.SQL.Add("WHERE OPCODE=:OPCODE");
        // Unlike the loop that builds the SQL, this one includes SSTR, since its parameter is in
        // the statement too.
        for (const TextColumn& col : kTextColumns) IBQSysDefPut.ParamByName(col.name).SetString(SystemDef.*col.field);
        for (const IntColumn& col : kIntColumns) IBQSysDefPut.ParamByName(col.name).SetInteger(SystemDef.*col.field);
        IBQSysDefPut.ParamByName("OPCODE").SetInteger(SystemDef.OpCode);
        IBQSysDefPut.ExecQuery();
        IBQSysDefPut.Close();
        // Ends the first stage. The column values are kept from here on, whatever happens to the
        // SYSREG writes below.
        IBTransactionDEF.Commit();
    } catch (const FbError& e) {
        IBQSysDefPut.Close();
        if (IBTransactionDEF.InTransaction()) IBTransactionDEF.Rollback();
        ReportError(e, "TDM.fnPutSysDef", kPutSysDefFailed);
        return false;
    } catch (const std::exception& e) {
        IBQSysDefPut.Close();
        if (IBTransactionDEF.InTransaction()) IBTransactionDEF.Rollback();
        ShowErrorDetail(kPutSysDefFailed, e.what(), platform::MsgType::Error);
        return false;
    }

    // Drops the result on purpose of the loop below: each item stands alone, and funcPutSysReg has
    // already reported a failure.
    auto putInt = [&](const char* item, int v) { funcPutOpSysReg(item, "整数", v); };
    // fnGetSysDef reads these items from SYSREG only in the same editions. In the others the
    // fields hold fixed values, and saving them would overwrite the stored settings.
    if (Editions12()) {
        putInt("次項目移動区分", SystemDef.NextItemMove);
        putInt("科目コード桁数", SystemDef.KamokuDigits);
        putInt("補助コード桁数", SystemDef.HojoDigits);
        putInt("部門コード桁数", SystemDef.BumonDigits);
        putInt("仕訳日付フォーカス", SystemDef.SiwakeDateFocus);
        putInt("元帳１行出力区分", SystemDef.LedgerOneLine);
        putInt("元帳付箋マーク出力区", SystemDef.LedgerTagMark);
        putInt("連想辞書抽出条件区分", SystemDef.AssocFilter);
    }
    putInt("試算表集計出力区分", SystemDef.TrialTotalOutput);
    putInt("元帳タイトル出力区分", SystemDef.LedgerTitleOutput);
    putInt("試算表ＢＳ改ページ区", SystemDef.TrialBsPageBreak);
    putInt("試算表タイトル出力区", SystemDef.TrialTitleOutput);
    // Titles are stored as text through the same table that loads them, so a new entry in kTitles
    // is saved without a change here.
    for (const TitleItem& t : kTitles) funcPutOpSysReg(t.name, "文字", TVariant(t.field()));
    // The value is now held twice, in bit 7 of Reserve4 and in this row. When loading, the row
    // takes precedence, so it must be written along with the bit.
    putInt("元帳最終行残高出力区", SystemDef.LedgerLastBalance);
    putInt("サーバのデータの場所", SystemDef.ServerDataPlace);
    putInt("摘要項目の編集モード", SystemDef.TekiyoEditMode);
    putInt("摘要項目の入力区分", SystemDef.TekiyoInput);
    putInt("取引先項目の入力区分", SystemDef.TorihikiInput);
    putInt("裏面の罫線印刷区分", SystemDef.BackRuling);
    putInt("消費税コード印刷区分", SystemDef.TaxCodePrint);
    putInt("決算書手形相殺区分", SystemDef.NoteOffset);
    putInt("決算書販売費組入区分", SystemDef.SellExpense);
    putInt("連想辞書コード入力区", SystemDef.AssocCodeInput);
    putInt("連想辞書リスト並び順", SystemDef.AssocOrder);
    // Outside the edition test because fnGetSysDef loads this item in all editions.
    putInt("元帳付箋マーク出力区", SystemDef.LedgerTagMark);
    putInt("試算表期間出力区分", SystemDef.TrialPeriodOutput);
    for (const DicItem& d : kDicItems) putInt(d.name, SystemDef.*d.field);
    return true;
}

// ---- VERSION, GENGO, LOGONUSERLIST, STYLECOLOR ---------------------------------

void TDM::fnGetSysDataBaseVer()
{
    // Takes the highest version by sorting on all three parts in descending order and reading the
    // first row. An empty table or an error gives 0.0.0 without a message, so callers must treat
    // that as "unknown".
    TransactionScope scope(IBTransactionDEF);
    SystemDef.SysDbVerMajor = SystemDef.SysDbVerMinor1 = SystemDef.SysDbVerMinor2 = 0;
    try {
        IBSQLDEF.Close();
        IBSQLDEF.SQL.Clear();
        IBSQLDEF.SQL.Add("SELECT MAJOR,MINOR1,MINOR2 FROM VERSION");
        IBSQLDEF.SQL.Add("ORDER BY MAJOR DESC,MINOR1 DESC,MINOR2 DESC");
        IBSQLDEF.ExecQuery();
        if (!IBSQLDEF.Eof()) {
            SystemDef.SysDbVerMajor = IBSQLDEF.FieldByName("MAJOR").AsInteger();
            SystemDef.SysDbVerMinor1 = IBSQLDEF.FieldByName("MINOR1").AsInteger();
            SystemDef.SysDbVerMinor2 = IBSQLDEF.FieldByName("MINOR2").AsInteger();
        }
        IBSQLDEF.Close();
    } catch (const std::exception&) {
        IBSQLDEF.Close();
        // Reset again because an error may come after the first fields were already assigned,
        // which would leave a mixed version number.
        SystemDef.SysDbVerMajor = SystemDef.SysDbVerMinor1 = SystemDef.SysDbVerMinor2 = 0;
    }
    // Run after success and failure alike, and kept in its own try so that a failing commit does
    // not escape to fnGetSysDef and abort the whole load.
    try {
        scope.Commit();
    } catch (const std::exception&) {
    }
}

// Builds the era table from GENGO, largest YEAROFFSET first, and installs it with SetGengoTable.
// Errors are swallowed without a message, because LoadDefaultGengo supplies a table when no row
// could be read; the program therefore has eras even without a readable GENGO.
void TDM::fnGetGengo()
{
    TGengoArray table;
    try {
        TransactionScope scope(IBTransactionDEF);
        try {
            Query q(&IBDatabaseDEF, &IBTransactionDEF);
            q.SQL.Add("SELECT COUNT(*) AS RECCNT FROM GENGO");
            q.ExecQuery();
            const int count = q.Eof() ? 0 : q.FieldByName("RECCNT").AsInteger();
            q.Close();
            // The count serves only to reserve space. The test keeps a negative number from
            // turning into a huge size in the cast.
            table.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
            q.SQL.Clear();
            q.SQL.Add("SELECT GNAME,GSIGN,STARTDATE,YEAROFFSET FROM GENGO");
            q.SQL.Add("ORDER BY YEAROFFSET DESC");
            q.ExecQuery();
            for (; !q.Eof(); q.Next()) {
                TGengoRec r;
                r.Name = q.FieldByName("GNAME").AsString();
                r.ShortName = q.FieldByName("GSIGN").AsString();
                r.StartDate = q.FieldByName("STARTDATE").AsDateTime();
                r.StartYear = q.FieldByName("YEAROFFSET").AsInteger();
                table.push_back(std::move(r));
            }
            q.Close();
        } catch (const std::exception&) {
        }
        scope.Commit();
    } catch (const std::exception&) {
    }
    // Covers both an empty GENGO and a failure before the first row was read.
    if (table.empty())
        LoadDefaultGengo();
    else
        SetGengoTable(std::move(table));
}

// Removes the logon record of this running instance. The code must be the one the record is held
// under, which depends on RunMode: modes 1, 2 and 3 use codes derived from the group, other modes
// the operator's own code.
bool TDM::DeleteLogonInfo()
{
    int code = SystemDef.OpCode;
    // For group 3 this gives 30001, and mode 3 below gives 30002.
    if (RunMode == 1 || RunMode == 2) code = SystemDef.GroupId * 10000 + 1;
    if (RunMode == 3) code = SystemDef.GroupId * 10000 + 2;
    TransactionScope scope(IBTransactionDEF);
    try {
        // Only this instance's row: another instance may hold the same operator.
        Query q(&IBDatabaseDEF, &IBTransactionDEF);
        // The query object is handed over empty; the helper supplies the statement, and the
        // transaction stays under the control of this method.
        logonrows::DeleteOwnLogon(q, code);
        scope.Commit();
        return true;
    } catch (const FbError& e) {
        scope.Rollback();
        ReportError(e, "TDM.DeleteLogonInfo", "ログイン情報の削除に失敗しました。");
    } catch (const std::exception& e) {
        scope.Rollback();
        ShowErrorDetail("ログイン情報の削除に失敗しました。", e.what(), platform::MsgType::Error);
    }
    return false;
}

// Returns true with empty text when the style has no row, and false only after an error. No
// message is shown, so the caller has to check the result to tell the two apart.
bool TDM::fnGetStyleColor(int opCode, const std::string& styleName, std::string& text)
{
    text.clear();
    TransactionScope scope(IBTransactionDEF);
    try {
        IBSQLDEF.Close();
        IBSQLDEF.SQL.Clear();
        IBSQLDEF.SQL.Add("SELECT SSTR FROM STYLECOLOR");
        IBSQLDEF.SQL.Add("WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        IBSQLDEF.ParamByName("OPCODE").SetInteger(opCode);
        IBSQLDEF.ParamByName("STYLENAME").SetString(styleName);
        IBSQLDEF.ExecQuery();
        // If several rows match, the text of the last one read is returned.
        for (; !IBSQLDEF.Eof(); IBSQLDEF.Next()) text = IBSQLDEF.FieldByName("SSTR").AsString();
        IBSQLDEF.Close();
        scope.Commit();
        return true;
    } catch (const std::exception&) {
        IBSQLDEF.Close();
        scope.Rollback();
    }
    return false;
}

// Shortcut for saving text alone. The colour fields go out with the initial values of
// TStyleColorRow, so using it on an existing style also replaces the colours stored there.
bool TDM::fnPutStyleColor(int opCode, const std::string& styleName, const std::string& text)
{
    TStyleColorRow row;
    row.Text = text;
    return fnPutStyleColor(opCode, styleName, row);
}

// Updates or inserts one style row, depending on whether the key exists. A null errorText makes a
// failure silent, leaving false as the only sign; where names the calling place in the report and
// falls back to this method's name when null.
bool TDM::fnPutStyleColor(int opCode, const std::string& styleName, const TStyleColorRow& row, const char* errorText,
                          const char* where)
{
    TransactionScope scope(IBTransactionDEF);
    try {
        IBSQLDEF.Close();
        IBSQLDEF.SQL.Clear();
        IBSQLDEF.SQL.Add("SELECT COUNT(OPCODE) AS RECCNT FROM STYLECOLOR");
        IBSQLDEF.SQL.Add("WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        IBSQLDEF.ParamByName("OPCODE").SetInteger(opCode);
        IBSQLDEF.ParamByName("STYLENAME").SetString(styleName);
        IBSQLDEF.ExecQuery();
        const int count = IBSQLDEF.Eof() ? 0 : IBSQLDEF.FieldByName("RECCNT").AsInteger();
        IBSQLDEF.Close();
        IBSQLDEF.SQL.Clear();
        if (count > 0) {
            // The key columns are assigned as well, to the values they are searched by. That
            // changes nothing in the row, but gives the UPDATE the same ten parameters as the
            // INSERT, so the binding below fits both.
            IBSQLDEF.SQL.Add("UPDATE STYLECOLOR SET OPCODE=:OPCODE,STYLENAME=:STYLENAME,LINECOLOR1=:LINECOLOR1,"
                             "LINECOLOR2=:LINECOLOR2,LINECOLOR3=:LINECOLOR3,LINECOLOR4=:LINECOLOR4,LINECOLOR5=:LINECOLOR5,"
                             "NETCOLOR1=:NETCOLOR1,NETCOLOR2=:NETCOLOR2,SSTR=:SSTR");
            IBSQLDEF.SQL.Add("WHERE OPCODE=:OPCODE AND STYLENAME=:STYLENAME");
        } else {
            IBSQLDEF.SQL.Add("INSERT INTO STYLECOLOR(OPCODE,STYLENAME,LINECOLOR1,LINECOLOR2,LINECOLOR3,LINECOLOR4,"
                             "LINECOLOR5,NETCOLOR1,NETCOLOR2,SSTR)");
            IBSQLDEF.SQL.Add("VALUES(:OPCODE,:STYLENAME,:LINECOLOR1,:LINECOLOR2,:LINECOLOR3,:LINECOLOR4,:LINECOLOR5,"
                             ":NETCOLOR1,:NETCOLOR2,:SSTR)");
        }
        IBSQLDEF.ParamByName("OPCODE").SetInteger(opCode);
        IBSQLDEF.ParamByName("STYLENAME").SetString(styleName);
        IBSQLDEF.ParamByName("LINECOLOR1").SetInteger(row.LineColor1);
        IBSQLDEF.ParamByName("LINECOLOR2").SetInteger(row.LineColor2);
        IBSQLDEF.ParamByName("LINECOLOR3").SetInteger(row.LineColor3);
        IBSQLDEF.ParamByName("LINECOLOR4").SetInteger(row.LineColor4);
        IBSQLDEF.ParamByName("LINECOLOR5").SetInteger(row.LineColor5);
        IBSQLDEF.ParamByName("NETCOLOR1").SetInteger(row.NetColor1);
        IBSQLDEF.ParamByName("NETCOLOR2").SetInteger(row.NetColor2);
        IBSQLDEF.ParamByName("SSTR").SetString(row.Text);
        IBSQLDEF.ExecQuery();
        IBSQLDEF.Close();
        scope.Commit();
        return true;
    } catch (const FbError& e) {
        IBSQLDEF.Close();
        scope.Rollback();
        // Checked after the rollback, so the transaction is already finished while a message is on
        // screen.
        if (errorText) HandleFbAccessError(e, where ? where : "TDM.fnPutStyleColor", errorText, false);
    } catch (const std::exception& e) {
        IBSQLDEF.Close();
        scope.Rollback();
        if (errorText) ShowErrorDetail(errorText, e.what(), platform::MsgType::Error);
    }
    return false;
}
