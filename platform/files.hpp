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

}  // namespace platform
