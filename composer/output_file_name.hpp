// The name under which a composed workbook is saved: beside the estimate file, or in the folder the
// host's print settings name, numbered so that no earlier workbook is overwritten, and in the user's
// temporary folder when the chosen folder cannot be written. Paths are system paths (code page 1251,
// backslashes).
#pragma once

#include <string>
#include <string_view>

namespace composer {

// The host's print settings under HKEY_CURRENT_USER: the key and its section read here.
inline constexpr std::string_view kPrintSettingsKeyUtf8 = "SOFTWARE\\Norvelt\\Дорвант";
inline constexpr std::string_view kPrintParamsSection = "PrintParams";
// The file whose creation and deletion prove that a folder can be written.
inline constexpr std::string_view kAccessProbeName = "$$ACCS$.TMP";

// The first free name folder + base + n + ".xls" (n = 1, 2, ...), where folder and base come from the
// document's file name, or from the print settings when "XLPathType" is 1 ("XLPath" is then the folder).
std::string choose_output_file_name(std::string_view document_name);

// Path pieces as the host's runtime cuts them: the folder keeps its trailing backslash, the extension
// its dot.
std::string extract_file_path(std::string_view path);
std::string extract_file_name(std::string_view path);
std::string extract_file_ext(std::string_view path);
std::string change_file_ext(std::string_view path, std::string_view extension);

// Whether a file can be made and removed again in the folder (a system path, with or without its
// trailing backslash).
bool folder_writable(std::string_view folder);

}  // namespace composer
