// xlstool csv: a sheet as CSV (RFC 4180, UTF-8), each cell as the spreadsheet shows it or, with --raw,
// as its value is stored; --all-sheets writes one file per sheet.
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

#include "file_arguments.hpp"
#include "options.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "xls/basics/date_split.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/sheets.hpp"
#include "xls/model/utf8_text.hpp"
#include "xls/model/xls_file.hpp"

namespace xlstool {

namespace {

// output starts as kStandardStream, which run uses to tell whether -o was given together with
// --all-sheets. A non-empty all_sheets names the folder to write to.
struct CsvOptions {
    std::string input;
    std::string sheet;
    std::string all_sheets;
    std::string output = std::string(kStandardStream);
    std::string separator = ",";
    std::string password;
    bool raw = false;
};

// For 0 to 99 only: 7 gives "07".
std::string two_digits(int value) {
    return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// to_chars without a format gives the shortest text that reads back as the same double, always
// with ".", whatever the locale: 0.1 gives "0.1". 32 bytes hold any such text.
std::string shortest(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// The value as stored: numbers in their shortest exact form with ".", dates as ISO 8601, Booleans TRUE
// and FALSE, texts as they are.
std::string raw_text(const xls::Variant& value) {
    switch (value.Type()) {
        case xls::VarType::Empty:
        case xls::VarType::Null:
            return {};
        case xls::VarType::Boolean:
            return value.BooleanValue() ? "TRUE" : "FALSE";
        case xls::VarType::OleStr:
        case xls::VarType::String:
            return xls::text_utf8(value);
        case xls::VarType::Date: {
            // A serial that cannot be split is written as its plain number.
            const std::optional<xls::SplitDate> split = xls::split_serial(value.RealValue(), 1000);
            if (!split) return shortest(value.RealValue());
            std::string text = std::to_string(split->date.year) + "-" + two_digits(split->date.month) + "-" +
                               two_digits(split->date.day);
            // The time is appended only when the millisecond of the day is not zero, and it stops
            // at seconds: half a second past noon gives "T12:00:00".
            if (split->millisecond_of_day != 0)
                text += "T" + two_digits(split->hour) + ":" + two_digits(split->minute) + ":" +
                        two_digits(split->second);
            return text;
        }
        default:
            break;
    }
    // Any other type reaches text_utf8.
    if (value.Type() == xls::VarType::Double || value.Type() == xls::VarType::Single)
        return shortest(value.RealValue());
    return xls::text_utf8(value);
}

// RFC 4180: a field holding the separator, a quotation mark, CR or LF is quoted, its quotation marks
// doubled.
void append_field(std::string& out, const std::string& field, const std::string& separator) {
    // A field is quoted only when needed: with "," as separator, a"b becomes "a""b" and a,b
    // becomes "a,b", while ab stays as it is.
    if (field.find(separator) == std::string::npos && field.find_first_of("\"\r\n") == std::string::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// Rows from the first to the last that holds a value, columns from A to the last that holds one; every
// record has the same number of fields; records end with CRLF.
std::string sheet_csv(const xls::TSheet& sheet, const CsvOptions& options) {
    // Collects the non-empty cells and the highest column among them, which fixes the width of
    // every record.
    std::vector<const xls::TCell*> cells;
    int last_col = -1;
    for (std::int32_t i = 0; i < sheet.Cells().Count(); ++i) {
        const xls::TCell& cell = sheet.Cells().Items(i);
        if (cell.IsEmpty()) continue;
        cells.push_back(&cell);
        last_col = std::max(last_col, static_cast<int>(cell.Col()));
    }
    // Sorted by row, then column, so the loop below can take each row's cells in one forward pass.
    std::sort(cells.begin(), cells.end(), [](const xls::TCell* a, const xls::TCell* b) {
        return a->Row() != b->Row() ? a->Row() < b->Row() : a->Col() < b->Col();
    });
    std::string out;
    // A sheet without a non-empty cell gives empty output, without even a line end.
    if (cells.empty()) return out;
    const int last_row = cells.back()->Row();
    std::size_t next = 0;
    // Rows are counted from 0, so rows above the first value become empty records. For example,
    // cells at B3 and D5 give 5 records of 4 fields, the first two being ",,,".
    std::vector<std::string> fields(static_cast<std::size_t>(last_col) + 1);
    for (int row = 0; row <= last_row; ++row) {
        // Cleared for each row, so cells of one row do not carry into the next.
        std::fill(fields.begin(), fields.end(), std::string());
        // next only moves forward, taking exactly the sorted cells of this row.
        for (; next < cells.size() && cells[next]->Row() == row; ++next) {
            const xls::TCell& cell = *cells[next];
            fields[cell.Col()] = options.raw ? raw_text(cell.Value()) : xls::cell_display_text_utf8(cell);
        }
        for (std::size_t col = 0; col < fields.size(); ++col) {
            if (col > 0) out += options.separator;
            append_field(out, fields[col], options.separator);
        }
        out += "\r\n";
    }
    return out;
}

// --sheet: a name first (exactly), else a number from 1.
const xls::TSheet* chosen_sheet(const xls::TXLSFile& file, const std::string& wanted) {
    // With no --sheet, the first sheet is chosen, or nullptr when there is none. A name is tried
    // before a number, so a sheet named "2" wins over the second sheet.
    const xls::TSheets& sheets = file.Workbook().Sheets();
    if (wanted.empty()) return sheets.Count() > 0 ? &sheets.Items(0) : nullptr;
    if (const xls::TSheet* named = sheets.Find(platform::utf8_to_utf16(wanted))) return named;
    int index = 0;
    const auto [end, error] = std::from_chars(wanted.data(), wanted.data() + wanted.size(), index);
    if (error == std::errc{} && end == wanted.data() + wanted.size() && index >= 1 && index <= sheets.Count())
        return &sheets.Items(index - 1);
    return nullptr;
}

// A sheet name as a file name: the characters no file name may hold become "_".
std::string file_name_of(const std::string& sheet_name) {
    // Each byte from the set, or below 0x20, becomes "_": "Q1/Q2" gives "Q1_Q2.csv". Bytes of
    // multi-byte UTF-8 characters are left alone, and "." or ".." become "_" before ".csv" is
    // added.
    std::string name = sheet_name;
    for (char& c : name)
        if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos ||
            static_cast<unsigned char>(c) < 0x20)
            c = '_';
    if (name == "." || name == "..") name = "_";
    return name + ".csv";
}

int run(const CsvOptions& options) {
    // The check counts UTF-16 units, so "§" (two UTF-8 bytes) passes, while a character outside
    // the Basic Multilingual Plane (two units) is refused.
    const std::u16string separator = platform::utf8_to_utf16(options.separator);
    if (separator.size() != 1 || separator == u"\"" || separator == u"\r" || separator == u"\n")
        return refuse_utf8(
            "--separator: one character other than a quotation mark, CR or LF expected, got \"" +
                options.separator + "\"",
            kExitUsage);
    // -o is compared with its default, so an explicit "-o -" still passes alongside --all-sheets.
    if (!options.all_sheets.empty() && (!options.sheet.empty() || options.output != kStandardStream))
        return refuse_utf8("--all-sheets writes every sheet to its own file: it goes without --sheet and -o",
                           kExitUsage);
    try {
        const InputFile input(options.input);
        xls::TXLSFile file;
        open_workbook(file, input, options.password);
        // The folder is created if needed. Each sheet's file path is printed as built from the
        // UTF-8 argument and "/".
        if (!options.all_sheets.empty()) {
            const std::filesystem::path folder(
                platform::native_path(platform::utf8_to_utf16(options.all_sheets)));
            std::filesystem::create_directories(folder);
            const xls::TSheets& sheets = file.Workbook().Sheets();
            for (std::int32_t i = 0; i < sheets.Count(); ++i) {
                const std::string name = file_name_of(xls::sheet_name_utf8(sheets.Items(i)));
                const std::string path = options.all_sheets + "/" + name;
                write_output(path, sheet_csv(sheets.Items(i), options));
                std::cout << path << '\n';
            }
            return 0;
        }
        const xls::TSheet* sheet = chosen_sheet(file, options.sheet);
        // The refusal gives the sheet count, to help with a wrong number.
        if (sheet == nullptr)
            return refuse_utf8(input.Shown() + " has no sheet \"" + options.sheet + "\" (" +
                                   std::to_string(file.Workbook().Sheets().Count()) + " sheets)",
                               kExitRefused);
        write_output(options.output, sheet_csv(*sheet, options));
    } catch (const std::exception& error) {
        return refuse(error, kExitRefused);
    }
    return 0;
}

}  // namespace

void add_csv_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<CsvOptions>();
    CLI::App* command = app.add_subcommand("csv", "a sheet of an .xls file as CSV (RFC 4180, UTF-8)");
    command->add_option("IN", options->input, "the .xls file (\"-\": standard input)")->required();
    command->add_option("--sheet", options->sheet,
                        "the sheet by name, or by number from 1 (default: the first)");
    command
        ->add_option("--all-sheets", options->all_sheets,
                     "write every sheet to DIR/<sheet name>.csv and print the files' names")
        ->type_name("DIR");
    command->add_option("-o,--output", options->output,
                        "the CSV file to write (default \"-\": standard output)");
    command->add_option("--separator", options->separator, "the field separator (default \",\")");
    command->add_flag(
        "--raw", options->raw,
        "the values as stored (numbers with \".\", dates in ISO 8601) instead of the display text");
    command->add_option("--password", options->password, "the password of an encrypted file");
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
