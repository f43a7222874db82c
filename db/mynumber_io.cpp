/*
 * Reads, writes, clears and restores the personal-number settings of a company data set and keeps
 * the log of such operations. An operation given a data path opens the data set if needed and
 * works in a TransactionScope on the shared company transaction, so log calls made inside a merge,
 * a clear or a write-back belong to its work. Two sequences rest on held state: ReadDataLog fills
 * the list and company name that MergeLog compares, and a clearing ReadSettings keeps the rows
 * that the next WriteSettings puts back. Errors from the statements are caught in the operations,
 * not passed to the caller.
 */
#include "db/mynumber_io.h"

#include "db/accreg.h"
#include "db/common/accrecord.h"
#include "db/common/scrambler.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "db/db_helpers.h"
#include "db/fb_error_handler.h"
#include "db/input_dialog.h"
#include "platform/sjis.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

using platform::fb::FbError;
using platform::fb::Query;
using platform::fb::TransactionScope;

// Indexed by kind. The entries are the middle of a sentence: Comment puts the subject in front and
// the verb ending behind, so kind 3 becomes "マイナンバー情報が削除されました。".
const std::array<const char*, 11> MyNumberKindTexts = {
    "**", "が登録", "が変更", "が削除", "が参照", "が印刷",
    "を含むデータが保存", "を含むデータが復元", "を含めずにデータが保存", "が既定値に設定", "が変更",
};

namespace {

const char* const kGroup = "基本設定";
const char* const kUse = "＃USE";
const char* const kKey = "＃KEY";
const char* const kValue = "＃VALUE";

const char* const kReadLogFailed = "管理ログリストの取得に失敗しました。";
const char* const kAddLogFailed = "管理ログリストの追加に失敗しました。";
const char* const kMergeFailed = "管理ログリストのマージに失敗しました。";
const char* const kDeleteFailed = "管理ログリストの削除に失敗しました。";
const char* const kSettingsFailed = "マイナンバー情報の取得に失敗しました。";
const char* const kWriteFailed = "マイナンバー情報の書き込みに失敗しました。";
const char* const kNotOpened = "データを開けませんでした。";

// This order is also the index into stored_ and changed_: 0 is ＃USE, 1 is ＃KEY, 2 is ＃VALUE.
const std::array<const char*, 3> kCodes = {kUse, kKey, kValue};

constexpr int kAddAttempts = 4;
// At the limit the hexadecimal text has 2 × 120 = 240 digits, which still fits the three-digit
// length that MyNumberStoredForm puts in front.
constexpr std::size_t kMaxStoredPlain = 120;   // bytes; twice that in hexadecimal fits the scrambler

std::string ScramblerKey()
{
    const char* v = std::getenv("HX_MYNUMBER_KEY");
    return (v && *v) ? std::string(v) : std::string(MyNumberKeyDefault);
}

// Cut to count Shift-JIS bytes (a double-byte character is never split) and trimmed.
std::string Fit(const std::string& text, int count) { return TrimFullWidth(FitLeft(text, count)); }

// Kinds 6, 7 and 8 read differently when procName speaks of sending or receiving: kind 6 with 送信
// reports data sent, with another name data saved. Kinds 9 and 10 concern the password and need a
// subject of their own. The rest go through MyNumberKindTexts, where a kind outside 0 to 10 takes
// entry 0 instead of reading past the table.
std::string Comment(int kind, const std::string& procName)
{
    const auto has = [&](const char* part) { return procName.find(part) != std::string::npos; };
    std::string c;
    if (kind == 6 && has("送信")) c = "マイナンバー情報を含むデータが送信されました。";
    else if (kind == 7 && has("受信")) c = "マイナンバー情報を含むデータが受信されました。";
    else if (kind == 8 && has("送信")) c = "マイナンバー情報を含めずにデータが送信されました。";
    else if (kind == 9) c = "マイナンバー管理パスワードを既定値に設定しました。";
    else if (kind == 10) c = "マイナンバー管理パスワードを変更しました。";
    else {
        const char* text = (kind >= 0 && kind < static_cast<int>(MyNumberKindTexts.size())) ? MyNumberKindTexts[kind]
                                                                                             : MyNumberKindTexts[0];
        c = std::string("マイナンバー情報") + text + "されました。";
    }
    return Fit(c, 100);
}

// The folder of a data path: every "/<company database file>" removed.
std::string FolderOfDataPath(const std::string& dataPath)
{
    std::string s = dataPath;
    const std::string part = "/" + AccDataFile;
    // With AccDataFile "hxacc.fdb", "/data/a/hxacc.fdb" becomes "/data/a". The test for an empty
    // name matters because the part would then be a lone "/" and the loop would strip every
    // separator from the path.
    for (std::size_t p; !AccDataFile.empty() && (p = s.find(part)) != std::string::npos;) s.erase(p, part.size());
    return s;
}

// Opens the data set when the company connection is not connected; closes
// it at the end when it was opened here.
class OpenWhenNeeded {
public:
    // ok_ is set only at the end, so each early return leaves an object that refuses the work. The
    // file test comes ahead of the connection test and so applies with a connected database too.
    // An existing connection is used as it stands; openedHere_ marks one that the destructor has
    // to close.
    OpenWhenNeeded(const std::string& host, const std::string& dataPath, bool testFile) : folder_(FolderOfDataPath(dataPath))
    {
        if (!DM) return;
        if (testFile && !DM->FExist(dataPath, ConnectMode)) return;
        if (!DM->IBDatabaseDAT.Connected()) {
            if (!DM->fnAccDatConnected(host, folder_, 0)) return;
            openedHere_ = true;
        }
        ok_ = true;
    }
    // Users of this class declare it ahead of any TransactionScope. Locals are destroyed in
    // reverse order, so the transaction has ended before the connection is closed.
    ~OpenWhenNeeded()
    {
        if (openedHere_) DM->fnAccDatDisconnect(folder_, 0, 0);
    }
    OpenWhenNeeded(const OpenWhenNeeded&) = delete;
    OpenWhenNeeded& operator=(const OpenWhenNeeded&) = delete;
    bool Ok() const { return ok_; }

private:
    std::string folder_;
    bool ok_ = false;
    bool openedHere_ = false;
};

std::string ReadShougou(Query& q)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT SHOUGOU FROM ACCDEF1");
    q.SQL.Add("WHERE REC=1");
    q.ExecQuery();
    // Without a row REC=1 the name is empty; held in LogShougou, that makes MergeLog do nothing.
    const std::string s = q.Eof() ? std::string() : q.FieldByName("SHOUGOU").AsString();
    q.Close();
    return s;
}

