#pragma once
// The stand-alone copy of a data folder onto another. The source's files and
// folders are copied into a work folder beside the target; the work folder
// takes the target's place only once the copy is complete, so a failed copy
// leaves the target as it was.
#include <filesystem>
#include <functional>
#include <string>

// Copies one file; tests replace it to make a copy fail.
extern std::function<bool(const std::filesystem::path& from, const std::filesystem::path& to)> FolderCopyFileProc;

class TFolderCopy {
public:
    TFolderCopy() = default;
    TFolderCopy(const TFolderCopy&) = delete;
    TFolderCopy& operator=(const TFolderCopy&) = delete;
    // Removes a work folder that was not committed.
    ~TFolderCopy();

    // Every file and folder of source into the work folder of target; false
    // (with Error) when a file could not be copied.
    bool CopyFolder(const std::string& source, const std::string& target);
    // Only the file source/fileName into target (work file, then renamed).
    bool CopyFile(const std::string& source, const std::string& target, const std::string& fileName);
    // The complete copy takes the target's place; false (with Error) when the
    // target could not be replaced, which then stays as it was.
    bool Commit();

    std::string Error;

private:
    std::filesystem::path work_, target_;
    std::string fileName_;
};
