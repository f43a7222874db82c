/*
 * Reads two operator lists from the control database and keeps each as records plus display lines,
 * filled in step so that one index serves both. Each Execute clears its list, joins a transaction
 * that is already running or starts one, and commits just what it started itself. The two differ
 * on failure: TUserList swallows the error and keeps what it has, while TLoginUserListOnDef passes
 * it on after its cleanup. GroupId, TopItemText and the transaction of a TUserList must be set
 * before its Execute.
 */
#include "db/user_list.h"

#include "db/data_module.h"
#include "db/fb_error_handler.h"

#include <stdexcept>

using platform::fb::FbError;
using platform::fb::Transaction;

namespace {

const char* const kUserListFailed = "ユーザーリストの取得に失敗しました。";
const char* const kLoginListFailed = "ログインユーザーリストの取得に失敗しました。";

std::string Line(int code, const std::string& name) { return std::to_string(code) + ":" + name; }

// Ends a transaction after an error that has already been reported. If the commit fails it is
// rolled back, and a failure of that is dropped too, so that no second error replaces the first.
void CommitQuietly(Transaction& t)
{
    try {
        if (t.InTransaction()) t.Commit();
    } catch (const std::exception&) {
        try {
            t.Rollback();
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

// ---- TUserList ------------------------------------------------------------------

TUserList::TUserList()
    : ownTransaction_(DM ? &DM->IBDatabaseDEF : nullptr, {"read_committed", "rec_version", "nowait"}),
      defSql_(DM ? &DM->IBDatabaseDEF : nullptr, &ownTransaction_),
      datSql_(DM ? &DM->IBDatabaseDAT : nullptr, &ownTransaction_)
{
}

// The statements are closed before the transaction they may run in is rolled back. Errors stay
// inside, because an exception leaving a destructor would end the program. A transaction handed in
// through SetTransaction is left to its owner.
TUserList::~TUserList()
{
    try {
        defSql_.Close();
        datSql_.Close();
        if (ownTransaction_.InTransaction()) ownTransaction_.Rollback();
    } catch (const std::exception&) {
    }
}

void TUserList::SetTransaction(Transaction* transaction, int which)
{
    // The transaction argument is not used for -1, so a null pointer will do there.
    if (which == -1) {
        defSql_.SetTransaction(&ownTransaction_);
        datSql_.SetTransaction(&ownTransaction_);
    } else if (which == 0) {
        defSql_.SetTransaction(transaction);
    } else {
        datSql_.SetTransaction(transaction);
    }
}

void TUserList::Clear()
{
    entries_.clear();
    lines_.clear();
    count_ = 0;
}

void TUserList::Execute()
{
    Clear();
    // Added before the database is touched, so the entry is there even when the query fails. Its
    // line is the bare text without "0:", and its code 0 cannot meet an operator's, since those
    // read below start at 10.
    if (!TopItemText.empty()) {
        TUserListRec top;
        top.GroupId = GroupId;
        top.OpCode = 0;
        top.OpName = TopItemText;
        top.JobLevel = 9;
        entries_.push_back(top);
        lines_.push_back(TopItemText);
    }
    // Taken from the statement and not from ownTransaction_, so that a transaction set through
    // SetTransaction is the one checked, started and committed.
    Transaction* tr = defSql_.GetTransaction();
    bool started = false;
    try {
        // Lands in the last handler with started still false, so the list ends without a message
        // and without operators.
        if (!tr) throw std::runtime_error("no transaction");
        if (!tr->InTransaction()) {
            tr->StartTransaction();
            started = true;
        }
        defSql_.Close();
        defSql_.SQL.Clear();
        // Same join and conditions as the list query below, so the count matches its rows. A group
        // without operators skips the second query.
        defSql_.SQL.Add("SELECT COUNT(O.GROUPID) AS RECCNT FROM OPERATOR O");
        defSql_.SQL.Add("INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)");
        defSql_.SQL.Add("WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)");
        defSql_.ParamByName("GROUPID").SetInteger(GroupId);
        defSql_.ExecQuery();
        const int count = defSql_.Eof() ? 0 : defSql_.FieldByName("RECCNT").AsInteger();
        defSql_.Close();
        if (count > 0) {
            entries_.reserve(entries_.size() + static_cast<std::size_t>(count));
            // The password columns are not read: the list never holds a password.
            bool executed = false;
            // The first attempt reads MYNUMBER_ADM and SHONIN. If the database refuses it, up to
            // three more attempts select 0 under the same names, so the reading loop finds its
            // fields either way and both flags come out as 0.
            for (int attempt = 0; attempt < 4 && !executed; ++attempt) {
                defSql_.SQL.Clear();
                if (attempt == 0)
                    defSql_.SQL.Add("SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.JIMUSHO,O.OKINIIRI,O.KANSA,"
                                    "O.MYNUMBER_ADM,O.SHONIN");
                else
                    defSql_.SQL.Add("SELECT O.GROUPID,O.OPCODE,O.OPNAME,O.JOBLEVEL,L.NAME,O.JIMUSHO,O.OKINIIRI,O.KANSA,"
                                    "0 AS MYNUMBER_ADM,0 AS SHONIN");
                defSql_.SQL.Add("FROM OPERATOR O");
                defSql_.SQL.Add("INNER JOIN LEVELNAME L ON (O.JOBLEVEL=L.LEVELNO)");
                defSql_.SQL.Add("WHERE (O.GROUPID=:GROUPID) AND (O.OPCODE>=10)");
                defSql_.SQL.Add("ORDER BY O.OPCODE");
                defSql_.ParamByName("GROUPID").SetInteger(GroupId);
                try {
                    defSql_.ExecQuery();
                    executed = true;
                } catch (const FbError&) {
                    defSql_.Close();
                }
            }
            if (!executed) throw std::runtime_error("OPERATORテーブル参照クエリーの作成エラー");
            for (; !defSql_.Eof(); defSql_.Next()) {
                TUserListRec r;
                r.GroupId = defSql_.FieldByName("GROUPID").AsInteger();
                r.OpCode = defSql_.FieldByName("OPCODE").AsInteger();
                r.OpName = defSql_.FieldByName("OPNAME").AsString();
                r.JobLevel = defSql_.FieldByName("JOBLEVEL").AsInteger();
                r.LevelName = defSql_.FieldByName("NAME").AsString();
                r.Jimusho = defSql_.FieldByName("JIMUSHO").AsInteger() != 0 ? 1 : 0;
                r.Okiniiri = defSql_.FieldByName("OKINIIRI").AsInteger() != 0 ? 1 : 0;
                r.Kansa = 0;
                r.MyNumberAdm = defSql_.FieldByName("MYNUMBER_ADM").AsInteger() != 0 ? 1 : 0;
                r.Shonin = defSql_.FieldByName("SHONIN").AsInteger() != 0 ? 1 : 0;
                // The line must be made before the record is moved into entries_, which may leave
                // r.OpName empty.
                lines_.push_back(Line(r.OpCode, r.OpName));
                entries_.push_back(std::move(r));
            }
            defSql_.Close();
        }
        if (started) tr->Commit();
    } catch (const FbError& e) {
        defSql_.Close();
        // In a transaction of the caller the error is neither reported nor passed on, and the
        // transaction stays open for the caller to end.
        if (started) {
            HandleFbAccessError(e, "TUserList.Execute", kUserListFailed, true);
            CommitQuietly(*tr);
        }
    } catch (const std::exception& e) {
        defSql_.Close();
        if (started) {
            ShowErrorDetail(kUserListFailed, e.what(), platform::MsgType::Error);
            CommitQuietly(*tr);
        }
    }
    // Reached on success and after a handled error alike, so rows read before a failure are
    // counted, as is the top entry.
    count_ = static_cast<int>(lines_.size());
}

std::string TUserList::GetText() const
{
    std::string text;
    for (const std::string& l : lines_) text += l + "\r\n";
    return text;
}

int TUserList::GetOpCode(int index) const
{
    // A result of 0 is ambiguous: it means an index outside the list or the top entry, whose code
    // is 0 as well.
    if (index < 0 || index >= count_ || index >= static_cast<int>(entries_.size())) return 0;
    return entries_[static_cast<std::size_t>(index)].OpCode;
}

int TUserList::IndexOfOpCode(int code) const
{
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].OpCode == code) return static_cast<int>(i);
    return -1;
}

// ---- TLoginUserList -----------------------------------------------------------------

int TLoginUserList::GetOperatorCode(int index) const
{
    if (index < 0 || index >= count_ || index >= static_cast<int>(entries_.size())) return 0;
    return entries_[static_cast<std::size_t>(index)].OperatorCode;
}

std::string TLoginUserList::GetOperatorName(int index) const
{
    if (index < 0 || index >= count_ || index >= static_cast<int>(entries_.size())) return {};
    return entries_[static_cast<std::size_t>(index)].OpName;
}

void TLoginUserList::Clear()
{
    entries_.clear();
    lines_.clear();
    // The remembered query arguments are reset too, so Execute has to store them after this call.
    count_ = group_ = ownCode_ = 0;
    includeMyself_ = false;
}

TLoginUserListOnDef::TLoginUserListOnDef()
    : sql_(DM ? &DM->IBDatabaseDEF : nullptr, DM ? &DM->IBTransactionDEF : nullptr)
{
}

void TLoginUserListOnDef::Execute(int group, int ownCode, bool includeMyself)
{
    Clear();
    // Stored before the query runs, so QueryGroup and its companions tell what was asked for even
    // when it fails.
    group_ = group;
    ownCode_ = ownCode;
    includeMyself_ = includeMyself;
    // This transaction belongs to the data module and may already be running for other work. In
    // that case it is neither committed here nor ended on an error.
    Transaction& tr = DM->IBTransactionDEF;
    bool started = false;
    try {
        if (!tr.InTransaction()) {
            tr.StartTransaction();
            started = true;
        }
        sql_.Close();
        sql_.SQL.Clear();
        sql_.SQL.Add("SELECT L.OPERATORCODE,L.PCNAME,O.OPNAME FROM LOGONUSERLIST L");
        sql_.SQL.Add("INNER JOIN OPERATOR O ON(L.GROUPID=O.GROUPID AND L.OPERATORCODE=O.OPCODE)");
        sql_.SQL.Add("WHERE L.GROUPID=:GROUPID");
        // The filter compares OPCODE, while the list shows OPERATORCODE; ownCode must therefore be
        // the value kept in OPCODE. The parameter exists in the statement under this condition
        // alone, which is why it is set below under the same one.
        if (!includeMyself) sql_.SQL.Add("AND L.OPCODE<>:OPCODE");
        // Folds repeated logons into one row. An operator logged on twice at one computer and once
        // at another gives two entries, whose lines read the same because the computer's name is
        // not part of them.
        sql_.SQL.Add("GROUP BY L.OPERATORCODE,L.PCNAME,O.OPNAME");
        sql_.SQL.Add("ORDER BY L.OPERATORCODE");
        sql_.ParamByName("GROUPID").SetInteger(group);
        if (!includeMyself) sql_.ParamByName("OPCODE").SetInteger(ownCode);
        sql_.ExecQuery();
        for (; !sql_.Eof(); sql_.Next()) {
            TLoginUserListRec r;
            r.OperatorCode = sql_.FieldByName("OPERATORCODE").AsInteger();
            r.PcName = sql_.FieldByName("PCNAME").AsString();
            r.OpName = sql_.FieldByName("OPNAME").AsString();
            lines_.push_back(Line(r.OperatorCode, r.OpName));
            entries_.push_back(std::move(r));
        }
        sql_.Close();
        // Set before the commit, so the rows can be read by index even if the commit fails.
        count_ = static_cast<int>(lines_.size());
        if (started) tr.Commit();
    } catch (const FbError& e) {
        sql_.Close();
        count_ = static_cast<int>(lines_.size());
        if (started) {
            HandleFbAccessError(e, "TLoginUserListOnDef.Execute", kLoginListFailed, true);
            CommitQuietly(tr);
        }
        // Passed on whether or not it was reported above, so a caller that owns the transaction
        // learns of the failure from the exception alone.
        throw;
    } catch (const std::exception& e) {
        sql_.Close();
        count_ = static_cast<int>(lines_.size());
        if (started) {
            ShowErrorDetail(kLoginListFailed, e.what(), platform::MsgType::Error);
            CommitQuietly(tr);
        }
        throw;
    }
}
