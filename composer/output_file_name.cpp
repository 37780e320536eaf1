// Choosing the output workbook's name: print settings, numbering, the writability probe and the
// temporary-folder fallback.
#include "composer/output_file_name.hpp"

#include "estimate/ansi_text.hpp"
#include "estimate/result_tables.hpp"
#include "platform/directory.hpp"
#include "platform/files.hpp"
#include "platform/registry.hpp"

namespace composer {
namespace {

// The position after the last path delimiter ("\" or the drive's ":").
std::size_t name_start(std::string_view path) {
    const std::size_t delimiter = path.find_last_of("\\:");
    return delimiter == std::string_view::npos ? 0 : delimiter + 1;
}

std::string with_trailing_backslash(std::string folder) {
    if (!folder.empty() && folder.back() != '\\') folder += '\\';
    return folder;
}

// The name with each control character (a line break among them) as "_": no file system of Windows
// takes one, and printed it would break the line or reach the terminal raw.
std::string without_control_characters(std::string name) {
    for (char& c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '_';
    return name;
}

// folder + base + n + extension for the first n whose name nothing has: a folder or a link that leads
// nowhere takes a name as a file does.
std::string numbered(std::string_view path) {
    std::string folder = extract_file_path(path);
    if (folder.empty()) folder = estimate::OwnModuleFolder();
    const std::string base = without_control_characters(change_file_ext(extract_file_name(path), ""));
    const std::string extension = without_control_characters(extract_file_ext(path));
    for (unsigned n = 1;; ++n) {
        std::string candidate = folder + base + std::to_string(n) + extension;
        if (!platform::name_taken(candidate)) return candidate;
    }
}

}  // namespace

std::string extract_file_path(std::string_view path) {
    return std::string(path.substr(0, name_start(path)));
}

std::string extract_file_name(std::string_view path) {
    return std::string(path.substr(name_start(path)));
}

std::string extract_file_ext(std::string_view path) {
    const std::size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || dot < name_start(path)) return {};
    return std::string(path.substr(dot));
}

std::string change_file_ext(std::string_view path, std::string_view extension) {
    const std::size_t dot = path.find_last_of('.');
    const std::size_t end = dot == std::string_view::npos || dot < name_start(path) ? path.size() : dot;
    return std::string(path.substr(0, end)) + std::string(extension);
}

bool folder_writable(std::string_view folder) {
    if (folder.empty() || !platform::directory_exists(folder)) return false;
    const std::string probe = with_trailing_backslash(std::string(folder)) + std::string(kAccessProbeName);
    // Another export probing the same folder at the same moment uses the same name: a probe that it
    // removed under us proves nothing against the folder, so the probe is made again.
    constexpr int kAttempts = 10;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        // Having made the probe proves the folder writable, also when the other export removed it first.
        if (platform::create_new_file(probe))
            return platform::delete_file(probe) || !platform::file_exists(probe);
        // A probe left behind by an interrupted run, or another export's: removing it proves the same.
        if (platform::file_exists(probe) && platform::delete_file(probe)) return true;
    }
    return false;
}

std::string choose_output_file_name(std::string_view document_name) {
    const platform::RegistryKey settings =
        platform::RegistryKey::CreateCurrentUser(estimate::ansi_text(kPrintSettingsKeyUtf8))
            .CreateSubKey(kPrintParamsSection);
    std::string path = change_file_ext(document_name, ".xls");
    if (settings.ReadInteger("XLPathType").value_or(0) == 1) {
        path = with_trailing_backslash(settings.ReadText("XLPath").value_or("")) + extract_file_name(path);
    }
    path = numbered(path);
    if (!folder_writable(extract_file_path(path))) {
        // The temporary file only reserved a name to number from; it goes at once.
        const std::string temporary = platform::create_temporary_file("bxl");
        path = numbered(change_file_ext(temporary, ".xls"));
        platform::delete_file(temporary);
    }
    return path;
}

}  // namespace composer
