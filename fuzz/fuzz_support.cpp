/*
 * Holds a fuzz target's inputs in one temporary folder, created on the first call to Base() and
 * deleted when that static object is destroyed. WriteInput and FreshFolder both resolve names
 * below it, so repeated runs reuse the same paths.
 */
#include "fuzz/fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace fuzz {
namespace {

struct Folder {
    std::filesystem::path path;
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "hx-fuzz-XXXXXX").string();
        // mkdtemp replaces the X characters in the string itself, so pattern holds the real path
        // afterwards.
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder for the fuzz target");
        path = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
};

const std::filesystem::path& Base()
{
    static Folder folder;
    return folder.path;
}

}  // namespace

std::string WriteInput(const std::string& name, std::string_view bytes)
{
    const std::filesystem::path file = Base() / name;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // The stream is closed on return, so the caller finds the bytes on disk.
    return file.string();
}

std::string FreshFolder(const std::string& name)
{
    const std::filesystem::path folder = Base() / name;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder);
    return folder.string();
}

}  // namespace fuzz
