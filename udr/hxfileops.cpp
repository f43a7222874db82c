// Server-side file operations of the program's databases, as a Firebird UDR
// module (loaded by the server and by the embedded engine alike):
//   control database      FILEOPERATION (MODE, FILEPATH1, FILEPATH2) -> WBOOL
//                         DIRECTORYTEST (MODE, FILEPATH1) -> WBOOL
//                         LONGTOSHORTFILENAME (LONGNAME) -> SHORTNAME
//   file-manager database SP_FILETOBLOB (FILEPATH) -> BLOB
//                         SP_BLOBTOFILE (FILEPATH, CONTENT) -> bytes written
//
// Paths arrive as raw bytes (parameters of CHARACTER SET NONE) in Shift-JIS
// (CP932), as the client program sends them, and are turned into the UTF-8
// names of the file system here.
//
// Every path must lie inside one of the permitted folders, else the call fails
// with an error and touches nothing:
//   - the folder of the attached control database (the program's SysDir),
//   - the server's work folders: HX_SERVER_WORK_DIR of the server process
//     (several separated by ':'), else "/rideraridir/temp",
//   - the folder of a row of DATAPLACEMAN (control database only), but only
//     when it lies inside one of the above or inside a folder of
//     HX_SERVER_DATA_ROOTS of the server process (':'-separated): a row of the
//     table alone never widens what the routines reach.
// A path is absolute. It is resolved as the kernel will follow it: its
// longest existing part with every link followed, then the names that do not
// exist yet, which may not climb with ".." (nothing on disk says where they
// lead). The file-manager functions accept only the work folders.
#include <firebird/Interface.h>
#include <ibase.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iconv.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace Firebird;

namespace {

const char* const kDefaultWorkDir = "/rideraridir/temp";

// ---- errors -----------------------------------------------------------------

struct Refusal {
    std::string text;
};

[[noreturn]] void Refuse(const std::string& text) { throw Refusal{text}; }

// Puts a refusal into the engine's status (the routine then fails with it).
void SetRefusal(IStatus* status, const std::string& text)
{
    const std::string msg = "hxfileops: " + text;
    const ISC_STATUS v[] = {isc_arg_gds, isc_random, isc_arg_string, reinterpret_cast<ISC_STATUS>(msg.c_str()),
                            isc_arg_end};
    status->setErrors(v);   // the status keeps its own copy of the text
}

// ---- text ----------------------------------------------------------------------

std::string Convert(const std::string& in, const char* to, const char* from)
{
    iconv_t cd = ::iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) Refuse("no character conversion from " + std::string(from));
    std::string out(in.size() * 4 + 16, '\0');
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    const size_t r = ::iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    ::iconv_close(cd);
    if (r == static_cast<size_t>(-1)) Refuse("a path holds bytes that are not " + std::string(from));
    out.resize(out.size() - dstLeft);
    return out;
}

std::string FromClient(const std::string& sjis) { return Convert(sjis, "UTF-8", "CP932"); }
std::string ToClient(const std::string& utf8) { return Convert(utf8, "CP932", "UTF-8"); }

std::string Trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

std::string Upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// ---- paths ---------------------------------------------------------------------

fs::path RealPath(const fs::path& p)
{
    char* real = ::realpath(p.c_str(), nullptr);
    if (!real) return {};
    fs::path r(real);
    std::free(real);
    return r;
}

// A permitted folder as configured: resolved when it exists, else as spelt
// (normalised); without a trailing separator.
fs::path FolderResolved(const fs::path& p)
{
    fs::path r = RealPath(p);
    if (r.empty()) r = p.lexically_normal();
    if (!r.has_filename() && r.has_parent_path() && r != r.root_path()) r = r.parent_path();
    return r;
}

