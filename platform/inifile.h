#pragma once
// Ini files with the Windows private-profile behaviour the system relies on:
// section and key names compare case-insensitively, a missing key gives the
// caller's default, values are trimmed and lose one pair of enclosing quotes,
// a write changes only its own line and reaches the disk at once. On disk the
// file is CP932 with CR LF; the interface speaks UTF-8.
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {

class IniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // Reads the file when it exists; a missing file is an empty ini file
    // that the first write creates (the folder must exist).
    explicit IniFile(std::string path);

    const std::string& FileName() const { return path_; }
    bool Exists() const;   // the file is on disk

    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Decimal, or hexadecimal with "$" or "0x"; anything else gives the default.
    long long ReadInteger(const std::string& section, const std::string& key, long long def) const;
    // A number: non-zero is true; anything else gives the default.
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Writes through to the disk; throws IniFileError when the file cannot be
    // written and SjisEncodeError for text CP932 cannot hold (nothing is written then).
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, long long value);
    void WriteBool(const std::string& section, const std::string& key, bool value);   // "1" / "0"

    bool SectionExists(const std::string& section) const;
    bool ValueExists(const std::string& section, const std::string& key) const;
    std::vector<std::string> ReadSections() const;
    std::vector<std::string> ReadSection(const std::string& section) const;         // key names
    std::vector<std::string> ReadSectionValues(const std::string& section) const;   // "key=value"
    void EraseSection(const std::string& section);
    void DeleteKey(const std::string& section, const std::string& key);

    // Re-reads the file from disk (another process may have written it).
    void Reload();

private:
    struct Line {
        std::string raw;       // CP932 bytes as on disk, without the line end
        enum Kind { Other, Section, Key } kind = Other;
        std::string name;      // section or key name, UTF-8, trimmed
        std::string value;     // key value, UTF-8, trimmed and unquoted
    };
    static Line Parse(std::string raw);
    static Line MakeKeyLine(const std::string& key, const std::string& value);
    // Index of the section header line, or -1.
    long FindSection(const std::string& section) const;
    // Index of the key line inside the section starting at header, or -1.
    long FindKey(long header, const std::string& key) const;
    long SectionEnd(long header) const;   // one past the section's last line
    void Save() const;

    std::string path_;
    std::vector<Line> lines_;
};

// ASCII case-insensitive equality, as the profile functions compare names.
bool SameTextAscii(const std::string& a, const std::string& b);

}  // namespace platform
