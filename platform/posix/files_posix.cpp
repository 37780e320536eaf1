// Files on posix: system paths (code-page bytes or UTF-16, with backslashes) become UTF-8 paths with "/".
#include <sys/stat.h>

#include <algorithm>
#include <string>

#include "platform/code_page.hpp"
#include "platform/files.hpp"

namespace platform {

namespace {

std::string with_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// FileExists on Windows answers for files, not folders.
bool regular_file_exists(const std::string& native) {
    struct stat info {};
    return ::stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

}  // namespace

std::string native_path(std::string_view path) {
    return with_slashes(utf16_to_utf8(to_utf16(ansi_code_page(), path)));
}

std::string native_path(std::u16string_view path) {
    return with_slashes(utf16_to_utf8(path));
}

bool file_exists(std::string_view path) {
    return !path.empty() && regular_file_exists(native_path(path));
}

bool file_exists(std::u16string_view path) {
    return !path.empty() && regular_file_exists(native_path(path));
}

}  // namespace platform
