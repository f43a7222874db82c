#pragma once
// Creates empty control, company and file-manager databases from the SQL
// files of schema/ by running them through Debian's isql-fb (embedded engine,
// no server). The SQL files are UTF-8; isql gets them in CP932 with the
// connection character set SJIS_0208. Database paths never go into that text:
// the engine's client library creates the file, and isql gets its path on
// the command line.
#include <stdexcept>
#include <string>

namespace schematool {

enum class DbKind { Control, Company, FileMan };

class SchemaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// "control", "company", "fileman"; throws SchemaError for any other word.
DbKind ParseDbKind(const std::string& word);
const char* DbKindName(DbKind kind);

// The schema folder: $HX_SCHEMA_DIR when set, else schema/ of the source tree.
std::string DefaultSchemaDir();
// control.sql, company.sql or fileman.sql in the folder.
std::string SchemaFile(DbKind kind, const std::string& schemaDir = DefaultSchemaDir());

// A text as an SQL string literal: in single quotes, quotes doubled.
std::string SqlQuote(const std::string& text);

// The database user that owns the objects the tool creates: the program's
// default database user (SystemDef.DbUser), so that its connections may use
// them. The embedded engine takes the name as given, without a password.
constexpr const char* DefaultDbOwner = "HALVEX";

struct IsqlResult {
    int exitCode = -1;
    std::string output;   // stdout and stderr, converted to UTF-8
    bool Ok() const { return exitCode == 0; }
};

// Runs a UTF-8 script through "isql-fb -q -bail -ch SJIS_0208 -user <user>";
// with a database path the script runs connected to it, without one the
// script names its database itself (CREATE DATABASE or CONNECT).
// Throws SchemaError when isql cannot be started or the script has a
// character CP932 cannot hold.
IsqlResult RunIsql(const std::string& utf8Script, const std::string& database = {},
                   const std::string& user = DefaultDbOwner);

// Turns the forced (synchronous) writes of a database on or off through gfix,
// signed on as user (the database's owner: the embedded engine grants that
// change to no one else but root).
// Without them the engine does not wait for the disk on every page write:
// much faster for bulk loads and scratch test data, not safe against a crash.
void SetForcedWrites(const std::string& path, bool on, const std::string& user = DefaultDbOwner);

// Throws SchemaError naming the path when it holds a character without a
// Shift-JIS form: the program cannot use such a path.
void RefuseUnusablePath(const std::string& path);

// Creates the database file (which must not exist) with the schema of the kind:
// page size 8192, dialect 3, default character set SJIS_0208. The schema runs
// without forced writes; they are switched on at the end when forcedWrites is
// set. The owner owns the database and every object in it. The path may hold
// any character with a Shift-JIS form; another is refused.
// Throws SchemaError with isql's output on failure.
void CreateDatabase(DbKind kind, const std::string& path, const std::string& schemaDir = DefaultSchemaDir(),
                    bool forcedWrites = true, const std::string& owner = DefaultDbOwner);

}  // namespace schematool
