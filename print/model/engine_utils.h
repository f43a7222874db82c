#pragma once
// Small services of the print engine: its error log, special folders and the
// field splitter of its text files.
#include <span>
#include <string>
#include <string_view>

// Special folders the engine asks for (the shell's CSIDL numbers).
constexpr int CSIDL_PERSONAL = 0x0005;
constexpr int CSIDL_APPDATA = 0x001A;
constexpr int CSIDL_LOCAL_APPDATA = 0x001C;
constexpr int CSIDL_COMMON_APPDATA = 0x0023;
constexpr int CSIDL_COMMON_DOCUMENTS = 0x002E;

// Path of a special folder; no folder is created. For a folder this system
// does not know an error box is shown and path stays unchanged (False).
bool GetShellFolderPath(int csidl, std::string& path);

// The engine's one error log: appends "yy/mm/dd hh:nn:ss  " and the text as a
// line to Kestrane_Error.log in the documents folder. Never raises.
void WriteKestraneLog(std::string_view text);
// The same with the engine's "%s:%s" of a routine tag and an error message.
void WriteKestraneError(std::string_view tag, std::string_view message);
// Full path of the log file.
std::string KestraneLogFile();

// A regular file at path (false for an empty path).
bool FileExists(const std::string& path);

// The number in text, 0 when it is none.
double StrToFloatZero(std::string_view text);

// Splits line at delimiter into fields[0], fields[1] ... after removing
// everything from the first "//" on; returns the number of delimiters (the
// index of the last field), 0 for an empty rest (fields untouched then).
// Fields past the end of the span are dropped, never written.
int SplitLine(std::string_view line, std::string_view delimiter, std::span<std::string> fields);
// Field n (from 0) of the line, blanks trimmed at both ends; empty when the
// line has fewer than n + 1 fields. Reads at most 101 fields.
std::string GetLineField(std::string_view line, std::string_view delimiter, int n);
