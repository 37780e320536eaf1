// A1 references: the text form of cells and areas shared by the link table and the formula code.
#include "xls/links/cell_reference.hpp"

#include <charconv>

#include "xls/basics/range_check.hpp"

namespace xls {

namespace {

bool is_letter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
// Maps A to Z and a to z onto 1 to 26; callers pass only letters.
int letter_value(char c) {
    return (c >= 'a' ? c - 'a' : c - 'A') + 1;
}

}  // namespace

std::optional<CellAddress> parse_cell(std::string_view text) {
    CellAddress cell;
    std::size_t i = 0;
    if (i < text.size() && text[i] == '$') {
        cell.col_absolute = true;
        ++i;
    }
    std::int64_t col = 0;
    const std::size_t letters_start = i;
    // Three letters already exceed IV; stop counting there so the number stays small.
    while (i < text.size() && is_letter(text[i])) {
        if (i - letters_start < 4) col = col * 26 + letter_value(text[i]);
        ++i;
    }
    // Example: IV counts 9 * 26 + 22 = 256, which is column 255; a run of four or more letters is
    // refused here whatever its value.
    if (i == letters_start || i - letters_start > 3) return std::nullopt;
    if (i < text.size() && text[i] == '$') {
        cell.row_absolute = true;
        ++i;
    }
    const std::size_t digits_start = i;
    while (i < text.size() && is_digit(text[i])) ++i;
    // The digits must end the text, so A1B and B2:C3 fail; at most six digits keep the row small
    // before it is converted.
    if (i == digits_start || i != text.size() || i - digits_start > 6) return std::nullopt;
    std::int64_t row = 0;
    std::from_chars(text.data() + digits_start, text.data() + i, row);
    // The text is 1-based; both values are checked after subtracting 1 and before narrowing, so
    // row 0 reaches valid_row as -1.
    if (!valid_column(col - 1) || !valid_row(row - 1)) return std::nullopt;
    cell.col = static_cast<std::uint8_t>(col - 1);
    cell.row = static_cast<std::uint16_t>(row - 1);
    return cell;
}

std::optional<AreaAddress> parse_area(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const auto first = parse_cell(text.substr(0, colon));
    const auto last = parse_cell(text.substr(colon + 1));
    if (!first || !last) return std::nullopt;
    return AreaAddress{*first, *last};
}

std::string column_letters(unsigned col) {
    std::string letters;
    // Working on col + 1 with (n - 1) makes the base bijective: col 26 gives n = 27, digit 0 (A),
    // then n = 1, digit 0 (A), so AA.
    unsigned n = col + 1;
    while (n > 0) {
        const unsigned digit = (n - 1) % 26;
        // Digits come least significant first, so each goes in front.
        letters.insert(letters.begin(), static_cast<char>('A' + digit));
        n = (n - 1) / 26;
    }
    return letters;
}

std::string cell_text(const CellAddress& cell) {
    std::string text;
    if (cell.col_absolute) text += '$';
    text += column_letters(cell.col);
    if (cell.row_absolute) text += '$';
    text += std::to_string(static_cast<unsigned>(cell.row) + 1);
    return text;
}

}  // namespace xls
