// The options and conversions every xlstool subcommand uses.
#include "options.hpp"

#include <iostream>

#include "file_arguments.hpp"

#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"

namespace xlstool {

// An option that is not given leaves its string empty, which Apply reads as "keep the default".
void SeparatorOptions::Add(CLI::App& command) {
    command.add_option("--list-sep", list,
                       "argument separator of formula texts (default: the system list separator)");
    command.add_option("--decimal-sep", decimal, "decimal separator of numbers (default: the system's)");
}

// Reads the strings CLI11 fills while parsing, so it runs after parsing; only the options given
// change the library or process state.
void SeparatorOptions::Apply() const {
    if (!list.empty()) {
        const auto c = single_character(list);
        if (!c) throw CLI::ValidationError("--list-sep", "one character expected, got \"" + list + "\"");
        xls::set_library_argument_separator(*c);
    }
    if (!decimal.empty()) {
        const auto c = single_character(decimal);
        if (!c)
            throw CLI::ValidationError("--decimal-sep", "one character expected, got \"" + decimal + "\"");
        platform::process_settings().decimal_separator = *c;
    }
}

// The check is on the converted bytes, so a character that is one byte in the code page passes
// even when its UTF-8 takes several.
std::optional<char> single_character(const std::string& utf8) {
    const std::string bytes = from_command_line(utf8);
    if (bytes.size() != 1) return std::nullopt;
    return bytes[0];
}

// All names are added in order before PrepareInternalSheets is called once.
void register_sheets(xls::TXLSLinkTable& links, const std::vector<std::string>& utf8_names) {
    for (const std::string& name : utf8_names) links.Internal().AddSheetName(platform::utf8_to_utf16(name));
    links.PrepareInternalSheets();
}

std::string from_command_line(const std::string& utf8) {
    return xls::from_utf16(platform::utf8_to_utf16(utf8));
}

std::string to_command_line(const std::string& bytes) {
    return platform::utf16_to_utf8(xls::to_utf16(bytes));
}

// Returns the exit code so a command can end with return refuse(...).
int refuse(const std::string& message_bytes, int exit_code) {
    std::cerr << to_command_line(message_bytes) << '\n';
    return exit_code;
}

int refuse_utf8(const std::string& message, int exit_code) {
    std::cerr << message << '\n';
    return exit_code;
}

int refuse(const std::exception& error, int exit_code) {
    // Any other exception's message is taken as code-page bytes and converted to UTF-8, with its
    // nested causes joined by "\n  caused by: ".
    if (dynamic_cast<const ForeignFileError*>(&error) != nullptr) return refuse_utf8(error.what(), exit_code);
    return refuse(xls::message_with_causes(error, "\n  caused by: "), exit_code);
}

}  // namespace xlstool