using TStoredSetting = TMyNumberIO::TStoredSetting;

void BindSetting(Query& q, const char* code)
{
    q.ParamByName("AGROUP").SetString(kGroup);
    q.ParamByName("ACODE").SetString(code);
}

// The ACCREG row of the setting as stored.
TStoredSetting ReadStored(Query& q, const char* code)
{
    q.Close();
    q.SQL.Clear();
    q.SQL.Add("SELECT ATYPE,ATEXT,AMEMO FROM ACCREG");
    q.SQL.Add("WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
    BindSetting(q, code);
    q.ExecQuery();
    TStoredSetting s;
    if (!q.Eof()) {
        // NULL is kept apart from an empty value, and bytes are taken instead of text, so that
        // comparing two readings shows a real change of the row and PutStored can bind exactly
        // what was there.
        const auto bytes = [&](const char* column) -> std::optional<std::string> {
            const platform::fb::Field& f = q.FieldByName(column);
            if (f.IsNull()) return std::nullopt;
            return f.AsBytes();
        };
        s.present = true;
        s.type = bytes("ATYPE");
        s.text = bytes("ATEXT");
        s.memo = bytes("AMEMO");
    }
    q.Close();
    return s;
}

// Puts the setting's row back as it was stored (none when there was none).
void PutStored(Query& q, const char* code, const TStoredSetting& s)
{
    q.Close();
    q.SQL.Clear();
    // Deleting first lets one path serve both cases: a row the clear rewrote is replaced, and a
    // row that only the reading had inserted is simply gone when s.present is false.
    q.SQL.Add("DELETE FROM ACCREG");
    q.SQL.Add("WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
    BindSetting(q, code);
    q.ExecQuery();
    q.Close();
    if (!s.present) return;
    q.SQL.Clear();
    q.SQL.Add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT,AMEMO)");
    q.SQL.Add("VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT,:AMEMO)");
    BindSetting(q, code);
    const auto bind = [&](const char* name, const std::optional<std::string>& bytes) {
        if (bytes) q.ParamByName(name).SetBytes(*bytes);
        else q.ParamByName(name).SetNull();
    };
    bind("ATYPE", s.type);
    bind("ATEXT", s.text);
    bind("AMEMO", s.memo);
    q.ExecQuery();
    q.Close();
}

std::string NotWrittenBackText(const std::string& dataPath, const std::string& codes)
{
    return "データ「" + FolderOfDataPath(dataPath) + "」のマイナンバー情報の設定（" + codes +
           "）を元に戻せませんでした。\r"
           "このデータは、マイナンバー情報を管理していない状態になっています。\r"
           "マイナンバー管理者に連絡し、マイナンバー管理パスワード等の設定をやり直して下さい。";
}

void BindKey(Query& q, const TMyNumberLogRec& rec)
{
    q.ParamByName("FHIZUKE").SetDateTime(rec.FHIZUKE);
    q.ParamByName("FSERIAL").SetString(rec.FSERIAL);
    q.ParamByName("FOPCODE").SetString(rec.FOPCODE);
}

}  // namespace

