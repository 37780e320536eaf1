// xlstool formula: formula text to BIFF8 token bytes in hex.
#include <iostream>
#include <memory>

#include "options.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formula/formula_parser.hpp"

namespace xlstool {

namespace {

// Filled in by CLI11. relative is either empty or exactly ROW COL, because its option is declared
// with expected(2).
struct FormulaOptions {
    std::vector<int> relative;
    std::vector<std::string> sheets;
    SeparatorOptions separators;
    std::string text;
};

// Writes each byte as two uppercase digits, separated by single spaces: bytes 0x1E 0x05 give "1E
// 05", and no bytes give an empty line. This is the form decode's HEX argument takes back.
std::string hex_pairs(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

int run(const FormulaOptions& options) {
    // The separators are set before compiling, so the compiler reads the formula text with them.
    options.separators.Apply();
    xls::TXLSLinkTable links;
    register_sheets(links, options.sheets);
    xls::TXLSFormulaParser compiler(links);
    const std::string text = from_command_line(options.text);
    try {
        std::string tokens;
        // Without --relative, the text is compiled with Compile. With it, CompileRelative takes
        // the base cell.
        if (options.relative.empty()) {
            tokens = compiler.Compile(text);
        } else {
            const int row = options.relative[0];
            const int col = options.relative[1];
            // The bounds match the uint16_t and uint8_t casts below. Without them, a column of 256
            // would wrap to 0.
            if (row < 0 || row > 65535 || col < 0 || col > 255) {
                return refuse("--relative: row 0..65535 and column 0..255 expected", kExitUsage);
            }
            tokens = compiler.CompileRelative(text, static_cast<std::uint16_t>(row),
                                              static_cast<std::uint8_t>(col));
        }
        std::cout << hex_pairs(tokens) << '\n';
        return 0;
    } catch (const xls::EXLSError& error) {
        // Compiler errors end the command with kExitRefused rather than a usage code.
        return refuse(error, kExitRefused);
    }
}

}  // namespace

void add_formula_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<FormulaOptions>();
    CLI::App* command = app.add_subcommand("formula", "compile a formula text to token bytes in hex");
    command->add_option("--relative", options->relative, "compile relative to this base cell (0-based)")
        ->expected(2)
        ->type_name("ROW COL");
    command->add_option("--sheets", options->sheets, "sheet names of the workbook, in order")->delimiter(',');
    options->separators.Add(*command);
    command->add_option("TEXT", options->text, "the formula text (UTF-8), with or without \"=\"")->required();
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
