// xlstool copy: opens an .xls file and saves it again, the library's read-modify-write path as a
// command (what the export does with its template), with a few edits for trying that path.
#include <charconv>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "file_arguments.hpp"
#include "options.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"
#include "xls/model/xls_file.hpp"

namespace xlstool {

namespace {

// Filled by CLI11 while the command line is parsed; the three lists keep every use of their
// repeatable option in command-line order, as raw text that run parses.
struct CopyOptions {
    std::string input;
    std::string output;
    std::string password;
    std::string out_password;
    std::vector<std::string> delete_rows;
    std::vector<std::string> delete_columns;
    std::vector<std::string> set_cells;
    SeparatorOptions separators;
};

// "SHEET,FIRST,LAST" with 1-based numbers as a spreadsheet shows rows and columns.
struct LineSpan {
    // The sheet name may itself hold commas, because parse_span splits only at the last two.
    std::string sheet;
    std::int64_t first = 0;
    std::int64_t last = 0;
};

// Splits at the last comma and the one before it, so "Q1, North,3,5" gives sheet "Q1, North",
// first 3, last 5; a text with fewer than two commas, or whose last comma comes first, is refused
// before second - 1 is searched.
std::optional<LineSpan> parse_span(const std::string& text) {
    const std::size_t second = text.rfind(',');
    if (second == std::string::npos || second == 0) return std::nullopt;
    const std::size_t first = text.rfind(',', second - 1);
    if (first == std::string::npos) return std::nullopt;
    LineSpan span{text.substr(0, first), 0, 0};
    // A number must fill its whole part and be at least 1: "3 ", "", "+3", "-2" and "0" are all
    // refused.
    const auto number = [](std::string_view digits, std::int64_t& out) {
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), out);
        return error == std::errc{} && end == digits.data() + digits.size() && out >= 1;
    };
    // A span whose last is below its first, such as "S,5,3", is refused; equal numbers name one
    // line.
    if (!number(std::string_view(text).substr(first + 1, second - first - 1), span.first) ||
        !number(std::string_view(text).substr(second + 1), span.last) || span.last < span.first)
        return std::nullopt;
    return span;
}

// The name goes to the workbook in UTF-16; a missing sheet throws runtime_error, which run turns
// into kExitRefused.
xls::TSheet& sheet_named(xls::TXLSFile& file, const std::string& utf8) {
    xls::TSheet* sheet = file.Workbook().SheetByName(platform::utf8_to_utf16(utf8));
    if (sheet == nullptr) throw std::runtime_error("No sheet named \"" + from_command_line(utf8) + "\"");
    return *sheet;
}

// "SHEET!A1=VALUE": a number when VALUE reads as one, else text.
void set_cell(xls::TXLSFile& file, const std::string& assignment) {
    // The last "!" before the first "=" splits sheet from cell, so "A!B!C2=x=1" gives sheet "A!B",
    // cell "C2" and value "x=1". Without any "=", find gives npos, the whole text is searched for
    // "!", and the check below throws.
    const std::size_t bang = assignment.rfind('!', assignment.find('='));
    const std::size_t equals = assignment.find('=');
    if (bang == std::string::npos || equals == std::string::npos || equals < bang)
        throw std::invalid_argument("--set takes SHEET!CELL=VALUE, not " + assignment);
    xls::TSheet& sheet = sheet_named(file, assignment.substr(0, bang));
    const std::string cell = assignment.substr(bang + 1, equals - bang - 1);
    std::size_t at = 0;
    std::int64_t column = 0;
    // Column letters are read in base 26 with A as 1: "AB" is 1*26+2 = 28. Only capitals count, so
    // "b2" leaves column 0 and is refused.
    while (at < cell.size() && cell[at] >= 'A' && cell[at] <= 'Z')
        column = column * 26 + (cell[at++] - 'A' + 1);
    std::int64_t row = 0;
    // The rest must be all digits and at least 1, so "B0" and "B2x" are refused.
    const auto [end, error] = std::from_chars(cell.data() + at, cell.data() + cell.size(), row);
    if (column == 0 || error != std::errc{} || end != cell.data() + cell.size() || row < 1)
        throw std::invalid_argument("--set: \"" + cell + "\" is no cell such as B2");
    const std::string value = assignment.substr(equals + 1);
    double number = 0;
    // The value is a number only when it parses whole: "1e3" stores 1000, while " 5", "5 kg" and
    // an empty value are stored as text.
    const auto [number_end, number_error] =
        std::from_chars(value.data(), value.data() + value.size(), number);
    // Cell takes zero-based row and column: B2 becomes (1, 1).
    xls::TCell& target = sheet.Cells().Cell(row - 1, column - 1);
    if (!value.empty() && number_error == std::errc{} && number_end == value.data() + value.size())
        target.SetValue(xls::Variant::FromDouble(number));
    else
        target.SetValue(xls::Variant::FromOleStr(platform::utf8_to_utf16(value)));
}