// The path a caller's absolute path leads to: its longest existing part with
// every link followed (as the kernel follows it), then the names that do not
// exist yet. ".." among those is refused: text cannot tell where it leads
// once a folder is created or a link appears.
fs::path Resolved(const fs::path& p)
{
    fs::path existing = p.root_path();
    std::vector<std::string> missing;
    for (const fs::path& part : p.relative_path()) {
        const std::string name = part.string();
        if (name.empty() || name == ".") continue;
        if (missing.empty()) {
            const fs::path next = existing / name;
            struct stat st{};
            if (::lstat(next.c_str(), &st) == 0) {
                existing = next;
                continue;
            }
        }
        if (name == "..") Refuse("\"..\" after a folder that does not exist: " + p.string());
        missing.push_back(name);
    }
    fs::path r = RealPath(existing);
    if (r.empty()) Refuse("cannot resolve " + p.string() + ": " + std::strerror(errno));
    for (const std::string& name : missing) r /= name;
    return r;
}

bool Inside(const fs::path& path, const fs::path& root)
{
    auto r = root.begin();
    auto p = path.begin();
    for (; r != root.end(); ++r, ++p) {
        if (p == path.end() || *p != *r) return false;
    }
    return true;
}

// The absolute folders of a ':'-separated list of the server's environment.
std::vector<fs::path> FolderList(const char* variable, const char* fallback)
{
    std::vector<fs::path> out;
    const char* env = std::getenv(variable);
    const std::string list = (env && *env) ? env : fallback;
    std::size_t start = 0;
    while (start <= list.size()) {
        const std::size_t end = std::min(list.find(':', start), list.size());
        const std::string one = Trim(list.substr(start, end - start));
        if (!one.empty() && fs::path(one).is_absolute()) out.push_back(FolderResolved(one));
        start = end + 1;
    }
    return out;
}

std::vector<fs::path> WorkFolders() { return FolderList("HX_SERVER_WORK_DIR", kDefaultWorkDir); }

// ---- messages ------------------------------------------------------------------

// One message buffer read and written through its metadata.
class Message {
public:
    Message(ThrowStatusWrapper* st, IMessageMetadata* meta, void* buf)
        : st_(st), meta_(meta), buf_(static_cast<unsigned char*>(buf)) {}

    bool IsNull(unsigned i) const { return *reinterpret_cast<short*>(buf_ + meta_->getNullOffset(st_, i)) != 0; }

    std::string Text(unsigned i) const
    {
        if (IsNull(i)) return {};
        const unsigned char* p = buf_ + meta_->getOffset(st_, i);
        switch (meta_->getType(st_, i) & ~1u) {
        case SQL_VARYING: {
            ISC_USHORT len;
            std::memcpy(&len, p, sizeof len);
            return std::string(reinterpret_cast<const char*>(p) + 2, len);
        }
        case SQL_TEXT: {
            std::string s(reinterpret_cast<const char*>(p), meta_->getLength(st_, i));
            s.erase(s.find_last_not_of(' ') + 1);
            return s;
        }
        default: Refuse("a text parameter of an unexpected type");
        }
    }

    ISC_QUAD Blob(unsigned i) const
    {
        ISC_QUAD q;
        std::memcpy(&q, buf_ + meta_->getOffset(st_, i), sizeof q);
        return q;
    }

    void SetInteger(unsigned i, long long v)
    {
        unsigned char* p = buf_ + meta_->getOffset(st_, i);
        switch (meta_->getType(st_, i) & ~1u) {
        case SQL_SHORT: { const ISC_SHORT x = static_cast<ISC_SHORT>(v); std::memcpy(p, &x, sizeof x); break; }
        case SQL_LONG: { const ISC_LONG x = static_cast<ISC_LONG>(v); std::memcpy(p, &x, sizeof x); break; }
        case SQL_INT64: { const ISC_INT64 x = v; std::memcpy(p, &x, sizeof x); break; }
        default: Refuse("an integer result of an unexpected type");
        }
        SetNotNull(i);
    }

