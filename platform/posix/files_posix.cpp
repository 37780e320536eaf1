// Files on posix: system paths (code-page bytes or UTF-16, with backslashes) become UTF-8 paths with "/".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "platform/code_page.hpp"
#include "platform/files.hpp"

namespace platform {

namespace {

std::string with_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string system_path_of(std::string_view native) {
    std::string path = from_utf16(ansi_code_page(), utf8_to_utf16(native));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// GetTempPathA's order: TMP, TEMP, then the system's folder.
std::string temporary_folder() {
    for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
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

bool create_new_file(std::string_view path) {
    if (path.empty()) return false;
    const int descriptor = ::open(native_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

bool delete_file(std::string_view path) {
    return !path.empty() && ::unlink(native_path(path).c_str()) == 0;
}

std::string create_temporary_file(std::string_view prefix) {
    std::string folder = temporary_folder();
    if (folder.back() != '/') folder += '/';
    const std::string stem = folder + std::string(prefix.substr(0, 3));
    // GetTempFileNameA counts up from a value of the clock until a name is free.
    const unsigned start = static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(std::rand());
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
        const unsigned unique = (start + attempt) & 0xFFFF;
        if (unique == 0) continue;
        std::string native = stem;
        for (int shift = 12; shift >= 0; shift -= 4) native += kHex[(unique >> shift) & 0xF];
        native += ".tmp";
        const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            return system_path_of(native);
        }
        if (errno != EEXIST) break;
    }
    throw std::runtime_error("No temporary file with the prefix " + std::string(prefix) + " can be made in " +
                             folder);
}

}  // namespace platform
