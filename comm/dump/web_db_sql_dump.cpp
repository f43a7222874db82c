/*
 * Writes a MySQL script to one file in a fixed order: header, table script, data sections, index
 * script. WriteDump drives the order and owns the file and, if none is active, the transaction the
 * sections are read in. The value routines turn columns into literals and Statement joins finished
 * rows into statements. All output passes through WriteText into one shared buffer, which Flush
 * empties into the file, so the order of calls is the order in the file.
 */
#include "comm/dump/web_db_sql_dump.h"

#include "db/common/accrecord.h"
#include "db/common/utils_files.h"
#include "db/data_module.h"
#include "db/fb_error_handler.h"
#include "platform/private_files.h"
#include "platform/sjis.h"
#include "platform/system_error_text.h"
#include "ui/model/colors.h"

#include <ibase.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

using namespace platform;

namespace {

const char* const kBanner = "-- ==============================================";
const char* const kDumpFailed = "SQLDumpファイルの作成に失敗しました。";
// Values on or before the first and from the last are written as these.
const char* const kLowDate = "'1970-01-02 00:00:00'";
const char* const kHighDate = "'2038-01-01 00:00:00'";

constexpr TDateTime kEpoch = 25569.0;       // 1970-01-01 00:00:00
constexpr TDateTime kEpochEnd = 50406.0;    // 2038-01-01 00:00:00
constexpr std::size_t kFlushBytes = 1 << 16;

// TDateTime counts days, so a second is 1/86400. Rounding keeps the midnight test and the clamp
// free of fractions: 0.4 seconds past midnight becomes midnight.
TDateTime ToSeconds(TDateTime v) { return std::round(v * 86400.0) / 86400.0; }

// A text the native code page cannot hold is written whole in UTF-8 instead of ending the dump.
std::string Native(const std::string& utf8)
{
    std::string out;
    return TryUtf8ToSjis(utf8, out) ? out : utf8;
}

// Ignores fractions of a second, so callers round with ToSeconds first.
bool TimeOfDayZero(TDateTime v)
{
    const TimeParts t = DecodeTime(v);
    return t.hour == 0 && t.minute == 0 && t.second == 0;
}

// The clamp shared by form D and DateText: the text stays for values strictly inside.
std::string Clamped(TDateTime v, const std::string& quotedText)
{
    // Both bounds are inclusive: 25569.0 itself gives the low text and 50406.0 the high one.
    if (v <= kEpoch) return kLowDate;
    if (v >= kEpochEnd) return kHighDate;
    return quotedText;
}

}  // namespace

// Binds query_ to the data module's database and transaction, so DM must exist before a dump
// object is made.
TWebDbSqlDump::TWebDbSqlDump() : query_(&DM->IBDatabaseDAT, &DM->IBTransactionDAT)
{
    DataVersionText = SystemDef.DataVersion;
    if (DataVersionText.empty())
        DataVersionText = std::to_string(AccInf.DataVerMajor) + "." + std::to_string(AccInf.DataVerMinor1) + "." +
                          std::to_string(AccInf.DataVerMinor2);
    CreateScriptPath = SystemDef.InstallFolder + "/init/tesvora_empty_data.sql";
    IndexScriptPath = SystemDef.InstallFolder + "/init/tesvora_empty_index.sql";
    // FileName is read here only; changing it later does not move DumpPath.
    DumpPath = SystemDef.TempFolder + "/HalvexTesvora_Sql/" + FileName;
    JobLevel = AccInf.DATATYPE == 3 ? 1200 : 200;
}

TWebDbSqlDump::~TWebDbSqlDump()
{
    // Still open only when WriteDump was left by something its handler does not catch; its own
    // exits set file_ to null.
    if (file_) std::fclose(file_);
}

// ---- value routines ----

std::string TWebDbSqlDump::DbText(const platform::fb::Field& field)
{
    // NULL and an empty text look alike in the result, so a caller that must tell them apart tests
    // IsNull itself, as FieldText does.
    if (field.IsNull()) return std::string();
    switch (field.SqlType()) {
    case SQL_TYPE_DATE: return FormatDateTime("yyyy/mm/dd", field.AsDateTime());
    case SQL_TIMESTAMP: {
        const TDateTime v = ToSeconds(field.AsDateTime());
        return FormatDateTime(TimeOfDayZero(v) ? "yyyy/mm/dd" : "yyyy/mm/dd hh:nn:ss", v);
    }
    default: return field.AsString();
    }
}

