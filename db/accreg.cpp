/*
 * Keeps typed settings as text in ACCREG, and pictures and memos in ACCREG_BLOB_BINARY, addressed
 * by group and code. A type word chosen by the caller selects the conversion: ToRegText on the way
 * in, FromRegText on the way out. Each access takes a new query from StoreQuery, works inside a
 * TransactionScope on the company transaction and commits as its last database step. The query
 * factories at the top also serve outside callers, who get a null pointer where StoreQuery throws.
 */
#include "db/accreg.h"

#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

using platform::fb::Query;
using platform::fb::TransactionScope;

namespace {

// ACCDEF selects the control database; any other name means the company database. snapshot matters
// only for the latter. Every failure ends as nullptr, so callers must test the result.
std::unique_ptr<Query> Create(const std::string& databaseName, bool snapshot)
{
    try {
        if (!DM) return nullptr;
        if (databaseName == "ACCDEF") return std::make_unique<Query>(&DM->IBDatabaseDEF, &DM->IBTransactionDEF);
        return std::make_unique<Query>(&DM->IBDatabaseDAT, snapshot ? &DM->IBTransactionDATSS : &DM->IBTransactionDAT);
    } catch (...) {
        return nullptr;
    }
}

// Asks for the ordinary transaction, not the snapshot one, because the functions below open their
// scope on that same IBTransactionDAT.
std::unique_ptr<Query> StoreQuery()
{
    auto q = CreateAccQuery("ACCDAT", false);
    if (!q) throw std::runtime_error("データモジュールがありません。");
    return q;
}

// A decimal integer with an optional sign, blanks around it allowed; 0 for any
// other text ("12.7", "1e3", "0x10") and for one out of the 64-bit range.
std::int64_t DecimalIntegerOrZero(std::string_view text)
{
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // from_chars accepts no plus sign, so it is removed first. "+-5" keeps it and gives 0; without
    // the test it would be read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-') text.remove_prefix(1);
    std::int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v, 10);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() ? v : 0;
}

// Lists the words that FromRegText and ToRegText handle. A new type has to be added in all three
// places, or PutAccReg stores NULL for it.
bool IsKnownType(const std::string& w)
{
    return w == "文字" || w == "論理" || w == "日付" || w == "整数" || w == "金額" || w == "実数" || w == "日時";
}

TVariant FromRegText(const std::string& typeWord, const std::string& text)
{
    if (typeWord == "文字") return TVariant(text);
    if (typeWord == "論理") return TVariant(RegTextToBool(text));
    if (typeWord == "日付") return TVariant::DateTime(StrToDateZero(text));
    if (typeWord == "整数") return TVariant(DecimalIntegerOrZero(text));
    if (typeWord == "金額") return TVariant(StrToCurrZero(text));
    if (typeWord == "実数") return TVariant(TVariant(text).AsDouble());
    if (typeWord == "日時") return TVariant::DateTime(StrToDateTimeZero(text));
    // An unknown type word does not raise an error; the caller receives this text as the value.
    return TVariant("Data Type Error");
}

// Counterpart of FromRegText. Call it only for words that pass IsKnownType, since any other word
// would fall through to the date-and-time form at the end.
std::string ToRegText(const std::string& typeWord, const TVariant& v)
{
    if (typeWord == "文字") return v.AsString();
    if (typeWord == "論理") return BoolToRegText(v.AsBoolean());
    if (typeWord == "日付") return DateToRegText(4, v.AsDateTime());
    if (typeWord == "整数") return std::to_string(v.AsInteger());
    if (typeWord == "金額") return v.AsCurrency().ToString();
    if (typeWord == "実数") return FloatToStr(v.AsDouble());
    // A zero date-time is stored as empty text instead of a formatted zero date.
    return v.AsDateTime() == 0 ? std::string() : platform::FormatDateTime("yyyy/mm/dd hh:nn:ss", v.AsDateTime());
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("ファイル " + path + " を読み込めません。");
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Writes bytes into a new file "<folder>/accreg-<stamp>[-n]<ext>"; a name
// that exists is never reused, so two reads in one second get two files.
std::string WriteNewTempFile(const std::string& bytes, const std::string& ext)
{
    // The stamp resolves to one second, so a second file within it goes on to the suffix -1, then
    // -2. The path is returned to the caller, and nothing here deletes the file.
    const std::string base = SystemDef.WinTempFolder + "/accreg-" + platform::FormatDateTime("yyyymmddhhnnss", platform::Now());
    for (int n = 0; n < 10000; ++n) {
        const std::string path = base + (n ? "-" + std::to_string(n) : std::string()) + ext;
        // O_EXCL makes the existence test and the creation one step, so two processes can't both
        // obtain the same name. Mode 0600 limits access to the owner.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) {
            // Only a name already taken leads to the next number. Other errors, such as a missing
            // folder, would recur with each name and are raised at once.
            if (errno == EEXIST) continue;
            throw std::runtime_error("一時ファイル " + path + " を作成できません。");
        }
        std::size_t done = 0;
        // write may accept fewer bytes than asked for, so it is repeated from the position
        // reached.
        while (done < bytes.size()) {
            const ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w <= 0) {
                ::close(fd);
                throw std::runtime_error("一時ファイル " + path + " に書き込めません。");
            }
            done += static_cast<std::size_t>(w);
        }
        ::close(fd);
        return path;
    }
    throw std::runtime_error("一時ファイルを作成できません。");
}

