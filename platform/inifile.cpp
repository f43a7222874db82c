/*
 * Keeps an ini file in memory as a list of lines, each with its original Shift-JIS bytes and the
 * UTF-8 name and value parsed from them. Reads search this list and never go back to the disk, so
 * changes made by others appear only after Reload. Every write changes the list and then saves the
 * whole file, putting the old list back if saving fails. Untouched lines keep their bytes, and
 * with them their comments and spacing.
 */
#include "platform/inifile.h"

#include "platform/durable_file.h"
#include "platform/sjis.h"
#include "platform/system_error_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string Trim(const std::string& s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return s.substr(b, e - b);
}

}  // namespace

bool SameTextAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        // Folds A to Z only; the bytes of other UTF-8 characters must match exactly, so full-width
        // letters stay case-sensitive.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

IniFile::IniFile(std::string path) : path_(std::move(path)) { Reload(); }

bool IniFile::Exists() const
{
    struct stat st{};
    return ::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void IniFile::Reload()
{
    lines_.clear();
    std::ifstream in(path_, std::ios::binary);
    // A file that cannot be opened reads as empty, so every lookup gives its default.
    if (!in) return;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string data = ss.str();
    std::size_t pos = 0;
    while (pos < data.size()) {
        // Splitting the raw bytes is sound because no second byte of a Shift-JIS character is as
        // low as a newline.
        std::size_t nl = data.find('\n', pos);
        std::size_t end = nl == std::string::npos ? data.size() : nl;
        std::string raw = data.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        lines_.push_back(Parse(std::move(raw)));
        // A final line without a newline is kept, and a final newline adds no empty line.
        pos = nl == std::string::npos ? data.size() : nl + 1;
    }
}

IniFile::Line IniFile::Parse(std::string raw)
{
    Line line;
    line.raw = std::move(raw);
    // Decoded before the search for brackets, since the second byte of a Shift-JIS character can
    // equal "]".
    const std::string text = Trim(SjisToUtf8(line.raw));
    if (text.empty() || text[0] == ';') return line;
    if (text[0] == '[') {
        const std::size_t close = text.find(']');
        line.kind = Line::Section;
        // A header without "]" takes the rest of the line as its name.
        line.name = Trim(text.substr(1, close == std::string::npos ? std::string::npos : close - 1));
        return line;
    }
    // The first "=" divides, so "a=b=c" is key a with value "b=c". A line without one is kept but
    // is not a key.
    const std::size_t eq = text.find('=');
    if (eq == std::string::npos) return line;
    line.kind = Line::Key;
    line.name = Trim(text.substr(0, eq));
    std::string value = Trim(text.substr(eq + 1));
    // One pair of matching quotes is removed, which lets a value keep blanks at its ends. The size
    // test stops a lone quote from counting as a pair.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.value = value;
    return line;
}

IniFile::Line IniFile::MakeKeyLine(const std::string& key, const std::string& value)
{
    Line line;
    line.raw = Utf8ToSjis(key + "=" + value);
    line.kind = Line::Key;
    line.name = Trim(key);
    // The value is parsed back from the encoded line, so memory holds what a Reload would give: "
    // x " reads as "x" at once.
    line.value = Parse(line.raw).value;
    return line;
}

long IniFile::FindSection(const std::string& section) const
{
    // The first match wins; when a section name occurs twice, the keys under the second header are
    // not found by name.
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && SameTextAscii(lines_[i].name, section)) return static_cast<long>(i);
    return -1;
}

long IniFile::SectionEnd(long header) const
{
    // Gives the index of the next header, or the number of lines for the last section. The caller
    // must pass a real header, not -1.
    std::size_t i = static_cast<std::size_t>(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section) ++i;
    return static_cast<long>(i);
}

