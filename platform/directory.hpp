// Directory listing (FindFirstFileA / FindNextFileA): the entries of a folder matching a mask.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// File attributes as Windows numbers them.
inline constexpr std::uint32_t kAttributeReadOnly = 0x01;
inline constexpr std::uint32_t kAttributeHidden = 0x02;
inline constexpr std::uint32_t kAttributeSystem = 0x04;
inline constexpr std::uint32_t kAttributeDirectory = 0x10;
inline constexpr std::uint32_t kAttributeArchive = 0x20;

struct FindData {
    std::string name;              // code page bytes, no folder
    std::uint64_t write_time = 0;  // last write, in 100 ns units since 1601 (FILETIME)
    std::uint64_t size = 0;
    std::uint32_t attributes = 0;
};

// DirectoryExists: true for a folder (a system path), false for a file or nothing.
bool directory_exists(std::string_view folder);

// The entries of the folder (a system path) whose names match the mask ("*" and "?", case-insensitive
// as on Windows), "." and ".." left out; sorted by name. A missing folder gives no entries.
std::vector<FindData> find_files(std::string_view folder, std::string_view mask);

}  // namespace platform
