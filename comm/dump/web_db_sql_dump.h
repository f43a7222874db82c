#pragma once
// The SQL dump of the connected company database (hxacc.sql) for the web
// analysis service: a MySQL script that re-creates the service's database,
// runs the installed table script, empties and refills the catalogue's tables
// and ends with the installed index script. Rows are written as the query
// reads them; nothing is kept after its row is written.
#include "platform/datetime.h"
#include "platform/firebird/query.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// How one selected column is written (see FieldText).
enum class TDumpForm {
    P,   // the database's text, unquoted; NULL null
    Q,   // the database's text escaped, between quotes; NULL ''
    T,   // the text escaped, between quotes; NULL null
    N,   // the database's text, unquoted; NULL null
    D,   // the date-time between quotes, clamped; NULL '0000-00-00 00:00:00'
    C,   // a colour as R*65536+G*256+B; NULL 0
    I,   // the text as an integer (0 when it is none); NULL 0
};

class TWebDbSqlDump {
public:
    // Fixes the paths, the version text and the job level from SystemDef and
    // AccInf, which must describe the connected company data set.
    TWebDbSqlDump();
    ~TWebDbSqlDump();
    TWebDbSqlDump(const TWebDbSqlDump&) = delete;
    TWebDbSqlDump& operator=(const TWebDbSqlDump&) = delete;

    // Writes the whole file at DumpPath. False at once when DatabaseName is
    // empty; False after the error box when writing fails (the transaction it
    // started is rolled back); throws std::runtime_error ending in
    // "が使用中です。" when the file cannot be opened for writing.
    bool WriteDump();

    bool OwnTransaction = false;
    std::string DataVersionText;
    std::string FileName = "hxacc.sql";
    std::string CreateScriptPath;
    std::string IndexScriptPath;
    std::string DumpPath;
    std::string DatabaseName;
    std::int16_t JobLevel = 200;
    int BatchRows = 100;
    bool NativeRows = false;

    // The value routines.
    // The database's text of a column: integers in decimal, scaled numbers
    // in their shortest form, floats with 15 digits, texts as stored, dates
    // "YYYY/MM/DD", date-times with " hh:mm:ss" unless at midnight.
    static std::string DbText(const platform::fb::Field& field);
    static std::string FieldText(const platform::fb::Field& field, TDumpForm form);
    // 'yyyy-mm-dd hh:nn:ss', clamped to 1970-01-02 .. 2038-01-01.
    static std::string DateText(TDateTime value);
    // A text for a MariaDB string literal: backslash, quotes, NUL, CR, LF and
    // Ctrl-Z written as their backslash escapes.
    static std::string EscapeText(const std::string& text);
    // An identifier between backticks, a backtick in it doubled.
    static std::string QuotedName(const std::string& name);
    static std::string ColorText(std::int64_t color);
    // A row text as the file holds it (UTF-8; the native code page when NativeRows).
    std::string EncodeRow(const std::string& text) const;

    // Used by the table catalogue while writing.
    platform::fb::Query& SectionQuery() { return query_; }
    // A line written as it is (native code page) or converted like a row.
    void WriteLine(const std::string& text, bool converted = false);
    void WriteText(const std::string& bytes);
    void LineEnd() { WriteText("\r\n"); }
    // Writes a statement: head lines before the first row, each row as given
    // (already converted), ";" after the last one; with batching a new
    // statement every BatchRows rows.
    class Statement {
    public:
        Statement(TWebDbSqlDump& dump, std::vector<std::string> head, bool batched);
        void Row(const std::string& convertedRow);
        // Closes the statement; a no-op when no row came.
        void End();
        long Rows() const { return rows_; }
    private:
        TWebDbSqlDump& dump_;
        std::vector<std::string> head_;
        bool batched_;
        long rows_ = 0;
        bool pending_ = false;   // a row written without its "," or ";"
    };

private:
    void WriteHeader(TDateTime start);
    void Banner(const std::string& title);
    void CopyScript(const std::string& path);
    void Flush();

    platform::fb::Query query_;
    std::FILE* file_ = nullptr;
    std::string buffer_;
};

// The 46 table sections of the dump, in order (web_db_dump_catalogue.cpp).
void WriteDumpSections(TWebDbSqlDump& dump);
