/*
 * Replaces a folder, or one file in a folder, by way of a work copy, so the target keeps its old
 * content while the copying runs. CopyFolder or CopyFile fills the work copy and remembers the
 * target; Commit, called after a successful copy, renames it into place. Whatever is not committed
 * is deleted by the destructor.
 */
#include "dataselect/data_folder_copy.h"

#include "dataselect/data_sentaku_detail.h"
#include "platform/durable_file.h"
#include "platform/system_error_text.h"

namespace fs = std::filesystem;

// A replaceable function that both kinds of copy go through. It reports failure as false and
// overwrites an existing destination.
std::function<bool(const fs::path&, const fs::path&)> FolderCopyFileProc = [](const fs::path& from, const fs::path& to) {
    std::error_code ec;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
};

namespace {

// With a trailing delimiter filename() would be empty, and Beside could not build its name from
// it.
fs::path TrimmedPath(const std::string& path) { return fs::path(dsdetail::WithoutTrailingDelim(path)); }

fs::path Beside(const fs::path& target, const char* suffix)
{
    // "/data/abc" with ".copy" gives "/data/.abc.copy". Sharing the parent folder lets Commit
    // rename instead of copying again.
    return target.parent_path() / ("." + target.filename().string() + suffix);
}

bool CopyTree(const fs::path& from, const fs::path& to, std::string& error)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec) {
        error = to.string() + ": " + platform::SystemErrorText(ec);
        return false;
    }
    for (fs::directory_iterator it(from, ec), end; it != end; it.increment(ec)) {
        if (ec) break;
        const fs::path dest = to / it->path().filename();
        std::error_code e;
        // The separate error code keeps the iterator's ec intact for the check after the loop.
        if (it->is_directory(e)) {
            if (!CopyTree(it->path(), dest, error)) return false;
        } else if (!FolderCopyFileProc(it->path(), dest)) {
            error = it->path().string() + " → " + dest.string();
            return false;
        } else if (const int rc = platform::SyncFileAndFolder(dest.string()); rc != 0) {
            // On the disk before the work folder takes the target's place.
            error = dest.string() + ": " + platform::SystemErrorText(rc);
            return false;
        }
    }
    // Tells a listing that could not be opened or broke off from one that reached its end.
    if (ec) {
        error = from.string() + ": " + platform::SystemErrorText(ec);
        return false;
    }
    return true;
}

}  // namespace

TFolderCopy::~TFolderCopy()
{
    std::error_code ec;
    // work_ is empty after a successful Commit, so only an abandoned copy is removed.
    if (!work_.empty()) fs::remove_all(work_, ec);
}

bool TFolderCopy::CopyFolder(const std::string& source, const std::string& target)
{
    target_ = TrimmedPath(target);
    work_ = Beside(target_, ".copy");
    // An empty fileName_ makes Commit swap the whole folder.
    fileName_.clear();
    std::error_code ec;
    // Files left from an earlier attempt would otherwise end up in the new folder.
    fs::remove_all(work_, ec);
    return CopyTree(TrimmedPath(source), work_, Error);
}

bool TFolderCopy::CopyFile(const std::string& source, const std::string& target, const std::string& fileName)
{
    target_ = TrimmedPath(target);
    fileName_ = fileName;
    // The work file lies inside the target folder, which must already exist: "x.dat" is first
    // written as "x.dat.copy".
    work_ = target_ / (fileName + ".copy");
    std::error_code ec;
    fs::remove(work_, ec);
    if (!FolderCopyFileProc(TrimmedPath(source) / fileName, work_)) {
        Error = (TrimmedPath(source) / fileName).string() + " → " + work_.string();
        return false;
    }
    // On the disk before it takes the file's name, as on the folder's road.
    if (const int rc = platform::SyncFileAndFolder(work_.string()); rc != 0) {
        Error = work_.string() + ": " + platform::SystemErrorText(rc);
        fs::remove(work_, ec);
        work_.clear();
        return false;
    }
    return true;
}

bool TFolderCopy::Commit()
{
    std::error_code ec;
    if (!fileName_.empty()) {
        // The rename replaces an existing file of that name in one step.
        fs::rename(work_, target_ / fileName_, ec);
        if (ec) {
            Error = target_.string() + ": " + platform::SystemErrorText(ec);
            return false;
        }
        work_.clear();
        return true;
    }
    const fs::path old = Beside(target_, ".old");
    // A leftover ".old" folder with content would make the rename of the target fail.
    fs::remove_all(old, ec);
    ec.clear();
    const bool had = fs::exists(target_, ec);
    if (had) {
        fs::rename(target_, old, ec);
        if (ec) {
            Error = target_.string() + ": " + platform::SystemErrorText(ec);
            return false;
        }
    }
    fs::rename(work_, target_, ec);
    if (ec) {
        Error = target_.string() + ": " + platform::SystemErrorText(ec);
        std::error_code e;
        // Puts the previous folder back under its name. work_ stays set, so the destructor still
        // removes the copy.
        if (had) fs::rename(old, target_, e);
        return false;
    }
    work_.clear();
    (void)platform::SyncFileAndFolder(target_.string());
    // The previous folder goes only once the new one is in place; failing to delete it does not
    // fail the Commit.
    fs::remove_all(old, ec);
    return true;
}
