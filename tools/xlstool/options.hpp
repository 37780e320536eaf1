// What the xlstool subcommands share: separator options, sheet lists, UTF-8 at the command line and the
// failure exit.
#pragma once

#include <CLI/CLI.hpp>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "xls/links/link_table.hpp"

namespace xls {
class TWorkbook;
}

namespace xlstool {

// Exit codes: 0 done, 1 the library refused the input, 2 the command line itself is wrong.
inline constexpr int kExitRefused = 1;
inline constexpr int kExitUsage = 2;

// --list-sep and --decimal-sep: one character each, the process defaults when absent.
struct SeparatorOptions {
    std::string list;
    std::string decimal;
    void Add(CLI::App& command);
    // Sets the library argument separator and the process decimal separator.
    void Apply() const;
};

// A single character given on the command line, in the code page; std::nullopt for anything else.
std::optional<char> single_character(const std::string& utf8);

// --sheets: the internal document's sheet names in order, with a sheet reference each, as a writer
// registers them.
void register_sheets(xls::TXLSLinkTable& links, const std::vector<std::string>& utf8_names);

// UTF-8 from the command line to a byte string in the library code page, and back.
std::string from_command_line(const std::string& utf8);
std::string to_command_line(const std::string& bytes);

// The message on standard error, in UTF-8: from the library code page, or as it is.
int refuse(const std::string& message_bytes, int exit_code);
int refuse_utf8(const std::string& message, int exit_code);
// The exception's message, then each cause nested in it on a line of its own (a ForeignFileError's
// message is UTF-8 already).
int refuse(const std::exception& error, int exit_code);

void add_formula_command(CLI::App& app, int& exit_code);
void add_decode_command(CLI::App& app, int& exit_code);
void add_display_command(CLI::App& app, int& exit_code);
void add_json2xls_command(CLI::App& app, int& exit_code);
void add_xls2json_command(CLI::App& app, int& exit_code);
void add_records_command(CLI::App& app, int& exit_code);
void add_csv_command(CLI::App& app, int& exit_code);
void add_sheets_command(CLI::App& app, int& exit_code);
void add_copy_command(CLI::App& app, int& exit_code);

// One warning line on standard error for each kind of thing a read or save of the workbook did not
// keep.
void warn_losses(const xls::TWorkbook& workbook);

}  // namespace xlstool
