#pragma once
// The data password of a company data set. Data of version 7 and later keeps
// it scrambled (db/common/scrambler.h) in the ACCREG item データパスワードV2;
// older data keeps it in clear in データパスワード.
#include <string>

// The scrambler key of the stored form. Values already stored depend on it:
// change it only together with every stored value.
inline constexpr const char* DataPasswordKeyDefault = "trundle";
// Padded and plain-text length of the scrambled form.
inline constexpr int DataPasswordCodedLength = 8;

// The key in use: $HX_DATA_PASSWORD_KEY when set and not empty, else the default.
std::string DataPasswordScramblerKey();

// Decodes a stored (already trimmed) V2 text. An empty text is no password
// (True, empty result). False when the text holds a character outside the
// scrambler's alphabet or decodes to nothing: such data must not be opened.
bool DecodeDataPasswordV2(const std::string& stored, std::string& password);
// The stored V2 form of a password.
std::string EncodeDataPasswordV2(const std::string& password);
