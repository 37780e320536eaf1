// The text a spreadsheet displays for a cell value in a number format, on the process-wide locale
// settings (platform::process_settings()).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xls/basics/variant.hpp"

namespace xls {

// Empty and null give "", strings their text, Booleans "TRUE"/"FALSE", numbers and dates the value
// rendered in the format string (LocalizedFormat(code) when the string is empty).
std::u16string FormatValue(const Variant& value, std::uint16_t code, std::u16string_view format_string);

// The format string of a built-in code in the user's locale; empty for codes rendered as General.
std::u16string LocalizedFormat(std::uint16_t code);

// The two steps behind FormatValue, open for tests: the pattern the number renderer receives (with the
// value it renders) and the renderers themselves.
struct NumberPattern {
    std::u16string pattern;
    double value = 0;
};
NumberPattern prepare_number_pattern(double value, std::u16string_view format_string);
std::u16string render_number_pattern(double value, std::u16string_view pattern);
std::u16string prepare_date_pattern(double value, std::u16string_view format_string);
std::u16string render_date_pattern(double value, std::u16string_view pattern);
// The text of a fraction for the denominator pattern ("?", "??", "8", ...): empty for a whole
// value; a pattern without "?" that is not a number raises EConvertError.
std::u16string fraction_text(std::u16string_view denominator, double value);

}  // namespace xls