    void SetText(unsigned i, const std::string& s)
    {
        unsigned char* p = buf_ + meta_->getOffset(st_, i);
        const unsigned cap = meta_->getLength(st_, i);
        switch (meta_->getType(st_, i) & ~1u) {
        case SQL_VARYING: {
            if (s.size() > cap) Refuse("a result longer than its column");
            const ISC_USHORT len = static_cast<ISC_USHORT>(s.size());
            std::memcpy(p, &len, sizeof len);
            std::memcpy(p + 2, s.data(), s.size());
            break;
        }
        case SQL_TEXT:
            if (s.size() > cap) Refuse("a result longer than its column");
            std::memset(p, ' ', cap);
            std::memcpy(p, s.data(), s.size());
            break;
        default: Refuse("a text result of an unexpected type");
        }
        SetNotNull(i);
    }

    void SetBlob(unsigned i, const ISC_QUAD& q)
    {
        std::memcpy(buf_ + meta_->getOffset(st_, i), &q, sizeof q);
        SetNotNull(i);
    }

private:
    void SetNotNull(unsigned i) { *reinterpret_cast<short*>(buf_ + meta_->getNullOffset(st_, i)) = 0; }
    ThrowStatusWrapper* st_;
    IMessageMetadata* meta_;
    unsigned char* buf_;
};

// ---- the calling database --------------------------------------------------------

// The file of the attached database, as the engine opened it.
fs::path DatabaseFile(ThrowStatusWrapper* st, IAttachment* att)
{
    const unsigned char item = isc_info_db_id;
    unsigned char buf[2048] = {};
    att->getInfo(st, 1, &item, sizeof buf, buf);
    // isc_info_db_id, length (2), count (1), then length-prefixed strings; the first is the file.
    if (buf[0] != isc_info_db_id) Refuse("the database file name is not known");
    const unsigned nameLen = buf[4];
    if (5 + nameLen > sizeof buf) Refuse("the database file name is not known");
    return fs::path(std::string(reinterpret_cast<const char*>(buf) + 5, nameLen));
}

