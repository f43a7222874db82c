#pragma once
// The free space of the file system that holds a path, and room kept back on
// it for later use.
#include <cstdint>
#include <optional>
#include <string>

namespace platform {

struct DiskSpace {
    std::uint64_t available = 0;   // bytes an ordinary writer may still use
    std::uint64_t device = 0;      // the file system, to tell whether two paths share one disk
};

// The file system of path, or of its nearest existing folder when path does
// not exist yet; none when it cannot be asked.
std::optional<DiskSpace> DiskSpaceOf(const std::string& path);

// Creates the file path with bytes allocated on the disk (nothing written), so
// that the room is free again for whoever removes the file. Returns 0, or the
// errno (ENOSPC without the room, EOPNOTSUPP where the file system cannot
// allocate ahead); on failure no file is left.
int ReserveSpace(const std::string& path, std::uint64_t bytes);

}  // namespace platform