std::string TWebDbSqlDump::FieldText(const platform::fb::Field& field, TDumpForm form)
{
    const bool null = field.IsNull();
    switch (form) {
    case TDumpForm::P:
    // Neither quoted nor escaped, so these forms suit only columns whose text is a valid bare
    // literal, such as numbers.
    case TDumpForm::N: return null ? "null" : DbText(field);
    case TDumpForm::Q: return null ? "''" : "'" + EscapeText(DbText(field)) + "'";
    case TDumpForm::T: return null ? "null" : "'" + EscapeText(DbText(field)) + "'";
    case TDumpForm::D:
        if (null) return "'0000-00-00 00:00:00'";
        // Only real date columns are clamped: 1965/04/01 becomes '1970-01-02 00:00:00', while
        // 2024/03/05 at midnight stays '2024/03/05'. A column of another type goes out as escaped
        // text.
        if (field.SqlType() == SQL_TYPE_DATE || field.SqlType() == SQL_TIMESTAMP)
            return Clamped(ToSeconds(field.AsDateTime()), "'" + DbText(field) + "'");
        return "'" + EscapeText(DbText(field)) + "'";
    case TDumpForm::C: return null ? "0" : ColorText(field.AsInt64());
    case TDumpForm::I: {
        if (null) return "0";
        std::string t = DbText(field);
        const auto b = t.find_first_not_of(' ');
        const auto e = t.find_last_not_of(' ');
        t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
        std::int64_t v = 0;
        const auto r = std::from_chars(t.data(), t.data() + t.size(), v);
        // The whole trimmed text must be one number in range: " 12 " gives 12, but "12a", "1.5"
        // and "+5" give 0, since from_chars stops early or takes no plus sign.
        if (t.empty() || r.ec != std::errc() || r.ptr != t.data() + t.size()) v = 0;
        return std::to_string(v);
    }
    }
    return std::string();
}

std::string TWebDbSqlDump::DateText(TDateTime value)
{
    // Rounding comes before the clamp, so 2037-12-31 23:59:59.6 reaches the upper bound and is
    // written as kHighDate.
    const TDateTime v = ToSeconds(value);
    return Clamped(v, "'" + FormatDateTime("yyyy-mm-dd hh:nn:ss", v) + "'");
}

// Has to run before EncodeRow: in Shift-JIS a trail byte can equal the backslash, and escaping
// there would split characters.
std::string TWebDbSqlDump::EscapeText(const std::string& text)
{
    // UTF-8 inside: a lead or trail byte of a multi-byte character is never
    // an ASCII byte, so working on bytes is working on characters. Besides the
    // quotes and the backslash, the bytes the client does not carry as they
    // are: a raw NUL stops its load, a raw CR arrives as LF.
    std::string out;
    out.reserve(text.size() + 8);
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\'': out += "\\'"; break;
        case '"': out += "\\\""; break;
        case '\0': out += "\\0"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\x1a': out += "\\Z"; break;
        default: out += c; break;
        }
    }
    return out;
}

std::string TWebDbSqlDump::QuotedName(const std::string& name)
{
    std::string out = "`";
    for (char c : name) {
        out += c;
        if (c == '`') out += '`';
    }
    return out + "`";
}

std::string TWebDbSqlDump::ColorText(std::int64_t color)
{
    // Keeps the low 32 bits, so a stored -2147483643 becomes 0x80000005 and is looked up as system
    // colour 5.
    const auto c = static_cast<std::uint32_t>(color);
    std::uint32_t rgb;
    if ((c & 0xFF000000u) == 0x80000000u) {
        rgb = hxcolor::SystemColorRGB(c & 0xFFu);
    } else {
        // Stored colours keep red in the low byte.
        rgb = ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
    }
    return std::to_string(rgb);
}

std::string TWebDbSqlDump::EncodeRow(const std::string& text) const
{
    return NativeRows ? Native(text) : text;
}

// ---- output ----

void TWebDbSqlDump::WriteText(const std::string& bytes)
{
    buffer_ += bytes;
    if (buffer_.size() >= kFlushBytes) Flush();
}

void TWebDbSqlDump::WriteLine(const std::string& text, bool converted)
{
    // Unconverted lines ignore NativeRows. Text that the client must read in the rows' encoding
    // has to pass converted as true.
    WriteText(converted ? EncodeRow(text) : Native(text));
    LineEnd();
}

void TWebDbSqlDump::Flush()
{
    if (buffer_.empty()) return;
    // The buffer is cleared only after a full write; a short one throws and WriteDump's handler
    // takes over.
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
        throw std::runtime_error("ファイルに書き込めません: " + platform::SystemErrorText(errno));
    buffer_.clear();
}

// Keeps a reference to the dump and has no closing destructor, so the dump must outlive it and End
// must be called.
TWebDbSqlDump::Statement::Statement(TWebDbSqlDump& dump, std::vector<std::string> head, bool batched)
    : dump_(dump), head_(std::move(head)), batched_(batched)
{
}

void TWebDbSqlDump::Statement::Row(const std::string& convertedRow)
{
    if (pending_) {
        // The separator is written when the next row arrives, since only then is it known that one
        // follows. With BatchRows 100, row 101 finds rows_ at 100, ends the statement and repeats
        // the head. BatchRows must not be 0 when batched.
        if (batched_ && rows_ % dump_.BatchRows == 0) {
            dump_.WriteText(";");
            dump_.LineEnd();
            for (const std::string& line : head_) dump_.WriteLine(line);
        } else {
            dump_.WriteText(",");
        }
    } else {
        for (const std::string& line : head_) dump_.WriteLine(line);
    }
    dump_.WriteText(convertedRow);
    ++rows_;
    pending_ = true;
}

