// xlstool sheets: the sheets of an .xls file, one a line: number, name, visibility and used range.
#include <algorithm>
#include <iostream>
#include <memory>

#include "file_arguments.hpp"
#include "options.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/sheets.hpp"
#include "xls/model/utf8_text.hpp"
#include "xls/model/xls_file.hpp"

namespace xlstool {

namespace {

struct SheetsOptions {
    std::string input;
    std::string password;
};

// Zero-based column to letters: 0 gives A, 25 gives Z, and 26 gives column 27, then 'A' from
// (27-1)%26, then column 1, then 'A', so "AA".
std::string column_letters(int column) {
    std::string letters;
    for (++column; column > 0; column = (column - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (column - 1) % 26));
    return letters;
}

// Zero-based on both axes: (0, 0) gives "A1".
std::string cell_name(int row, int column) {
    return column_letters(column) + std::to_string(row + 1);
}

// The smallest rectangle holding every cell with a value, as "A1:D20"; "-" for a sheet without one.
std::string used_range(const xls::TSheet& sheet) {
    // last_row stays -1 while no non-empty cell is found, which marks the sheet as without a
    // range.
    int first_row = 65536, last_row = -1, first_col = 256, last_col = -1;
    for (std::int32_t i = 0; i < sheet.Cells().Count(); ++i) {
        const xls::TCell& cell = sheet.Cells().Items(i);
        if (cell.IsEmpty()) continue;
        first_row = std::min(first_row, static_cast<int>(cell.Row()));
        last_row = std::max(last_row, static_cast<int>(cell.Row()));
        first_col = std::min(first_col, static_cast<int>(cell.Col()));
        last_col = std::max(last_col, static_cast<int>(cell.Col()));
    }
    if (last_row < 0) return "-";
    return cell_name(first_row, first_col) + ":" + cell_name(last_row, last_col);
}

// 0 and 1 are named; any other state is reported as very-hidden.
std::string_view visibility(const xls::TSheet& sheet) {
    switch (sheet.VisibilityState()) {
        case 0:
            return "visible";
        case 1:
            return "hidden";
        default:
            return "very-hidden";
    }
}

// Lines are tab-separated; sheets are numbered from 1 in workbook order.
int run(const SheetsOptions& options) {
    try {
        const InputFile input(options.input);
        xls::TXLSFile file;
        open_workbook(file, input, options.password);
        const xls::TSheets& sheets = file.Workbook().Sheets();
        for (std::int32_t i = 0; i < sheets.Count(); ++i) {
            const xls::TSheet& sheet = sheets.Items(i);
            std::cout << i + 1 << '\t' << xls::sheet_name_utf8(sheet) << '\t' << visibility(sheet) << '\t'
                      << used_range(sheet) << '\n';
        }
    } catch (const std::exception& error) {
        return refuse(error, kExitRefused);
    }
    // Flushing first lets a failed write to standard output, such as a closed pipe, show up in the
    // stream state and turn into kExitRefused.
    std::cout.flush();
    return std::cout ? 0 : kExitRefused;
}

}  // namespace

void add_sheets_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<SheetsOptions>();
    CLI::App* command = app.add_subcommand(
        "sheets",
        "the sheets of an .xls file, one a line: number, name, visibility, used range (tab-separated)");
    command->add_option("IN", options->input, "the .xls file (\"-\": standard input)")->required();
    command->add_option("--password", options->password, "the password of an encrypted file");
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
