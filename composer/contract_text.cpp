// The contract requisite taken apart: number before "от", then the date's day, month and year.
#include "composer/contract_text.hpp"

#include <charconv>
#include <vector>

#include "estimate/ansi_text.hpp"
#include "estimate/months.hpp"
#include "xls/basics/trim.hpp"

namespace composer {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Delphi's Trim family: everything up to the blank (code 32) counts as a blank.
// Figures glued to words are set apart ("3марта2016" reads as "3 марта 2016"), except a figure run
// that ends the text's last character but one: "2016г" stays one piece and is no year.
std::vector<std::string> date_pieces(std::string_view date) {
    std::string text(date);
    for (char& c : text) {
        if (c == '.' || c == '/') c = ' ';
    }
    const std::size_t length = text.size();
    std::string spaced;
    for (std::size_t i = 0; i < length;) {
        if (!is_digit(text[i])) {
            spaced += text[i++];
            continue;
        }
        std::size_t end = i;
        while (end < length && is_digit(text[end])) ++end;
        if (i > 0 && i != length - 1) spaced += ' ';
        spaced.append(text, i, end - i);
        if (end < length && text[end] != ' ' && end != length - 1) spaced += ' ';
        i = end;
    }
    std::vector<std::string> pieces;
    std::string piece;
    for (char c : spaced) {
        if (c == ' ') {
            if (!piece.empty()) pieces.push_back(std::move(piece));
            piece.clear();
        } else {
            piece += c;
        }
    }
    if (!piece.empty()) pieces.push_back(std::move(piece));
    return pieces;
}

// A positive whole number written in figures only; 0 otherwise.
long positive_number(std::string_view piece) {
    long value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size() || value <= 0) return 0;
    return value;
}

// The first month whose short Russian form occurs in the piece, in calendar order ("март" finds "мар"
// before "ма"); 0 when none does.
int month_of_word(std::string_view piece) {
    for (int month = 1; month <= 12; ++month) {
        if (piece.find(estimate::MonthShortRussian(month)) != std::string_view::npos) return month;
    }
    return 0;
}

std::string padded(std::string value, std::string_view prefix_for_length1,
                   std::string_view prefix_for_length2, std::string_view prefix_for_length3) {
    switch (value.size()) {
        case 1:
            return std::string(prefix_for_length1) + value;
        case 2:
            return std::string(prefix_for_length2) + value;
        case 3:
            return std::string(prefix_for_length3) + value;
        default:
            return value;
    }
}

}  // namespace

ContractText parse_contract_text(std::string_view text) {
    const std::string from = estimate::ansi_text("от");
    std::string_view number = text;
    std::string_view date;
    if (const std::size_t at = text.find(from); at != std::string_view::npos) {
        number = xls::trim_right(text.substr(0, at));
        date = xls::trim_left(text.substr(at + from.size()));
    }

    std::vector<std::string> parts;
    for (const std::string& piece : date_pieces(date)) {
        if (parts.size() == 3) break;
        if (const long value = positive_number(piece); value > 0) {
            if (parts.empty() && value >= 32) continue;
            if (parts.size() == 1 && value >= 13) continue;
            parts.push_back(piece);
        } else if (const int month = month_of_word(piece); month > 0) {
            parts.push_back(std::to_string(month));
        }
    }

    ContractText result;
    const std::string number_sign = estimate::ansi_text("№");
    if (number.starts_with(number_sign)) number.remove_prefix(number_sign.size());
    result.Number = std::string(number);
    if (parts.size() > 0) result.Day = padded(parts[0], "0", "", "");
    if (parts.size() > 1) result.Month = padded(parts[1], "0", "", "");
    if (parts.size() > 2) result.Year = padded(parts[2], "200", "20", "2");
    return result;
}

}  // namespace composer