// ---- stored form ----------------------------------------------------------------------

std::string MyNumberStoredForm(const std::string& plain)
{
    if (plain.empty()) return {};
    // The limit counts Shift-JIS bytes, not UTF-8 ones, so the conversion comes first. As an
    // example, "AB" is the bytes 41 42, hex becomes "4142", OrigLen is 4 and TargetLen 32, and the
    // result is "004" followed by the scrambled text.
    const std::string bytes = platform::Utf8ToSjis(plain);
    if (bytes.size() > kMaxStoredPlain) throw std::invalid_argument("personal-number setting too long");
    static const char* const digits = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    TEasyEncodeInfo info;
    info.Key = ScramblerKey();
    InitEasyEncodeInfo(info);
    info.OrigLen = static_cast<int>(hex.size());
    info.TargetLen = std::max(info.OrigLen, 32);
    info.Plain = hex;
    EasyEncode(info);
    char len[8];
    std::snprintf(len, sizeof len, "%03d", info.OrigLen);
    return len + info.Coded;
}

std::string MyNumberPlainForm(const std::string& stored)
{
    const std::string s = TrimFullWidth(stored);
    // Three digits of length and at least one scrambled character are the least that can decode.
    if (s.size() < 4) return {};
    int len = 0;
    for (int i = 0; i < 3; ++i) {
        if (s[i] < '0' || s[i] > '9') return {};
        len = len * 10 + (s[i] - '0');
    }
    // Each byte was stored as two digits, so an odd length cannot be valid: "004" before 32
    // characters passes, "005" does not. The length may also not exceed the text that follows it.
    if (len == 0 || len % 2 != 0 || static_cast<std::size_t>(len) > s.size() - 3) return {};
    TEasyEncodeInfo info;
    info.Key = ScramblerKey();
    InitEasyEncodeInfo(info);
    info.OrigLen = len;
    info.Coded = s.substr(3);
    EasyDecode(info);
    // The loop below reads pairs up to len, so the decoded text must have exactly that length.
    if (static_cast<int>(info.Plain.size()) != len) return {};
    std::string bytes;
    for (int i = 0; i < len; i += 2) {
        const auto nibble = [](char c) { return c >= '0' && c <= '9' ? c - '0' : (c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1); };
        const int hi = nibble(info.Plain[i]), lo = nibble(info.Plain[i + 1]);
        // MyNumberStoredForm writes upper-case digits only; anything else, such as the outcome of
        // a different scrambler key, is refused. The valid pair "41" gives 4 × 16 + 1 = 65, the
        // byte of "A".
        if (hi < 0 || lo < 0) return {};
        bytes += static_cast<char>(hi * 16 + lo);
    }
    std::string utf8;
    // Well-formed digits can still spell bytes that the conversion refuses by throwing; they end
    // as the empty text like other undecodable input.
    try {
        utf8 = platform::SjisToUtf8(bytes);
    } catch (const std::exception&) {
        return {};
    }
    return utf8;
}

// ---- password -----------------------------------------------------------------------------

