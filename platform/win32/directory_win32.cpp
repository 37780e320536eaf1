// Directory listing on Windows: FindFirstFileW over the whole folder, filtered by the mask here, so that
// a mask matches long names only (FindFirstFile also matches the generated 8.3 names: "*.xls" would
// find "a.xlsx") and both backends list the same entries.
#include <windows.h>

#include <algorithm>

#include "platform/directory.hpp"
#include "platform/wildcard.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

class FindHandle {
public:
    explicit FindHandle(HANDLE handle) : handle_(handle) {}
    FindHandle(const FindHandle&) = delete;
    FindHandle& operator=(const FindHandle&) = delete;
    ~FindHandle() {
        if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
    }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

std::uint64_t join(DWORD high, DWORD low) {
    return (static_cast<std::uint64_t>(high) << 32) | low;
}

}  // namespace

bool directory_exists(std::string_view folder) {
    if (folder.empty()) return false;
    const DWORD attributes = GetFileAttributesW(win32::wide(folder).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

std::vector<FindData> find_files(std::string_view folder, std::string_view mask) {
    std::vector<FindData> found;
    std::string pattern(folder);
    if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/') pattern += '\\';
    pattern += '*';
    WIN32_FIND_DATAW data{};
    const FindHandle find(FindFirstFileW(win32::wide(pattern).c_str(), &data));
    if (find.get() == INVALID_HANDLE_VALUE) return found;
    do {
        const std::wstring_view name(data.cFileName);
        if (name == L"." || name == L"..") continue;
        FindData entry;
        entry.name = win32::narrow(name);
        if (!wildcard_match(entry.name, mask)) continue;
        entry.attributes = data.dwFileAttributes;
        entry.size = join(data.nFileSizeHigh, data.nFileSizeLow);
        entry.write_time = join(data.ftLastWriteTime.dwHighDateTime, data.ftLastWriteTime.dwLowDateTime);
        found.push_back(std::move(entry));
    } while (FindNextFileW(find.get(), &data));
    std::sort(found.begin(), found.end(),
              [](const FindData& a, const FindData& b) { return a.name < b.name; });
    return found;
}

}  // namespace platform
