/*
 * Keeps a text file in memory as a list of UTF-8 lines and moves it to and from disk as Shift-JIS,
 * with header and text rules for derived loaders to share. For writing, AddHeaderLines comes
 * first, records are appended to Lines, and SaveLines stores the result. For reading, LoadLines
 * fills Lines and CheckHeader then decides whether the file is of the loader's kind. The five
 * statements follow the database and transaction set last.
 */
#include "comm/exchange/file_loader.h"

#include "db/common/accrecord.h"
#include "db/common/string_utils.h"
#include "db/data_module.h"
#include "platform/datetime.h"
#include "platform/durable_file.h"
#include "platform/sjis.h"

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace {

// AddHeaderLines writes this prefix and CheckHeader compares the whole line exactly, so a change
// of spacing here would make files saved earlier unrecognised.
const char* const kKindLine = "// ファイル種別: ";
const char* const kVersionLine = "// ファイルVer : ";

std::string DataTypeText(int dataType)
{
    switch (dataType) {
    case 1: return "法人";
    case 2: return "個人";
    case 3: return "医療法人";
    default: return "不明";
    }
}

bool StartsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

}  // namespace

TBaseLoader::TBaseLoader()
{
    OpCode = SystemDef.OpCode;
    // The statements must exist before SetDatabase and SetTransaction, which dereference each of
    // them.
    for (auto& q : sql_) q = std::make_unique<platform::fb::Query>();
    if (DM) {
        SetDatabase(&DM->IBDatabaseDAT);
        SetTransaction(&DM->IBTransactionDAT);
    }
}

TBaseLoader::~TBaseLoader() = default;

void TBaseLoader::SetDatabase(platform::fb::Database* db)
{
    db_ = db;
    for (auto& q : sql_) q->SetDatabase(db);
}

void TBaseLoader::SetTransaction(platform::fb::Transaction* transaction)
{
    tr_ = transaction;
    for (auto& q : sql_) q->SetTransaction(transaction);
}

void TBaseLoader::AddHeaderLines()
{
    if (!FileKind.empty()) Lines.push_back(kKindLine + FileKind);
    if (!FileVersion.empty()) Lines.push_back(kVersionLine + FileVersion);
    Lines.push_back("// データ名    : " + AccInf.SHOUGOU);
    Lines.push_back("// データ種別  : " + DataTypeText(AccInf.DATATYPE));
    Lines.push_back("// データVer   : ");
    Lines.push_back("// 作成日      : " + platform::FormatDateTime("yyyy/mm/dd", platform::Today()));
}

int TBaseLoader::MajorVersion(const std::string& version)
{
    // Exactly one dot and a wholly numeric part before it are required: "1.1" gives 1, while "2",
    // "1.2.3" and "1a.0" give 0.
    const std::size_t dot = version.find('.');
    if (dot == std::string::npos || version.find('.', dot + 1) != std::string::npos) return 0;
    try {
        std::size_t used = 0;
        const std::string head = version.substr(0, dot);
        const int major = std::stoi(head, &used);
        return used == head.size() ? major : 0;
    } catch (const std::exception&) {
        return 0;
    }
}

bool TBaseLoader::CheckHeader() const
{
    bool kindFound = false;
    for (const auto& line : Lines) kindFound = kindFound || line == kKindLine + FileKind;
    if (!kindFound) return false;
    if (!CheckVersion) return true;
    // Each version line with a value must agree in the major number, so for a 1.1 loader 1.0
    // passes and 2.0 fails. A file with no version line, or only a blank one, passes.
    for (const auto& line : Lines) {
        if (!StartsWith(line, kVersionLine)) continue;
        const std::string version = TrimFullWidth(line.substr(std::strlen(kVersionLine)));
        if (version.empty()) continue;
        if (MajorVersion(version) != MajorVersion(FileVersion)) return false;
    }
    return true;
}

std::string TBaseLoader::EncodeText(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '\t' || c == '\r' || c == '\n') continue;
        if (c == '"') out += "''";
        else out += c;
    }
    return out;
}

std::string TBaseLoader::DecodeText(const std::string& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\r' || c == '\n') continue;
        // Pairs are taken from the left, so three apostrophes become a double quote followed by
        // one apostrophe.
        if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {
            out += '"';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

bool TBaseLoader::LoadLines(const std::string& fileName)
{
    Lines.clear();
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (in.bad()) return false;
    const std::string text = platform::SjisToUtf8(bytes.str());
    std::size_t start = 0;
    // A last line without a line end is still taken, and a line end at the very end of the file
    // adds no empty line.
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        Lines.push_back(std::move(line));
        start = end + 1;
    }
    return true;
}

void TBaseLoader::SaveLines(const std::string& fileName) const
{
    std::string text;
    for (const auto& line : Lines) text += line + "\r\n";
    std::string bytes;
    // The whole text is converted before the file is touched, so a character that Shift-JIS lacks
    // leaves an existing file as it was.
    if (!platform::TryUtf8ToSjis(text, bytes))
        throw std::runtime_error("辞書ファイルに Shift-JIS で書けない文字があります。文字を確かめてください。");
    if (platform::WriteFileDurable(fileName, bytes) != 0)
        throw std::runtime_error("ファイル「" + fileName + "」を書き込めませんでした。保存先の空き容量と権限を確かめてください。");
}