// Looks the setting up on q; false when there is none (the query stays open).
bool FindRegText(Query& q, const std::string& group, const std::string& code, std::string& text)
{
    // Appends to the statement, so q must come in with empty SQL. ATYPE is fetched but not
    // compared: the caller's type word decides how the text is read.
    q.SQL.Add("SELECT ATYPE,ATEXT FROM ACCREG WHERE AGROUP=:AGROUP AND ACODE=:ACODE ");
    q.ParamByName("AGROUP").SetString(group);
    q.ParamByName("ACODE").SetString(code);
    q.ExecQuery();
    // text keeps its former content in this case; the callers put in the default themselves.
    if (q.Eof()) return false;
    text = q.FieldByName("ATEXT").AsString();
    return true;
}

}  // namespace

std::unique_ptr<Query> CreateAccQuery(const std::string& databaseName, bool snapshot) { return Create(databaseName, snapshot); }

// Mode 1 asks for the snapshot transaction, every other mode for the ordinary one.
std::unique_ptr<Query> CreateAccSQL(const std::string& databaseName, std::uint8_t mode) { return Create(databaseName, mode == 1); }

// Only TRUE counts, in any mix of ASCII case; "1" or " true" give false.
bool RegTextToBool(const std::string& text)
{
    std::string u = text;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u == "TRUE";
}

std::string BoolToRegText(bool flag) { return flag ? "TRUE" : "FALSE"; }

// Ends each line with CRLF, the last one too: "a\nb" becomes "a\r\nb\r\n", and empty text stays
// empty. Text already in this form comes back unchanged, so applying it on both save and load adds
// nothing.
std::string StringListText(const std::string& text)
{
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t e = text.find_first_of("\r\n", i);
        if (e == std::string::npos) {
            out += text.substr(i) + "\r\n";
            break;
        }
        out += text.substr(i, e - i) + "\r\n";
        // A CRLF pair is one line end and takes two characters; a lone CR or LF takes one.
        i = e + ((text[e] == '\r' && e + 1 < text.size() && text[e + 1] == '\n') ? 2 : 1);
    }
    return out;
}

// Reading can write: a missing setting is inserted with the default, so later reads find it
// whatever default they pass. Use PeekAccReg where the table must not change.
TVariant GetAccReg(const std::string& group, const std::string& code, const std::string& typeWord,
                   const std::string& defaultText)
{
    auto q = StoreQuery();
    TransactionScope scope(DM->IBTransactionDAT);
    std::string text;
    if (!FindRegText(*q, group, code, text)) {
        text = defaultText;
        // FindRegText leaves its query open with its SQL in place, so both must be cleared before
        // the INSERT can be built.
        q->Close();
        q->SQL.Clear();
        q->SQL.Add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT) VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        q->ParamByName("AGROUP").SetString(group);
        q->ParamByName("ACODE").SetString(code);
        q->ParamByName("ATYPE").SetString(typeWord);
        q->ParamByName("ATEXT").SetString(defaultText);
        q->ExecQuery();
    }
    // Empty text is read as one blank. A setting of type 文字 saved as "" therefore comes back as "
    // ", while for 整数 the blank is trimmed away and gives 0.
    if (text.empty()) text = " ";
    q->Close();
    scope.Commit();
    return FromRegText(typeWord, text);
}

// Gives the same value as GetAccReg but leaves a missing setting missing.
TVariant PeekAccReg(const std::string& group, const std::string& code, const std::string& typeWord,
                    const std::string& defaultText)
{
    auto q = StoreQuery();
    TransactionScope scope(DM->IBTransactionDAT);
    std::string text;
    if (!FindRegText(*q, group, code, text)) text = defaultText;
    if (text.empty()) text = " ";
    q->Close();
    scope.Commit();
    return FromRegText(typeWord, text);
}

