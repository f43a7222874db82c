#pragma once
// Statements and queries with named parameters.
//
// The statement text may name parameters as ":NAME" (letters, digits, "_",
// "$"; compared without regard to ASCII case). One name may appear several
// times and then carries one value. Text in quotes and comments is left alone.
// An unset parameter is NULL.
//
// Text is UTF-8 on this side. AsString / SetString always mean text: it is
// sent as CP932 bytes (the connection character set SJIS_0208) and read back
// from CP932, for CHAR/VARCHAR columns and for BLOBs alike. AsBytes / SetBytes
// pass bytes unchanged. A character that CP932 or the server's SJIS_0208
// cannot hold (e.g. 😀, or the IBM-extension rows 髙 﨑) makes SetString throw
// FbError with isc_transliteration_failed naming the character.
// Money: Currency maps exactly onto NUMERIC(16,4)/(18,4) (and other scales,
// rounded half away from zero). Dates, times and timestamps are TDateTime.
#include "platform/currency.h"
#include "platform/datetime.h"
#include "platform/firebird/fb_error.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Firebird {
class IStatus;
class IStatement;
class IResultSet;
class IMessageMetadata;
}

namespace platform::fb {

class Database;
class Transaction;
class Query;

// Description of one output column (layer internal).
struct ColumnInfo {
    unsigned type, subType, length, charset, offset, nullOffset;
    int scale;
};

// The statement text, built line by line (lines are joined with "\n").
class SqlText {
public:
    void Clear() { lines_.clear(); ++version_; }
    void Add(std::string line) { lines_.push_back(std::move(line)); ++version_; }
    SqlText& operator<<(std::string line) { Add(std::move(line)); return *this; }
    void SetText(const std::string& text);
    std::string Text() const;
    std::size_t Count() const { return lines_.size(); }
    const std::string& operator[](std::size_t i) const { return lines_.at(i); }
    std::uint64_t Version() const { return version_; }
private:
    std::vector<std::string> lines_;
    std::uint64_t version_ = 0;
};

// Splits a statement into the text sent to the server ("?" for every
// parameter) and the parameter name of each "?" in order (upper case).
struct ParsedSql {
    std::string text;
    std::vector<std::string> positions;
};
ParsedSql ParseNamedParams(const std::string& sql);

// Fills buf with up to max bytes and gives how many; 0 at the end.
using BlobSource = std::function<std::size_t(char* buf, std::size_t max)>;
// Takes the next piece of a BLOB.
using BlobSink = std::function<void(const char* data, std::size_t size)>;

// Sees the text of every statement a query executes, on the thread that
// executes it (a diagnostic tap: statement counts, traces). An empty observer
// removes it; the previous one is returned.
using StatementObserver = std::function<void(const std::string& sql)>;
StatementObserver SetStatementObserver(StatementObserver observer);

class Param {
public:
    enum class Kind { Null, Text, Bytes, Int64, Currency, Double, DateTime, Boolean, BlobStream };

    explicit Param(std::string name) : name_(std::move(name)) {}
    const std::string& Name() const { return name_; }

    void SetNull() { kind_ = Kind::Null; bytes_.clear(); }
    void SetString(const std::string& utf8);         // throws FbError for unencodable text
    void SetBytes(const std::string& bytes);
    // A BLOB parameter whose content is pulled from source in segments while
    // the statement executes, so it is never held whole (BLOB columns only).
    void SetBlobSource(BlobSource source);
    void SetInteger(std::int64_t v) { kind_ = Kind::Int64; int_ = v; }
    void SetCurrency(Currency v) { kind_ = Kind::Currency; int_ = v.Raw(); }
    void SetDouble(double v) { kind_ = Kind::Double; double_ = v; }
    void SetDateTime(TDateTime v) { kind_ = Kind::DateTime; double_ = v; }
    void SetDate(TDateTime v) { SetDateTime(v); }
    void SetBoolean(bool v) { kind_ = Kind::Boolean; int_ = v ? 1 : 0; }

    bool IsNull() const { return kind_ == Kind::Null; }
    Kind GetKind() const { return kind_; }
    const std::string& WireBytes() const { return bytes_; }   // CP932 text or raw bytes
    std::int64_t IntValue() const { return int_; }
    double DoubleValue() const { return double_; }
    const BlobSource& Source() const { return source_; }

private:
    std::string name_;
    BlobSource source_;
    Kind kind_ = Kind::Null;
    std::string bytes_;
    std::int64_t int_ = 0;
    double double_ = 0;
};

// One column of the current row.
class Field {
public:
    Field(Query* q, unsigned index, std::string name) : q_(q), index_(index), name_(std::move(name)) {}
    const std::string& Name() const { return name_; }
    unsigned Index() const { return index_; }

