// Files. Paths inside the system are byte strings in the ANSI code page with backslashes, as on
// Windows; UTF-16 paths are accepted where the structured storage takes them. The posix backend turns
// both into native paths (UTF-8, "/") here and nowhere else.
#pragma once

#include <string>
#include <string_view>

namespace platform {

bool file_exists(std::string_view path);
bool file_exists(std::u16string_view path);

// The native form of a system path: UTF-8 with "/" on posix, the path itself on Windows.
std::string native_path(std::string_view path);
std::string native_path(std::u16string_view path);

// CreateFileA with CREATE_NEW: makes an empty file; false when it exists or the folder refuses it.
bool create_new_file(std::string_view path);
// DeleteFileA: false when the file is not there or cannot be removed.
bool delete_file(std::string_view path);
// GetTempFileNameA in the folder GetTempPathA names: a new, empty file whose name is the prefix (at most
// three characters of it), four hexadecimal digits and ".tmp"; its system path. The file is left in
// place. Raises std::runtime_error when no such file can be made.
std::string create_temporary_file(std::string_view prefix);

}  // namespace platform