// Updates the setting if it exists and otherwise inserts it. An update changes ATEXT only, so the
// type recorded at the first insert remains.
void PutAccReg(const std::string& group, const std::string& code, const std::string& typeWord, const TVariant& value)
{
    auto q = StoreQuery();
    TransactionScope scope(DM->IBTransactionDAT);
    q->SQL.Add("SELECT COUNT(AGROUP) AS RECCNT FROM ACCREG");
    q->SQL.Add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    q->ParamByName("AGROUP").SetString(group);
    q->ParamByName("ACODE").SetString(code);
    q->ExecQuery();
    const bool exists = q->FieldByName("RECCNT").AsInteger() != 0;
    q->Close();
    q->SQL.Clear();
    if (exists) {
        q->SQL.Add("UPDATE ACCREG SET ATEXT=:ATEXT");
        q->SQL.Add("WHERE AGROUP=:AGROUP AND ACODE=:ACODE");
    } else {
        q->SQL.Add("INSERT INTO ACCREG(AGROUP,ACODE,ATYPE,ATEXT)");
        q->SQL.Add("VALUES(:AGROUP,:ACODE,:ATYPE,:ATEXT)");
        // Set only in this branch, as the UPDATE has no ATYPE parameter.
        q->ParamByName("ATYPE").SetString(typeWord);
    }
    q->ParamByName("AGROUP").SetString(group);
    q->ParamByName("ACODE").SetString(code);
    if (IsKnownType(typeWord)) q->ParamByName("ATEXT").SetString(ToRegText(typeWord, value));
    else q->ParamByName("ATEXT").SetNull();
    q->ExecQuery();
    q->Close();
    scope.Commit();
}

// Deleting a setting that doesn't exist changes nothing. After a deletion the next GetAccReg
// inserts its default again.
void DeleteAccReg(const std::string& group, const std::string& code)
{
    auto q = StoreQuery();
    TransactionScope scope(DM->IBTransactionDAT);
    q->SQL.Add("DELETE FROM ACCREG");
    q->SQL.Add("WHERE (AGROUP=:AGROUP) AND (ACODE=:ACODE)");
    q->ParamByName("AGROUP").SetString(group);
    q->ParamByName("ACODE").SetString(code);
    q->ExecQuery();
    scope.Commit();
}

// Pictures come back as the path of a new temporary file, memos as text. The stored FTYPE decides,
// which is why the type argument has no name and no effect. A missing row or another type leaves
// the result as a default TVariant.
TVariant GetAccRegBlob(const std::string& group, const std::string& key, const std::string&)
{
    auto q = StoreQuery();
    TransactionScope scope(DM->IBTransactionDAT);
    q->SQL.Add("SELECT FGROUP,FKEY,FTYPE,FVALUE FROM ACCREG_BLOB_BINARY");
    q->SQL.Add("WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
    q->ParamByName("FGROUP").SetString(group);
    q->ParamByName("FKEY").SetString(key);
    q->ExecQuery();
    TVariant result;
    if (!q->Eof()) {
        const std::string type = q->FieldByName("FTYPE").AsString();
        if (type == "画像" || type == "BMP" || type == "JPG") {
            // Must run before the query is closed, because the bytes come from the current row.
            // Only JPG gets .jpg; 画像 and BMP both get .bmp.
            result = TVariant(WriteNewTempFile(q->FieldByName("FVALUE").AsBytes(), type == "JPG" ? ".jpg" : ".bmp"));
        } else if (type == "メモ") {
            result = TVariant(StringListText(q->FieldByName("FVALUE").AsString()));
        }
    }
    q->Close();
    scope.Commit();
    return result;
}

// For pictures value is the path of a file whose content is stored, matching the path that
// GetAccRegBlob returns; for メモ it is the text itself.
void PutAccRegBlob(const std::string& group, const std::string& key, const std::string& typeWord, const TVariant& value)
{
    auto q = StoreQuery();
    TransactionScope scope(DM->IBTransactionDAT);
    q->SQL.Add("SELECT COUNT(FGROUP) AS RECCNT FROM ACCREG_BLOB_BINARY");
    q->SQL.Add("WHERE (FGROUP=:FGROUP) AND (FKEY=:FKEY)");
    q->ParamByName("FGROUP").SetString(group);
    q->ParamByName("FKEY").SetString(key);
    q->ExecQuery();
    const bool exists = q->FieldByName("RECCNT").AsInteger() != 0;
    q->Close();
    q->SQL.Clear();
    if (exists) {
        // FTYPE is replaced together with the data, so a key can change from memo to picture and
        // still be read correctly.
        q->SQL.Add("UPDATE ACCREG_BLOB_BINARY SET FTYPE=:FTYPE,FVALUE=:FVALUE");
        q->SQL.Add("WHERE FGROUP=:FGROUP AND FKEY=:FKEY");
    } else {
        q->SQL.Add("INSERT INTO ACCREG_BLOB_BINARY(FGROUP,FKEY,FTYPE,FVALUE)");
        q->SQL.Add("VALUES(:FGROUP,:FKEY,:FTYPE,:FVALUE)");
    }
    q->ParamByName("FGROUP").SetString(group);
    q->ParamByName("FKEY").SetString(key);
    q->ParamByName("FTYPE").SetString(typeWord);
    // An unreadable path throws here, before the statement runs, so the stored blob stays as it
    // was. An unknown type word stores NULL.
    if (typeWord == "画像" || typeWord == "BMP" || typeWord == "JPG") q->ParamByName("FVALUE").SetBytes(ReadWholeFile(value.AsString()));
    else if (typeWord == "メモ") q->ParamByName("FVALUE").SetString(StringListText(value.AsString()));
    else q->ParamByName("FVALUE").SetNull();
    q->ExecQuery();
    q->Close();
    scope.Commit();
}
