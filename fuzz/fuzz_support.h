#pragma once
// Files and folders of a fuzz target's inputs: one private folder per
// process, removed at its end. No Qt here.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace fuzz {

// The bytes as text.
inline std::string_view Text(const std::uint8_t* data, std::size_t size)
{
    return {reinterpret_cast<const char*>(data), size};
}

// The input written to a file of that name in the process's folder (replaced each time).
std::string WriteInput(const std::string& name, std::string_view bytes);
// An empty folder of that name in the process's folder (emptied each time).
std::string FreshFolder(const std::string& name);

}  // namespace fuzz
