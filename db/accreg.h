#pragma once
// Statement factories bound to the data module's databases, and the typed
// per-company settings of ACCREG and ACCREG_BLOB_BINARY.
//
// Transaction rule of the store routines: when IBTransactionDAT is not active
// they start it and commit it at the end (rolling back on an error, which then
// reaches the caller); inside the caller's open transaction they neither commit
// nor roll back.
#include "db/variant.h"
#include "platform/firebird/query.h"

#include <cstdint>
#include <memory>
#include <string>

// A new query with an empty text: "ACCDEF" (exactly) binds it to the control
// database and IBTransactionDEF; any other name to the company database and
// IBTransactionDAT, or IBTransactionDATSS when snapshot is set. Null when the
// data module is missing or binding fails.
std::unique_ptr<platform::fb::Query> CreateAccQuery(const std::string& databaseName, bool snapshot);
// The same for a plain statement; only mode 1 selects IBTransactionDATSS.
std::unique_ptr<platform::fb::Query> CreateAccSQL(const std::string& databaseName, std::uint8_t mode);

// Type words: "文字", "論理", "日付", "整数", "金額", "実数", "日時".
// Reads a setting, inserting it with the default text when missing. An empty
// stored text reads as " "; the value is converted by the requested word; a
// word outside the list gives the text "Data Type Error".
TVariant GetAccReg(const std::string& group, const std::string& code, const std::string& typeWord,
                   const std::string& defaultText);
// The same read that leaves the database as it is: a missing setting reads
// as the default text and is not inserted.
TVariant PeekAccReg(const std::string& group, const std::string& code, const std::string& typeWord,
                    const std::string& defaultText);
// Writes a setting (insert with the type word, or update of ATEXT only). A
// word outside the list writes NULL.
void PutAccReg(const std::string& group, const std::string& code, const std::string& typeWord, const TVariant& value);
void DeleteAccReg(const std::string& group, const std::string& code);

// Pictures ("画像", "BMP", "JPG": the value is a file path) and memo texts
// ("メモ") of ACCREG_BLOB_BINARY. A picture is read back into a new file of
// SystemDef.WinTempFolder ("accreg-yyyymmddhhnnss[-n].bmp/.jpg", never one
// that exists) and its path returned; a memo as its lines each ended by CR LF.
TVariant GetAccRegBlob(const std::string& group, const std::string& key, const std::string& typeWord);
void PutAccRegBlob(const std::string& group, const std::string& key, const std::string& typeWord, const TVariant& value);

bool RegTextToBool(const std::string& text);
std::string BoolToRegText(bool flag);
// The text of a string list holding text: its lines, each ended by CR LF.
std::string StringListText(const std::string& text);
