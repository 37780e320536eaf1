// xlstool decode: BIFF8 token bytes in hex to formula text.
#include <iostream>
#include <memory>

#include "options.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formula/ptg_parser.hpp"

namespace xlstool {

namespace {

// Filled in by CLI11 before run() is called. base is either empty or holds exactly the two values
// ROW COL, because its option is declared with expected(2).
struct DecodeOptions {
    std::vector<int> base;
    std::vector<std::string> sheets;
    SeparatorOptions separators;
    std::vector<std::string> hex;
};

// Pairs of hex digits, spaces anywhere; nothing for other characters or an odd digit count.
std::optional<std::string> parse_hex(const std::vector<std::string>& parts) {
    std::string digits;
    for (const std::string& part : parts) {
        for (const char c : part) {
            if (c == ' ' || c == '\t') continue;
            const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            if (!hex) return std::nullopt;
            digits += c;
        }
    }
    // Once blanks are dropped, the digits must pair up: "1E 4" leaves three digits and is refused.
    if (digits.size() % 2 != 0) return std::nullopt;
    std::string bytes;
    for (std::size_t i = 0; i < digits.size(); i += 2) {
        // Both characters were checked as hex digits, so stoi yields 0..255. For example "1E"
        // gives byte 30.
        bytes.push_back(static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16)));
    }
    return bytes;
}

int run(const DecodeOptions& options) {
    // The separators are set before anything is decoded, so the text produced below uses them.
    options.separators.Apply();
    const auto tokens = parse_hex(options.hex);
    if (!tokens) return refuse("HEX: pairs of hex digits expected", kExitUsage);
    int row = 0;
    int col = 0;
    // When --base is given, CLI11 has put exactly two values in base, so reading base[1] stays in
    // range.
    if (!options.base.empty()) {
        row = options.base[0];
        col = options.base[1];
        // The bounds match the uint16_t row and uint8_t column casts below. Without them, a row of
        // 70000 would wrap silently to 4464.
        if (row < 0 || row > 65535 || col < 0 || col > 255) {
            return refuse("--base: row 0..65535 and column 0..255 expected", kExitUsage);
        }
    }
    xls::TXLSLinkTable links;
    register_sheets(links, options.sheets);
    xls::TPtgParser decoder(links);
    try {
        std::string text;
        // A nonzero result means a token the decoder cannot render. Errors in the bytes themselves
        // arrive as EXLSError instead.
        if (decoder.Decode(0, static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(col), *tokens, 0,
                           text) != 0) {
            return refuse("The token array holds a token the decoder does not support.", kExitRefused);
        }
        std::cout << to_command_line(text) << '\n';
        return 0;
    } catch (const xls::EXLSError& error) {
        return refuse(error, kExitRefused);
    }
}

}  // namespace

void add_decode_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<DecodeOptions>();
    CLI::App* command = app.add_subcommand("decode", "decode token bytes given in hex to a formula text");
    command->add_option("--base", options->base, "base cell of relative tokens (0-based)")
        ->expected(2)
        ->type_name("ROW COL");
    command->add_option("--sheets", options->sheets, "sheet names of the workbook, in order")->delimiter(',');
    options->separators.Add(*command);
    command->add_option("HEX", options->hex, "the token bytes as hex pairs, spaces allowed")->required();
    // The callback runs after parsing. It captures exit_code by reference, so the caller's int
    // must outlive the parse.
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