bool ConfirmMyNumberPassword(const std::string& password)
{
    if (SystemDef.MyNumberAdm == 0) return true;
    if (password.empty()) return false;
    return AskPasswordThreeTimes("マイナンバー管理パスワードの確認", "マイナンバー管理パスワードを入力して下さい。",
                                 "呼出し元の画面", password);
}

// ---- the log ------------------------------------------------------------------------------

TMyNumberIO::TMyNumberIO()
{
    if (!DM) return;
    // Both queries share the company transaction. query2_ serves AddLog and DeleteLog, so these
    // can be called from within work on query1_ without disturbing its statement. Without DM the
    // queries stay unattached, and the operations test DM, directly or through OpenWhenNeeded,
    // before they use one.
    for (Query* q : {&query1_, &query2_}) {
        q->SetDatabase(&DM->IBDatabaseDAT);
        q->SetTransaction(&DM->IBTransactionDAT);
    }
}

void TMyNumberIO::MakeLogRec(TMyNumberLogRec& rec, int kind, const std::string& procName) const
{
    rec.FHIZUKE = 0;
    rec.FSERIAL = SystemDef.SerialNo;
    rec.FOPCODE = std::to_string(SystemDef.LoginCode);
    rec.FOPNAME = SystemDef.OpName;
    rec.FHOST = Fit(SystemDef.ComputerName, 60);
    rec.FSTATE = static_cast<std::uint8_t>(kind);
    rec.FPROCNAME = Fit(procName, 40);
    // Chosen from the name as cut to 40 bytes: a 送信 or 受信 beyond the cut does not influence the
    // wording.
    rec.FCOMMENT = Comment(kind, rec.FPROCNAME);
}

void TMyNumberIO::ReadLog(int order)
{
    // An earlier reading is dropped first. Without DM the list then stays empty, and the empty
    // LogShougou keeps a following MergeLog from adding anything.
    LogList.clear();
    LogCount = 0;
    LogShougou.clear();
    if (!DM) return;
    TransactionScope scope(DM->IBTransactionDAT);
    try {
        Query& q = query1_;
        LogShougou = ReadShougou(q);
        q.SQL.Clear();
        q.SQL.Add("SELECT COUNT(FSERIAL) AS RECCNT FROM MYNUMBER_LOG");
        q.ExecQuery();
        // COUNT without GROUP BY gives one row even for an empty table, so Eof needs no test here.
        LogCount = q.FieldByName("RECCNT").AsInteger();
        q.Close();
        if (LogCount > 0) {
            q.SQL.Clear();
            q.SQL.Add("SELECT FHIZUKE,FSERIAL,FOPCODE,FOPNAME,FHOST,FSTATE,FPROCNAME,FCOMMENT");
            q.SQL.Add("FROM MYNUMBER_LOG");
            q.SQL.Add(order == 1 ? "ORDER BY FHIZUKE DESC,FSERIAL,FOPCODE" : "ORDER BY FHIZUKE,FSERIAL,FOPCODE");
            q.ExecQuery();
            // Bounding by the count keeps LogList from outgrowing LogCount should the second
            // statement see more rows than the first.
            while (!q.Eof() && static_cast<std::int32_t>(LogList.size()) < LogCount) {
                TMyNumberLogRec r;
                r.FHIZUKE = q.FieldByName("FHIZUKE").AsDateTime();
                r.FSERIAL = q.FieldByName("FSERIAL").AsString();
                r.FOPCODE = q.FieldByName("FOPCODE").AsString();
                r.FOPNAME = q.FieldByName("FOPNAME").AsString();
                r.FHOST = q.FieldByName("FHOST").AsString();
                r.FSTATE = static_cast<std::uint8_t>(q.FieldByName("FSTATE").AsInteger());
                r.FPROCNAME = q.FieldByName("FPROCNAME").AsString();
                r.FCOMMENT = q.FieldByName("FCOMMENT").AsString();
                LogList.push_back(std::move(r));
                q.Next();
            }
            q.Close();
        }
        scope.Commit();
    } catch (const std::exception& e) {
        query1_.Close();
        // Only the scope that owns the transaction rolls it back. When the operation runs inside
        // another one's transaction, its end is left to the outer scope; the other operations
        // follow the same rule.
        if (scope.Owned()) scope.Rollback();
        ShowErrorDetail(kReadLogFailed, e.what(), platform::MsgType::Error);
    }
}