    bool IsNull() const;
    std::string AsString() const;     // "" for NULL
    std::int32_t AsInteger() const;   // 0 for NULL
    std::int64_t AsInt64() const;
    Currency AsCurrency() const;
    double AsDouble() const;
    double AsFloat() const { return AsDouble(); }
    TDateTime AsDateTime() const;     // 0 for NULL
    bool AsBoolean() const;
    std::string AsBytes() const;      // raw bytes (BLOB content, CHAR/VARCHAR bytes)
    // The BLOB content of the current row segment by segment, never held
    // whole; nothing for NULL. Other types throw FbError.
    void ReadBlob(const BlobSink& sink) const;
    // The CHAR (padded) or VARCHAR bytes of the current row in place, valid
    // until the next fetch; empty for NULL. Other types throw FbError.
    std::string_view BytesView() const;

    unsigned SqlType() const;         // SQL_VARYING, SQL_INT64, ... (ibase.h)
    int Scale() const;
    int SubType() const;
    bool IsBlob() const;

private:
    const unsigned char* Data() const;
    Query* q_;
    unsigned index_;
    std::string name_;
};

class Query {
public:
    explicit Query(Database* db = nullptr, Transaction* tr = nullptr);
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    void SetDatabase(Database* db);
    void SetTransaction(Transaction* tr);
    Database* GetDatabase() const { return db_; }
    Transaction* GetTransaction() const { return tr_; }

    SqlText SQL;
    // Off: the text is sent as it is and takes no parameters (":x" in
    // EXECUTE BLOCK bodies, for instance).
    bool ParamCheck = true;

    // Parameters of the current text (parsed on first use).
    Param& ParamByName(const std::string& name);
    Param* FindParam(const std::string& name);
    std::size_t ParamCount();
    Param& Params(std::size_t i);

    void Prepare();
    bool Prepared() const { return stmt_ != nullptr; }
    void Unprepare();

    // Executes the statement in its transaction (which must be active). A
    // SELECT opens its cursor and reads the first row; EXECUTE PROCEDURE
    // with outputs gives its one row.
    void ExecQuery();
    void Open() { ExecQuery(); }
    void ExecSQL() { ExecQuery(); }
    bool Eof() const { return eof_; }
    bool Active() const { return active_; }
    void Next();
    // Closes the cursor; the statement stays prepared.
    void Close();

    std::size_t FieldCount() const { return fields_.size(); }
    Field& Fields(std::size_t i) { return fields_.at(i); }
    Field& FieldByName(const std::string& name);   // throws FbError when absent
    Field* FindField(const std::string& name);
    // Rows inserted, updated or deleted by the last execution.
    std::int64_t RowsAffected() const { return rowsAffected_; }

    // Layer internals.
    void CloseForTransactionEnd();   // the transaction ends: drop the cursor
    void ReleaseForDatabaseClose();  // the connection ends: drop everything
    void ForgetDatabase() { db_ = nullptr; }   // the database object is being destroyed
    const unsigned char* RowBuffer() const { return outBuf_.data(); }
    Firebird::IMessageMetadata* OutputMetadata() const { return outMeta_; }
    // A field's column; fields and columns are made together, one each.
    const ColumnInfo& Column(unsigned index) const { return columns_[index]; }

private:
    void ParseIfNeeded();
    void Check() const;
    void ReleaseCursor();
    std::vector<unsigned char> BuildInput(Firebird::IMessageMetadata*& meta);
    std::string ReadBlob(unsigned index) const;
    void ReadBlobSegments(unsigned index, const BlobSink& sink) const;
    friend class Field;

    Database* db_ = nullptr;
    Transaction* tr_ = nullptr;
    std::uint64_t parsedVersion_ = static_cast<std::uint64_t>(-1);
    bool parsedCheck_ = true;
    std::string parsedText_;
    std::vector<std::string> positions_;
    std::vector<std::unique_ptr<Param>> params_;
    Firebird::IStatement* stmt_ = nullptr;
    Firebird::IMessageMetadata* inMeta_ = nullptr;
    Firebird::IMessageMetadata* outMeta_ = nullptr;
    Firebird::IResultSet* cursor_ = nullptr;
    Firebird::IStatus* fetchStatus_ = nullptr;   // the status of the row fetches, made once
    Transaction* cursorTr_ = nullptr;
    unsigned statementType_ = 0;
    std::vector<unsigned char> outBuf_;
    std::vector<Field> fields_;
    std::vector<ColumnInfo> columns_;
    bool eof_ = true;
    bool active_ = false;
    bool hasRow_ = false;
    std::int64_t rowsAffected_ = 0;
};

}  // namespace platform::fb