// The PATH column of every row of DATAPLACEMAN (UTF-8, non-empty, absolute).
std::vector<std::string> DataPlaceFolders(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra)
{
    std::vector<std::string> out;
    const char* sql = "SELECT CAST(PATH AS VARCHAR(1024) CHARACTER SET OCTETS) FROM DATAPLACEMAN";
    IStatement* stmt = att->prepare(st, tra, 0, sql, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata* meta = nullptr;
    IResultSet* rs = nullptr;
    try {
        meta = stmt->getOutputMetadata(st);
        std::vector<unsigned char> row(meta->getMessageLength(st));
        rs = stmt->openCursor(st, tra, nullptr, nullptr, meta, 0);
        Message m(st, meta, row.data());
        while (rs->fetchNext(st, row.data()) == IStatus::RESULT_OK) {
            const std::string raw = Trim(m.Text(0));
            if (raw.empty()) continue;
            std::string utf8;
            try {
                utf8 = FromClient(raw);
            } catch (const Refusal&) {
                continue;   // a row that names no usable folder permits nothing
            }
            if (fs::path(utf8).is_absolute()) out.push_back(utf8);
        }
        rs->close(st);
        rs = nullptr;
        meta->release();
        meta = nullptr;
        stmt->free(st);
    } catch (...) {
        if (rs) rs->release();
        if (meta) meta->release();
        stmt->release();
        throw;
    }
    return out;
}

enum class Scope { Control, WorkOnly };

std::vector<fs::path> PermittedFolders(ThrowStatusWrapper* st, IExternalContext* ctx, Scope scope)
{
    std::vector<fs::path> roots = WorkFolders();
    if (scope == Scope::Control) {
        IAttachment* att = ctx->getAttachment(st);
        ITransaction* tra = ctx->getTransaction(st);
        roots.push_back(FolderResolved(DatabaseFile(st, att).parent_path()));
        // A data place counts only inside a folder the server itself permits.
        std::vector<fs::path> allowed = FolderList("HX_SERVER_DATA_ROOTS", "");
        allowed.insert(allowed.end(), roots.begin(), roots.end());
        std::vector<fs::path> places;
        for (const std::string& f : DataPlaceFolders(st, att, tra)) {
            const fs::path place = FolderResolved(f);
            if (std::any_of(allowed.begin(), allowed.end(), [&](const fs::path& a) { return Inside(place, a); }))
                places.push_back(place);
        }
        roots.insert(roots.end(), places.begin(), places.end());
    }
    return roots;
}

// The resolved path when it lies inside a permitted folder; otherwise the call fails.
fs::path Permitted(const std::string& clientPath, const std::vector<fs::path>& roots)
{
    const std::string utf8 = FromClient(clientPath);
    if (!fs::path(utf8).is_absolute()) Refuse("not an absolute path: " + utf8);
    const fs::path p = Resolved(utf8);
    for (const fs::path& r : roots)
        if (Inside(p, r)) return p;
    Refuse("path outside the permitted folders: " + utf8);
}

bool IsRoot(const fs::path& p, const std::vector<fs::path>& roots)
{
    return std::any_of(roots.begin(), roots.end(), [&](const fs::path& r) { return r == p; });
}

// ---- the operations ------------------------------------------------------------

// Copies a file; the target appears whole or not at all (written beside it, then renamed).
bool CopyFile(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (!fs::is_regular_file(from, ec)) return false;
    if (fs::is_directory(to, ec)) return false;
    const fs::path tmp = to.string() + ".hxcp-" + std::to_string(::getpid());
    if (!fs::copy_file(from, tmp, fs::copy_options::overwrite_existing, ec)) {
        fs::remove(tmp, ec);
        return false;
    }
    fs::rename(tmp, to, ec);
    if (ec) {
        fs::remove(tmp, ec);
        return false;
    }
    return true;
}

int FileOperation(const std::string& mode, const fs::path& p1, const fs::path* p2)
{
    std::error_code ec;
    if (mode == "FEXIST") return fs::is_regular_file(p1, ec) ? 1 : 0;
    if (mode == "FDEL") return fs::is_regular_file(fs::symlink_status(p1, ec)) && fs::remove(p1, ec) ? 1 : 0;
    if (mode == "FCOPY") return p2 && CopyFile(p1, *p2) ? 1 : 0;
    return 0;
}

// given: the path as the caller spelt it (its last name is never followed by RMDIR).
int DirectoryTest(const std::string& mode, const fs::path& p, const std::string& given, const std::vector<fs::path>& roots)
{
    std::error_code ec;
    if (mode == "DEXIST") return fs::is_directory(p, ec) ? 1 : 0;
    if (mode == "MKDIR") {
        fs::create_directories(p, ec);
        return fs::is_directory(p, ec) ? 1 : 0;
    }
    if (mode == "RMDIR") {
        if (IsRoot(p, roots)) Refuse("a permitted folder itself is not removed: " + p.string());
        std::string last = given;
        while (last.size() > 1 && last.back() == '/') last.pop_back();
        struct stat st{};
        if (::lstat(last.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return 0;
        if (!fs::is_directory(fs::symlink_status(p, ec))) return 0;
        fs::remove_all(p, ec);
        return ec || fs::exists(fs::symlink_status(p, ec)) ? 0 : 1;
    }
    return 0;
}

// ---- routine plumbing ----------------------------------------------------------

class Routine {
public:
    Routine(ThrowStatusWrapper* st, IRoutineMetadata* md)
        : in_(md->getInputMetadata(st)), out_(md->getOutputMetadata(st)) {}
    ~Routine()
    {
        if (in_) in_->release();
        if (out_) out_->release();
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;

protected:
    IMessageMetadata* in_;
    IMessageMetadata* out_;
};

// A result set of the one row that open() has filled in.
class OneRow : public IExternalResultSetImpl<OneRow, ThrowStatusWrapper> {
public:
    void dispose() override { delete this; }
    FB_BOOLEAN fetch(ThrowStatusWrapper*) override
    {
        const bool first = !done_;
        done_ = true;
        return first ? FB_TRUE : FB_FALSE;
    }

private:
    bool done_ = false;
};

enum class ProcKind { FileOperation, DirectoryTest, LongToShort };

class Procedure : public IExternalProcedureImpl<Procedure, ThrowStatusWrapper>, Routine {
public:
    Procedure(ThrowStatusWrapper* st, IRoutineMetadata* md, ProcKind kind) : Routine(st, md), kind_(kind) {}
    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

    IExternalResultSet* open(ThrowStatusWrapper* st, IExternalContext* ctx, void* inBuf, void* outBuf) override
    {
        try {
            Message in(st, in_, inBuf);
            Message out(st, out_, outBuf);
            if (kind_ == ProcKind::LongToShort) {
                out.SetText(0, ToClient(ShortName(st, ctx, in.Text(0))));
                return new OneRow;
            }
            const std::string mode = Upper(Trim(in.Text(0)));
            const std::string path1 = in.Text(1);
            int result = 0;
            if (!Trim(path1).empty()) {
                const auto roots = PermittedFolders(st, ctx, Scope::Control);
                const fs::path p1 = Permitted(path1, roots);
                if (kind_ == ProcKind::FileOperation) {
                    const std::string path2 = in.Text(2);
                    if (mode == "FCOPY") {
                        if (!Trim(path2).empty()) {
                            const fs::path p2 = Permitted(path2, roots);
                            result = FileOperation(mode, p1, &p2);
                        }
                    } else {
                        result = FileOperation(mode, p1, nullptr);
                    }
                } else {
                    result = DirectoryTest(mode, p1, FromClient(path1), roots);
                }
            }
            out.SetInteger(0, result);
            return new OneRow;
        } catch (const Refusal& r) {
            SetRefusal(st, r.text);
            return nullptr;
        }
    }

private:
    // Linux has no 8.3 names: the resolved form of the path, so that two
    // spellings of one file compare equal. Outside the permitted folders only
    // the text is normalised (nothing of the file system is looked at).
    static std::string ShortName(ThrowStatusWrapper* st, IExternalContext* ctx, const std::string& clientPath)
    {
        const std::string utf8 = FromClient(Trim(clientPath));
        if (utf8.empty()) return {};
        const fs::path lexical = fs::path(utf8).lexically_normal();
        if (!lexical.is_absolute()) return lexical.string();
        fs::path resolved;
        try {
            resolved = Resolved(lexical);
        } catch (const Refusal&) {
            return lexical.string();
        }
        for (const fs::path& r : PermittedFolders(st, ctx, Scope::Control))
            if (Inside(resolved, r)) return resolved.string();
        return lexical.string();
    }

    ProcKind kind_;
};

class ProcedureFactory : public IUdrProcedureFactoryImpl<ProcedureFactory, ThrowStatusWrapper> {
public:
    explicit ProcedureFactory(ProcKind kind) : kind_(kind) {}
    void dispose() override {}
    void setup(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*, IMetadataBuilder*, IMetadataBuilder*) override
    {
    }
    IExternalProcedure* newItem(ThrowStatusWrapper* st, IExternalContext*, IRoutineMetadata* md) override
    {
        return new Procedure(st, md, kind_);
    }

private:
    ProcKind kind_;
};

enum class FuncKind { FileToBlob, BlobToFile };

class Function : public IExternalFunctionImpl<Function, ThrowStatusWrapper>, Routine {
public:
    Function(ThrowStatusWrapper* st, IRoutineMetadata* md, FuncKind kind) : Routine(st, md), kind_(kind) {}
    void dispose() override { delete this; }
    void getCharSet(ThrowStatusWrapper*, IExternalContext*, char*, unsigned) override {}

    void execute(ThrowStatusWrapper* st, IExternalContext* ctx, void* inBuf, void* outBuf) override
    {
        try {
            Message in(st, in_, inBuf);
            Message out(st, out_, outBuf);
            const std::string path = in.Text(0);
            if (Trim(path).empty()) Refuse("no file named");
            const fs::path p = Permitted(path, PermittedFolders(st, ctx, Scope::WorkOnly));
            IAttachment* att = ctx->getAttachment(st);
            ITransaction* tra = ctx->getTransaction(st);
            if (kind_ == FuncKind::FileToBlob)
                out.SetBlob(0, FileToBlob(st, att, tra, p));
            else
                out.SetInteger(0, in.IsNull(1) ? -1 : BlobToFile(st, att, tra, in.Blob(1), p));
        } catch (const Refusal& r) {
            SetRefusal(st, r.text);
        }
    }

private:
    static ISC_QUAD FileToBlob(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, const fs::path& p)
    {
        std::ifstream file(p, std::ios::binary);
        if (!file) Refuse("cannot read " + p.string());
        ISC_QUAD id{};
        IBlob* blob = att->createBlob(st, tra, &id, 0, nullptr);
        try {
            std::vector<char> buf(32768);
            while (file) {
                file.read(buf.data(), static_cast<std::streamsize>(buf.size()));
                const auto n = file.gcount();
                if (n > 0) blob->putSegment(st, static_cast<unsigned>(n), buf.data());
            }
            if (file.bad()) Refuse("cannot read " + p.string());
            blob->close(st);
        } catch (...) {
            blob->release();
            throw;
        }
        return id;
    }

    // Writes beside the target and renames it into place; the bytes written.
    static long long BlobToFile(ThrowStatusWrapper* st, IAttachment* att, ITransaction* tra, ISC_QUAD id,
                                const fs::path& p)
    {
        const fs::path tmp = p.string() + ".hxbf-" + std::to_string(::getpid());
        long long total = 0;
        IBlob* blob = att->openBlob(st, tra, &id, 0, nullptr);
        try {
            std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
            if (!file) Refuse("cannot write " + p.string());
            std::vector<char> buf(32768);
            while (true) {
                unsigned got = 0;
                const int r = blob->getSegment(st, static_cast<unsigned>(buf.size()), buf.data(), &got);
                if (r == IStatus::RESULT_NO_DATA) break;
                file.write(buf.data(), got);
                total += got;
            }
            blob->close(st);
            blob = nullptr;
            file.close();
            if (!file) Refuse("cannot write " + p.string());
            std::error_code ec;
            fs::rename(tmp, p, ec);
            if (ec) Refuse("cannot write " + p.string());
        } catch (...) {
            if (blob) blob->release();
            std::error_code ec;
            fs::remove(tmp, ec);
            throw;
        }
        return total;
    }

    FuncKind kind_;
};

class FunctionFactory : public IUdrFunctionFactoryImpl<FunctionFactory, ThrowStatusWrapper> {
public:
    explicit FunctionFactory(FuncKind kind) : kind_(kind) {}
    void dispose() override {}
    void setup(ThrowStatusWrapper*, IExternalContext*, IRoutineMetadata*, IMetadataBuilder*, IMetadataBuilder*) override
    {
    }
    IExternalFunction* newItem(ThrowStatusWrapper* st, IExternalContext*, IRoutineMetadata* md) override
    {
        return new Function(st, md, kind_);
    }

private:
    FuncKind kind_;
};

ProcedureFactory gFileOperation(ProcKind::FileOperation);
ProcedureFactory gDirectoryTest(ProcKind::DirectoryTest);
ProcedureFactory gLongToShort(ProcKind::LongToShort);
FunctionFactory gFileToBlob(FuncKind::FileToBlob);
FunctionFactory gBlobToFile(FuncKind::BlobToFile);

FB_BOOLEAN gUnloaded = FB_FALSE;

}  // namespace

extern "C" FB_DLL_EXPORT FB_BOOLEAN* FB_UDR_PLUGIN_ENTRY_POINT(IStatus* status, FB_BOOLEAN* /*theirUnloadFlag*/,
                                                              IUdrPlugin* plugin)
{
    CheckStatusWrapper st(status);
    plugin->registerProcedure(&st, "fileoperation", &gFileOperation);
    plugin->registerProcedure(&st, "directorytest", &gDirectoryTest);
    plugin->registerProcedure(&st, "longtoshortfilename", &gLongToShort);
    plugin->registerFunction(&st, "file_to_blob", &gFileToBlob);
    plugin->registerFunction(&st, "blob_to_file", &gBlobToFile);
    return &gUnloaded;
}