void TMyNumberIO::ReadDataLog(const std::string& host, const std::string& dataPath)
{
    OpenWhenNeeded open(host, dataPath, true);
    // Order 0 is oldest first, which is then also the order in which MergeLog goes through the
    // rows.
    if (open.Ok()) ReadLog(0);
}

// rec comes back carrying the stamp it was written with. ReadSettings relies on this for LastLog,
// because DeleteLog later finds the row by that stamp. A stamp set by the caller serves the first
// attempt only; if its key is taken, a new one replaces it.
bool TMyNumberIO::AddLog(TMyNumberLogRec& rec)
{
    if (!DM) return false;
    for (int attempt = 0; attempt < kAddAttempts; ++attempt) {
        if (rec.FHIZUKE == 0) rec.FHIZUKE = platform::Now();
        TransactionScope scope(DM->IBTransactionDAT);
        Query& q = query2_;
        try {
            q.SQL.Clear();
            q.SQL.Add("INSERT INTO MYNUMBER_LOG(FHIZUKE,FSERIAL,FOPCODE,FOPNAME,FHOST,FSTATE,FPROCNAME,FCOMMENT)");
            q.SQL.Add("VALUES(:FHIZUKE,:FSERIAL,:FOPCODE,:FOPNAME,:FHOST,:FSTATE,:FPROCNAME,:FCOMMENT)");
            BindKey(q, rec);
            q.ParamByName("FOPNAME").SetString(rec.FOPNAME);
            q.ParamByName("FHOST").SetString(rec.FHOST);
            q.ParamByName("FSTATE").SetInteger(rec.FSTATE);
            q.ParamByName("FPROCNAME").SetString(rec.FPROCNAME);
            q.ParamByName("FCOMMENT").SetString(rec.FCOMMENT);
            q.ExecQuery();
            q.Close();
            scope.Commit();
            return true;
        } catch (const FbError& e) {
            q.Close();
            if (scope.Owned()) scope.Rollback();
            // Firebird undoes a failed statement by itself, so inside an outer transaction the
            // earlier work stands and the insert can be repeated. Other errors end the attempts at
            // once.
            if (e.HasStatus(platform::fb::kIscUniqueKeyViolation)) {
                rec.FHIZUKE = 0;   // the next attempt takes a new stamp
                continue;
            }
            HandleFbAccessError(e, "TMyNumberIO.AddLog", kAddLogFailed, false);
            return false;
        } catch (const std::exception& e) {
            q.Close();
            if (scope.Owned()) scope.Rollback();
            ShowErrorDetail(kAddLogFailed, e.what(), platform::MsgType::Error);
            return false;
        }
    }
    // Reached when each attempt met a key already taken; no message has been shown for that.
    return false;
}

void TMyNumberIO::AddDataLog(TMyNumberLogRec& rec, const std::string& host, const std::string& dataPath)
{
    OpenWhenNeeded open(host, dataPath, true);
    if (open.Ok()) AddLog(rec);
}

void TMyNumberIO::MergeLog(const std::string& host, const std::string& dataPath)
{
    if (LogShougou.empty()) return;
    OpenWhenNeeded open(host, dataPath, true);
    if (!open.Ok()) return;
    TransactionScope scope(DM->IBTransactionDAT);
    Query& q = query1_;
    try {
        if (ReadShougou(q) == LogShougou) {
            for (const TMyNumberLogRec& held : LogList) {
                q.SQL.Clear();
                q.SQL.Add("SELECT COUNT(FHIZUKE) AS RECCNT FROM MYNUMBER_LOG");
                // The host is tested beyond what BindKey covers. A held row that agrees in stamp,
                // serial number and operator but not in host counts as missing and goes to AddLog,
                // which gives it a new stamp if the key is taken.
                q.SQL.Add("WHERE (FHIZUKE=:FHIZUKE) AND (FSERIAL=:FSERIAL) AND (FOPCODE=:FOPCODE) AND (FHOST=:FHOST)");
                BindKey(q, held);
                q.ParamByName("FHOST").SetString(held.FHOST);
                q.ExecQuery();
                const int n = q.FieldByName("RECCNT").AsInteger();
                q.Close();
                if (n == 0) {
                    // AddLog may change the stamp, so it gets a copy and the held list stays as it
                    // was read.
                    TMyNumberLogRec row = held;
                    AddLog(row);
                }
            }
        }
        scope.Commit();
    } catch (const std::exception& e) {
        q.Close();
        if (scope.Owned()) scope.Rollback();
        ShowErrorDetail(kMergeFailed, e.what(), platform::MsgType::Error);
    }
}

