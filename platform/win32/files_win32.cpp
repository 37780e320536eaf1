// Files on Windows: system paths are code-page bytes already; the W functions take them converted with
// the library's ANSI code page, so that a test that changes it sees the same names as the posix backend.
#include <windows.h>

#include <stdexcept>
#include <string>

#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

// FileExists answers for files, not folders.
bool regular_file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

std::string native_path(std::string_view path) {
    return std::string(path);
}

std::string native_path(std::u16string_view path) {
    return from_utf16(ansi_code_page(), path);
}

bool file_exists(std::string_view path) {
    return !path.empty() && regular_file_exists(win32::wide(path));
}

bool file_exists(std::u16string_view path) {
    return !path.empty() && regular_file_exists(win32::wide(path));
}

bool create_new_file(std::string_view path) {
    if (path.empty()) return false;
    const HANDLE file = CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool delete_file(std::string_view path) {
    return !path.empty() && DeleteFileW(win32::wide(path).c_str()) != 0;
}

std::string create_temporary_file(std::string_view prefix) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("No temporary file with the prefix " + std::string(prefix) +
                                 " can be made: the temporary folder is not known (" +
                                 win32::system_message_of_error(GetLastError()) + ")");
    wchar_t name[MAX_PATH] = {};
    const std::wstring stem = win32::wide(prefix.substr(0, 3));
    if (GetTempFileNameW(folder, stem.c_str(), 0, name) == 0)
        throw std::runtime_error("No temporary file with the prefix " + std::string(prefix) +
                                 " can be made in " + win32::narrow(folder) + ": " +
                                 win32::system_message_of_error(GetLastError()));
    return win32::narrow(name);
}

}  // namespace platform