long IniFile::FindKey(long header, const std::string& key) const
{
    // Takes the -1 of FindSection, so callers can chain the two without a test between them.
    if (header < 0) return -1;
    const long end = SectionEnd(header);
    for (long i = header + 1; i < end; ++i)
        if (lines_[i].kind == Line::Key && SameTextAscii(lines_[i].name, key)) return i;
    return -1;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const
{
    const long k = FindKey(FindSection(section), key);
    return k < 0 ? def : lines_[k].value;
}

long long IniFile::ReadInteger(const std::string& section, const std::string& key, long long def) const
{
    const std::string s = ReadString(section, key, "");
    // A key with an empty value is treated like a missing one.
    if (s.empty()) return def;
    const char* p = s.c_str();
    int base = 10;
    bool neg = false;
    // The sign is taken off before the prefix test so that "-$10" gives -16.
    if (*p == '-' || *p == '+') neg = *p++ == '-';
    if (*p == '$') { base = 16; ++p; }
    else if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) { base = 16; p += 2; }
    if (!*p) return def;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(p, &end, base);
    // strtoll accepts a sign of its own, so "--5" must be refused here. Trailing text and overflow
    // also give the default, never a partial number.
    if (errno != 0 || *end != '\0' || *p == '-' || *p == '+') return def;
    return neg ? -v : v;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const
{
    // Only numbers count: "2" is true, while a word such as "yes" gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value)
{
    Line line = MakeKeyLine(key, value);   // encodes first: a bad character leaves everything unchanged
    std::vector<Line> before = lines_;
    long header = FindSection(section);
    if (header < 0) {
        // Puts a blank line before the new section unless the file is empty or already ends with
        // one.
        if (!lines_.empty() && !Trim(SjisToUtf8(lines_.back().raw)).empty()) lines_.push_back(Parse(""));
        lines_.push_back(Parse(Utf8ToSjis("[" + section + "]")));
        lines_.push_back(std::move(line));
    } else if (const long k = FindKey(header, key); k >= 0) {
        // The whole line is replaced, so the key takes the spelling of the caller and loses any
        // spacing around "=".
        lines_[k] = std::move(line);
    } else {
        // After the section's last non-blank line.
        long at = SectionEnd(header);
        while (at - 1 > header && lines_[at - 1].kind == Line::Other && Trim(SjisToUtf8(lines_[at - 1].raw)).empty()) --at;
        // With a header at 0, keys at 1 and 2, a blank at 3 and the next header at 4, the new key
        // goes in at 3 and the blank still separates the sections.
        lines_.insert(lines_.begin() + at, std::move(line));
    }
    try {
        Save();
    } catch (...) {
        // Without this, reads would return a value that never reached the file.
        lines_ = std::move(before);
        throw;
    }
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, long long value)
{
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value)
{
    WriteString(section, key, value ? "1" : "0");
}

bool IniFile::SectionExists(const std::string& section) const { return FindSection(section) >= 0; }

bool IniFile::ValueExists(const std::string& section, const std::string& key) const
{
    return FindKey(FindSection(section), key) >= 0;
}

std::vector<std::string> IniFile::ReadSections() const
{
    std::vector<std::string> out;
    for (const Line& l : lines_)
        if (l.kind == Line::Section) out.push_back(l.name);
    return out;
}

std::vector<std::string> IniFile::ReadSection(const std::string& section) const
{
    std::vector<std::string> out;
    const long header = FindSection(section);
    if (header < 0) return out;
    for (long i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Line::Key) out.push_back(lines_[i].name);
    return out;
}

std::vector<std::string> IniFile::ReadSectionValues(const std::string& section) const
{
    std::vector<std::string> out;
    const long header = FindSection(section);
    if (header < 0) return out;
    for (long i = header + 1, end = SectionEnd(header); i < end; ++i)
        if (lines_[i].kind == Line::Key) out.push_back(lines_[i].name + "=" + lines_[i].value);
    return out;
}

void IniFile::EraseSection(const std::string& section)
{
    const long header = FindSection(section);
    if (header < 0) return;
    std::vector<Line> before = lines_;
    // Removes everything up to the next header, including comments and blank lines; a second
    // section of the same name stays.
    lines_.erase(lines_.begin() + header, lines_.begin() + SectionEnd(header));
    try { Save(); } catch (...) { lines_ = std::move(before); throw; }
}

void IniFile::DeleteKey(const std::string& section, const std::string& key)
{
    const long k = FindKey(FindSection(section), key);
    // Nothing to delete means no save, so the file is not rewritten.
    if (k < 0) return;
    std::vector<Line> before = lines_;
    lines_.erase(lines_.begin() + k);
    try { Save(); } catch (...) { lines_ = std::move(before); throw; }
}

void IniFile::Save() const
{
    std::string data;
    for (const Line& l : lines_) {
        // Each line gets CRLF, so a file read with bare newlines is converted by the first write.
        data += l.raw;
        data += "\r\n";
    }
    // Written beside it, flushed and renamed over it, keeping its mode, so
    // that a reader never sees half a file and a failure keeps the old one.
    if (const int err = WriteFileDurable(path_, data); err != 0)
        throw IniFileError("ini ファイルに書き込めません: " + path_ + "（" + SystemErrorText(err) + "）");
}

}  // namespace platform