bool TMyNumberIO::DeleteLog(const TMyNumberLogRec& rec)
{
    if (!DM) return false;
    TransactionScope scope(DM->IBTransactionDAT);
    Query& q = query2_;
    try {
        q.SQL.Clear();
        q.SQL.Add("DELETE FROM MYNUMBER_LOG");
        q.SQL.Add("WHERE (FHIZUKE=:FHIZUKE) AND (FSERIAL=:FSERIAL) AND (FOPCODE=:FOPCODE)");
        BindKey(q, rec);
        q.ExecQuery();
        q.Close();
        scope.Commit();
        return true;
    } catch (const std::exception& e) {
        q.Close();
        if (scope.Owned()) scope.Rollback();
        ShowErrorDetail(kDeleteFailed, e.what(), platform::MsgType::Error);
        return false;
    }
}

// The fields are reset before the data set is opened, so one that does not open leaves use 0 and
// empty texts, not the values of the data set read before. Both callbacks run inside the try and
// before the commit: an exception from either one fails the whole load, and their changes are
// committed together with the rows the reading inserted.
bool TMyNumberIO::LoadSettings(const std::string& host, const std::string& dataPath, bool insertMissing,
                               const std::function<void()>& before, const std::function<void()>& then)
{
    UseMyNumber = 0;
    AdminPassword.clear();
    KeyValue.clear();
    OpenWhenNeeded open(host, dataPath, true);
    if (!open.Ok()) return false;
    TransactionScope scope(DM->IBTransactionDAT);
    try {
        if (before) before();
        const auto read = [&](const char* code, const char* type, const char* def) {
            return insertMissing ? GetAccReg(kGroup, code, type, def) : PeekAccReg(kGroup, code, type, def);
        };
        UseMyNumber = static_cast<std::int32_t>(read(kUse, "整数", "0").AsInteger());
        const std::string key = TrimFullWidth(read(kKey, "文字", "").AsString());
        // A text that does not decode leaves the field empty, the same as a missing one.
        if (!key.empty()) AdminPassword = MyNumberPlainForm(key);
        const std::string value = TrimFullWidth(read(kValue, "文字", "").AsString());
        if (!value.empty()) KeyValue = MyNumberPlainForm(value);
        // The fields are filled by now and are not read again, so after a clear they still show
        // the values from before it.
        if (then) then();
        scope.Commit();
        return true;
    } catch (const std::exception& e) {
        query1_.Close();
        if (scope.Owned()) scope.Rollback();
        ShowErrorDetail(kSettingsFailed, e.what(), platform::MsgType::Error);
        return false;
    }
}

void TMyNumberIO::ReadSettings(const std::string& host, const std::string& dataPath, const std::string& keyword,
                               std::string procName)
{
    if (dbhelp::AsciiUpper(keyword) != "MYNUMBER_CLEAR") {
        LoadSettings(host, dataPath, true, {}, {});
        return;
    }
    // The rows as stored before the reading inserts missing ones; after the
    // clear, which of them it changed.
    std::array<TStoredSetting, 3> stored{};
    std::array<bool, 3> changed{};
    bool logged = false;
    const bool done = LoadSettings(
        host, dataPath, true,
        [&] {
            for (std::size_t i = 0; i < kCodes.size(); ++i) stored[i] = ReadStored(query1_, kCodes[i]);
        },
        [&] {
            PutAccReg(kGroup, kUse, "整数", TVariant(0));
            DeleteAccReg(kGroup, kKey);
            DeleteAccReg(kGroup, kValue);
            // Set before MakeLogRec, so that the log row of a clear names some procedure even when
            // the caller gave none.
            if (procName.empty()) procName = "アプリケーション";
            MakeLogRec(LastLog, 3, procName);
            logged = AddLog(LastLog);
            // Decided by comparing rows, not by what was executed. A ＃KEY row missing beforehand
            // was inserted by the reading and deleted by the clear, so it counts as unchanged; a
            // missing ＃USE row now exists with 0, so it counts as changed and the write-back
            // removes it.
            for (std::size_t i = 0; i < kCodes.size(); ++i) changed[i] = !(ReadStored(query1_, kCodes[i]) == stored[i]);
        });
    // The members take over only after LoadSettings has succeeded. A failed clear therefore leaves
    // what an earlier clear held, instead of replacing it with rows from work that did not
    // complete.
    if (!done) return;
    stored_ = stored;
    changed_ = changed;
    clearLogged_ = logged;
    clearHeld_ = true;
}

