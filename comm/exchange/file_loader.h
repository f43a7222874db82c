#pragma once
// TBaseLoader: the base of the program's commented text-file loaders. The
// file is Shift-JIS with CR LF; inside, its lines are UTF-8. Header lines
// begin with "//"; records are comma-separated, texts in double quotes.
#include "db/text_splitters.h"
#include "platform/firebird/database.h"
#include "platform/firebird/query.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class TBaseLoader {
public:
    // Five statements on the data module's company database and its transaction.
    TBaseLoader();
    virtual ~TBaseLoader();
    TBaseLoader(const TBaseLoader&) = delete;
    TBaseLoader& operator=(const TBaseLoader&) = delete;

    std::string FileKind;
    std::string FileVersion;
    bool CheckVersion = true;
    int OpCode = 0;
    std::vector<std::string> Lines;
    std::string QuoteText = "\"";
    char Separator = ',';
    TMojiBunkatu Splitter;

    void SetDatabase(platform::fb::Database* db);
    void SetTransaction(platform::fb::Transaction* transaction);

    // Data records of the line list.
    virtual int GetRecordCount() { return 0; }

    // The header comment lines (kind and version only when set).
    void AddHeaderLines();
    // The kind line must be there; with CheckVersion, a version line must
    // have the loader's major number.
    bool CheckHeader() const;

    // Tab, CR and LF removed; a double quote as two apostrophes. Decoding
    // removes the same and turns two apostrophes back into a double quote.
    static std::string EncodeText(const std::string& text);
    static std::string DecodeText(const std::string& text);
    // The text in quotes (not encoded).
    std::string Quoted(const std::string& text) const { return QuoteText + text + QuoteText; }
    // The major number of "n.m"; 0 for any other form.
    static int MajorVersion(const std::string& version);

    // Reads the file into the line list; false when it cannot be read.
    bool LoadLines(const std::string& fileName);
    // Writes the line list beside the file, flushed and renamed over it;
    // throws std::runtime_error on a failure.
    void SaveLines(const std::string& fileName) const;

protected:
    platform::fb::Database* db_ = nullptr;
    platform::fb::Transaction* tr_ = nullptr;
    std::array<std::unique_ptr<platform::fb::Query>, 5> sql_;
};
