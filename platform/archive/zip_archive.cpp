/*
 * Builds a ZIP archive with libzip from a command line given in three strings. ZipFiles joins
 * them, Parse turns the words into a Command, and the files are checked before the archive is
 * opened. Entries are then added one by one and written out together by zip_close. The encryption
 * query goes to libzip unless a test has set its own answer, which then holds for later calls too.
 */
#include "platform/archive/zip_archive.h"
#include "platform/private_files.h"

#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

int (*g_encryptionAnswer)() = nullptr;

// Splits a command line at blanks; double quotes group (and are dropped).
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> out;
    std::string word;
    bool quoted = false, any = false;
    for (char c : line) {
        // Quotes may open and close inside a word, so a"b c"d gives the one word ab cd. Setting
        // any lets an empty pair count as an empty word.
        if (c == '"') {
            quoted = !quoted;
            any = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (any) out.push_back(word);
            word.clear();
            any = false;
        } else {
            word += c;
            any = true;
        }
    }
    if (any) out.push_back(word);
    return out;
}

struct Command {
    bool encrypt = false;
    std::string password;
    bool junkPaths = false;
    std::string archive;
    std::vector<std::string> files;
};

bool Parse(const std::string& line, Command& cmd)
{
    const std::vector<std::string> w = Words(line);
    std::size_t i = 0;
    for (; i < w.size() && w[i].size() > 1 && w[i][0] == '-'; ++i) {
        const std::string& o = w[i];
        if (o == "-P") {
            // The password is the next word whatever it looks like, even one that begins with a
            // dash. An option line that ends at -P is refused.
            if (++i >= w.size()) return false;
            cmd.encrypt = true;
            cmd.password = w[i];
        } else if (o == "-j") {
            cmd.junkPaths = true;
        } else if (o != "-D" && o != "-q") {
            return false;
        }
    }
    if (i >= w.size()) return false;
    cmd.archive = w[i++];
    cmd.files.assign(w.begin() + static_cast<std::ptrdiff_t>(i), w.end());
    return !cmd.archive.empty();
}

// The name an entry is stored under: without folders when asked, else the
// path relative to the root (Info-ZIP stores no leading "/").
std::string EntryName(const std::string& path, bool junkPaths)
{
    const std::filesystem::path p(path);
    if (junkPaths) return p.filename().string();
    // /home/a/../b.txt is stored as home/b.txt. Leading ../ steps, which normalizing cannot
    // resolve in a relative path, are cut off next: ../../x.txt becomes x.txt.
    std::string s = p.lexically_normal().relative_path().string();
    while (s.rfind("../", 0) == 0) s.erase(0, 3);
    return s;
}

}  // namespace

int ZipQueryEncryption()
{
    if (g_encryptionAnswer) return g_encryptionAnswer();
    return zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1) ? 1 : 0;
}

void SetZipQueryEncryptionForTest(int (*answer)()) { g_encryptionAnswer = answer; }

int ZipFiles(const std::string& options, const std::string& zipFile, const std::string& files)
{
    std::error_code ec;
    // The old archive goes before any check, so a call refused below does not leave an earlier
    // archive that could pass for its result.
    if (const std::vector<std::string> target = Words(zipFile); target.size() == 1)
        std::filesystem::remove(target[0], ec);
    Command cmd;
    if (!Parse(options + " " + zipFile + " " + files, cmd)) return kZipErrParams;
    if (cmd.encrypt && ZipQueryEncryption() == 0) return kZipNoEncryption;
    if (cmd.files.empty()) return kZipErrNothing;
    for (const std::string& f : cmd.files)
        if (::access(f.c_str(), R_OK) != 0 || std::filesystem::is_directory(f, ec)) return kZipErrOpen;

    // libzip writes the whole archive into a file beside it on zip_close and
    // renames it into place, so a failed run leaves no archive.
    int err = 0;
    zip_t* za = zip_open(cmd.archive.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za) return kZipErrWrite;
    for (const std::string& f : cmd.files) {
        zip_source_t* src = zip_source_file(za, f.c_str(), 0, -1);
        // Once added, the source belongs to the archive; after a failed add it is still ours and
        // must be freed. A repeated entry name replaces the earlier entry: with -j, a/x.txt and
        // b/x.txt leave one x.txt, taken from b.
        const zip_int64_t index =
            src ? zip_file_add(za, EntryName(f, cmd.junkPaths).c_str(), src, ZIP_FL_OVERWRITE | ZIP_FL_ENC_GUESS) : -1;
        if (index < 0) {
            if (src) zip_source_free(src);
            zip_discard(za);
            return kZipErrOpen;
        }
        if (cmd.encrypt && zip_file_set_encryption(za, static_cast<zip_uint64_t>(index), ZIP_EM_TRAD_PKWARE,
                                                   cmd.password.c_str()) != 0) {
            zip_discard(za);
            return kZipErrWrite;
        }
    }
    // A failed zip_close leaves the handle open, so it still has to be discarded.
    if (zip_close(za) != 0) {
        zip_discard(za);
        std::filesystem::remove(cmd.archive, ec);
        return kZipErrWrite;
    }
    return KeepFilePrivate(cmd.archive) == 0 ? 0 : kZipErrWrite;
}

}  // namespace platform