void TMyNumberIO::PeekSettings(const std::string& host, const std::string& dataPath)
{
    LoadSettings(host, dataPath, false, {}, {});
}

bool TMyNumberIO::WriteSettings(const std::string& host, const std::string& dataPath)
{
    // Held rows go before the fields: after a clear the rows return byte for byte, whatever
    // UseMyNumber, AdminPassword and KeyValue contain by now.
    if (clearHeld_) return WriteBackCleared(host, dataPath);
    // With personal numbers not in use there is nothing to write, which counts as success.
    if (UseMyNumber != 1 || !DM) return true;
    OpenWhenNeeded open(host, dataPath, false);
    if (!open.Ok()) return false;
    TransactionScope scope(DM->IBTransactionDAT);
    try {
        PutAccReg(kGroup, kUse, "整数", TVariant(UseMyNumber));
        const std::string key = MyNumberStoredForm(AdminPassword);
        // An empty plain text has an empty stored form, and its row is then left alone. A value
        // that LoadSettings could not decode, and so read as empty, is not overwritten this way.
        if (!key.empty()) PutAccReg(kGroup, kKey, "文字", TVariant(key));
        const std::string value = MyNumberStoredForm(KeyValue);
        if (!value.empty()) PutAccReg(kGroup, kValue, "文字", TVariant(value));
        DeleteLog(LastLog);
        scope.Commit();
        return true;
    } catch (const std::exception& e) {
        if (scope.Owned()) scope.Rollback();
        ShowErrorDetail(kWriteFailed, e.what(), platform::MsgType::Error);
        return false;
    }
}

// Undoes the held clear in one transaction: the changed settings first, then the log row. The list
// of codes is built before anything is opened because it serves twice, to see whether there is
// work at all and to name the settings in a message, for example "＃USE、＃KEY".
bool TMyNumberIO::WriteBackCleared(const std::string& host, const std::string& dataPath)
{
    std::string codes;
    for (std::size_t i = 0; i < kCodes.size(); ++i)
        if (changed_[i]) codes += (codes.empty() ? "" : "、") + std::string(kCodes[i]);
    // The clear altered no row and logged nothing, so the data set need not be opened.
    if (codes.empty() && !clearLogged_) {
        clearHeld_ = false;
        return true;
    }
    const auto report = [&](const std::string& detail) {
        // An empty list here means that only the log row remains to be removed, so the message
        // names the log instead.
        ShowErrorDetail(NotWrittenBackText(dataPath, codes.empty() ? "管理ログ" : codes), detail, platform::MsgType::Error);
    };
    if (!DM) return false;
    OpenWhenNeeded open(host, dataPath, false);
    if (!open.Ok()) {
        report(kNotOpened);
        return false;
    }
    TransactionScope scope(DM->IBTransactionDAT);
    try {
        for (std::size_t i = 0; i < kCodes.size(); ++i)
            if (changed_[i]) PutStored(query1_, kCodes[i], stored_[i]);
        // A row that cannot be deleted is reported by DeleteLog; the settings are back all the same.
        const bool logRemoved = !clearLogged_ || DeleteLog(LastLog);
        scope.Commit();
        // Dropped only after the commit. After a failure the rows are still held and another
        // WriteSettings can try again; after success a later call takes the ordinary path. A log
        // row that stayed gives false even though the settings are back.
        clearHeld_ = false;
        return logRemoved;
    } catch (const std::exception& e) {
        query1_.Close();
        if (scope.Owned()) scope.Rollback();
        report(e.what());
        return false;
    }
}