void TWebDbSqlDump::Statement::End()
{
    if (pending_) dump_.WriteText(";");
    pending_ = false;
}

void TWebDbSqlDump::WriteHeader(TDateTime start)
{
    WriteLine("-- ");
    WriteLine("-- Web Tesvora DataBase Dump");
    WriteLine("--   Application     : " + SystemDef.AppCaption + " (" + SystemDef.AppVersion + ")");
    WriteLine("--   DataBase Version: " + DataVersionText);
    WriteLine("--   Creation File   : " + DumpPath);
    WriteLine("--   Creation Date   : " + FormatDateTime("yyyy/mm/dd hh:nn:ss", start));
    WriteLine("--   mysql importline: mysql.exe -u root < \"" + DumpPath + "\"");
    WriteLine("-- ");
    WriteLine("");
    // The name in the rows' code page: the client reads the statements in it.
    const std::string n = QuotedName(DatabaseName);
    // Loading the script drops an existing database of this name with all its contents. USE
    // directs the statements that follow to the new one.
    WriteLine("DROP DATABASE /*!32312 IF EXISTS*/ " + n + ";", true);
    WriteLine("CREATE DATABASE /*!32312 IF NOT EXISTS*/ " + n +
                  " /*!40100 DEFAULT CHARACTER SET utf8 COLLATE utf8_unicode_ci */;",
              true);
    WriteLine("USE " + n + ";", true);
    WriteLine("");
}

// The title is written as it stands, so it must bring its own "--" to remain an SQL comment.
void TWebDbSqlDump::Banner(const std::string& title)
{
    WriteLine(kBanner);
    WriteLine(title);
    WriteLine(kBanner);
    WriteLine("");
}

void TWebDbSqlDump::CopyScript(const std::string& path)
{
    // Bytes unchanged, each line ending in CR LF.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("\"" + path + "\" を開けません。");
    std::string line;
    while (std::getline(in, line)) {
        // getline removes only the LF; without this a CR LF script would get a second CR from
        // LineEnd.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        WriteText(line);
        LineEnd();
    }
}

bool TWebDbSqlDump::WriteDump()
{
    if (DatabaseName.empty()) return false;
    std::error_code ec;
    std::filesystem::remove(DumpPath, ec);
    EnsureDirectory(std::filesystem::path(DumpPath).parent_path().string());
    file_ = platform::OpenNewFile(DumpPath);
    if (!file_) throw std::runtime_error(platform::SystemErrorText(errno) + "\r\n\"" + DumpPath + "\"が使用中です。");
    // An earlier run whose last Flush failed can have left bytes here.
    buffer_.clear();

    platform::fb::Transaction& tr = DM->IBTransactionDAT;
    OwnTransaction = false;
    try {
        const TDateTime start = Now();
        WriteHeader(start);
        Banner("--  Table Create");
        CopyScript(CreateScriptPath);
        LineEnd();
        Banner("--  ZaimuData Area");

        // A transaction that is already active is used and left open; only one started here is
        // committed or rolled back.
        OwnTransaction = !tr.InTransaction();
        if (OwnTransaction) tr.StartTransaction();
        WriteDumpSections(*this);
        query_.Close();
        if (OwnTransaction) tr.Commit();
        // From here a failure in the index part must not touch a transaction.
        OwnTransaction = false;

        Banner("--  Index Create");
        CopyScript(IndexScriptPath);
        LineEnd();
        WriteLine("");
        const double elapsed = Now() - start;
        WriteLine("--   Created Time: " + FormatDateTime("hh:nn:ss", elapsed < 0 ? 0 : elapsed));
        Flush();
        // fclose can still fail while writing the C library's own buffer, so its result counts.
        // file_ is set to null before the throw, or the handler would close it twice.
        const bool closed = std::fclose(file_) == 0;
        file_ = nullptr;
        if (!closed) throw std::runtime_error("ファイルを閉じられません: " + platform::SystemErrorText(errno));
        return true;
    } catch (const std::exception& e) {
        // The partial file stays; a transaction of our own ends here.
        const std::string detail = e.what();
        if (file_) {
            try {
                // A second failure is dropped so that the box shows the first one.
                Flush();
            } catch (const std::exception&) {
            }
            std::fclose(file_);
            file_ = nullptr;
        }
        query_.Close();
        // OwnTransaction is set before StartTransaction, which may itself have failed, hence the
        // second test.
        if (OwnTransaction && tr.InTransaction()) {
            try {
                tr.Rollback();
            } catch (const std::exception&) {
            }
        }
        OwnTransaction = false;
        ShowErrorDetail(kDumpFailed, detail, platform::MsgType::Error);
        return false;
    }
}
