// Directory listing on posix over std::filesystem; names come back as code page bytes.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "platform/code_page.hpp"
#include "platform/directory.hpp"
#include "platform/files.hpp"
#include "platform/wildcard.hpp"

namespace platform {
namespace {

// FILETIME counts from 1601; the file clock's epoch is converted through the system clock.
std::uint64_t file_time_of(std::filesystem::file_time_type time) {
    // The file clock's epoch need not be 1970, so the time goes through the system clock.
    const auto system = std::chrono::file_clock::to_sys(time);
    const auto since_1970 = std::chrono::duration_cast<std::chrono::nanoseconds>(system.time_since_epoch());
    constexpr std::int64_t kSeconds1601To1970 = 11644473600;
    // The result is in 100-nanosecond units: a time at 1970 itself gives 11644473600 * 10000000 =
    // 116444736000000000.
    return static_cast<std::uint64_t>(since_1970.count() / 100 + kSeconds1601To1970 * 10000000);
}

}  // namespace

bool directory_exists(std::string_view folder) {
    std::error_code error;
    // An empty name is never a folder, and an error reading the path counts as no folder.
    return !folder.empty() &&
           std::filesystem::is_directory(std::filesystem::path(native_path(folder)), error);
}

std::vector<FindData> find_files(std::string_view folder, std::string_view mask) {
    std::vector<FindData> found;
    std::error_code error;
    std::filesystem::directory_iterator it(std::filesystem::path(native_path(folder)), error);
    // A folder that cannot be opened gives an empty list rather than an error.
    if (error) return found;
    for (const std::filesystem::directory_entry& entry : it) {
        FindData data;
        // UTF-8 names go to the ANSI code page through UTF-16, and characters the page lacks
        // become '?'.
        data.name = from_utf16(ansi_code_page(), utf8_to_utf16(entry.path().filename().string()));
        // The mask is matched against the converted name, the same name the caller sees.
        if (!wildcard_match(data.name, mask)) continue;
        std::error_code entry_error;
        const bool directory = entry.is_directory(entry_error);
        // Anything that is not a directory is reported as an archive file; read-only follows the
        // owner's write bit, and names starting with a dot count as hidden.
        data.attributes = directory ? kAttributeDirectory : kAttributeArchive;
        if (!directory) data.size = entry.file_size(entry_error);
        const auto permissions = entry.status(entry_error).permissions();
        if ((permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none) {
            data.attributes |= kAttributeReadOnly;
        }
        if (data.name.starts_with('.')) data.attributes |= kAttributeHidden;
        const auto time = entry.last_write_time(entry_error);
        // If the time cannot be read, write_time keeps its default.
        if (!entry_error) data.write_time = file_time_of(time);
        found.push_back(std::move(data));
    }
    // Sorted by byte value of the converted names.
    std::sort(found.begin(), found.end(),
              [](const FindData& a, const FindData& b) { return a.name < b.name; });
    return found;
}

}  // namespace platform
