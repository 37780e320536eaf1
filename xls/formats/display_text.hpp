// The text a spreadsheet displays for a cell value in a number format, on the process-wide locale
// settings (platform::process_settings()).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xls/basics/variant.hpp"
#include "xls/formats/format_sections.hpp"

namespace xls {

// Empty and null give "", Booleans "TRUE"/"FALSE", strings their text (through the text section of the
// format when it has one), numbers and dates the value rendered in the format string
// (LocalizedFormat(code) when the string is empty). A fraction whose denominator is neither
// placeholders nor a number raises EConvertError; nothing else raises.
std::u16string FormatValue(const Variant& value, std::uint16_t code, std::u16string_view format_string);

// The format string of a built-in code in the user's locale; empty for codes rendered as General.
std::u16string LocalizedFormat(std::uint16_t code);

// The renderers behind FormatValue. The number renderers write a leading "-" for a negative value only
// when `show_minus` is set (a section of its own shows the sign itself).
std::u16string general_number_text(double value);
std::u16string render_number_section(const FormatSection& section, double value, bool show_minus);
// What rendering a number section takes from its tokens alone, worked out once for many values.
struct NumberLayout;
std::shared_ptr<const NumberLayout> prepare_number_section(const FormatSection& section);
std::u16string render_number_section(const NumberLayout& layout, double value, bool show_minus);
std::u16string render_fraction_section(const std::vector<FormatToken>& tokens, double value, bool show_minus);
// Nothing for a serial outside 01.01.0001 to 31.12.9999.
std::optional<std::u16string> render_date_section(const FormatSection& section, double value);

// The text of a fraction for the denominator pattern ("?", "??", "8", ...): empty for a whole
// value; a pattern without "?" that is not a number raises EConvertError.
std::u16string fraction_text(std::u16string_view denominator, double value);

}  // namespace xls