// Every span is parsed before the file is opened, so a malformed one exits with kExitUsage without
// reading the input. All row deletions run before any column deletion, each list in its given
// order, and the --set edits come after all deletions, so their addresses refer to the layout left
// once the deletions are done.
int run(const CopyOptions& options) {
    xls::TXLSFile file;
    // As in the other commands, the separators are applied after the TXLSFile is constructed.
    options.separators.Apply();
    std::vector<std::pair<LineSpan, bool>> deletions;
    for (const auto& [texts, rows] :
         {std::pair{&options.delete_rows, true}, std::pair{&options.delete_columns, false}}) {
        for (const std::string& text : *texts) {
            const std::optional<LineSpan> span = parse_span(text);
            if (!span) {
                std::cerr << "xlstool copy: " << (rows ? "--delete-rows" : "--delete-columns")
                          << " takes SHEET,FIRST,LAST (1-based), not " << text << '\n';
                return kExitUsage;
            }
            deletions.emplace_back(*span, rows);
        }
    }
    try {
        const InputFile input(options.input);
        open_workbook(file, input, options.password);
        for (const auto& [span, rows] : deletions) {
            xls::TSheet& sheet = sheet_named(file, span.sheet);
            // The 1-based span goes in as zero-based numbers: "S,2,4" passes 1 and 3.
            if (rows)
                sheet.Rows().DeleteRows(span.first - 1, span.last - 1);
            else
                sheet.Columns().DeleteColumns(span.first - 1, span.last - 1);
        }
        for (const std::string& assignment : options.set_cells) set_cell(file, assignment);
        file.Save(platform::utf8_to_utf16(options.output), platform::utf8_to_utf16(options.out_password));
    } catch (const std::exception& error) {
        // Any failure while opening, editing or saving leaves with kExitRefused, and no losses are
        // reported then.
        return refuse(error, kExitRefused);
    }
    // Reached only after a successful save; the warnings do not change the exit code.
    warn_losses(file.Workbook());
    return 0;
}

}  // namespace

// One standard-error line per entry of LossLines, converted for the console by to_command_line.
void warn_losses(const xls::TWorkbook& workbook) {
    for (const std::string& line : workbook.LossLines())
        std::cerr << "xlstool: warning: not kept: " << to_command_line(line) << '\n';
}

// The options live in a shared_ptr held by the callback, so they outlive this function until CLI11
// parses the command line. The callback runs only when "copy" is chosen, and exit_code must
// outlive the parse.
void add_copy_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<CopyOptions>();
    CLI::App* command = app.add_subcommand(
        "copy", "opens an .xls file and saves it again (read-modify-write), with optional edits");
    command->add_option("IN", options->input, "the .xls file (\"-\": standard input)")->required();
    command->add_option("OUT", options->output, "the .xls file to write")->required();
    command->add_option("--password", options->password, "the password of an encrypted input");
    command->add_option("--out-password", options->out_password, "encrypt the output with this password");
    command->add_option("--delete-rows", options->delete_rows, "SHEET,FIRST,LAST: delete rows (1-based)");
    command->add_option("--delete-columns", options->delete_columns,
                        "SHEET,FIRST,LAST: delete columns (1-based, A is 1)");
    command->add_option("--set", options->set_cells, "SHEET!CELL=VALUE: a number or a text");
    options->separators.Add(*command);
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
