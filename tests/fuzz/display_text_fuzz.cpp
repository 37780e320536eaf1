// Fuzz target of the display text and the number-format classifier, which render the format strings
// of a workbook read from outside. The input is three lines: the value (a number written with ".", or
// any other text), the format string (UTF-8) and the format code (decimal; 0 when absent). A number is
// rendered both as a number and as a date. A format the renderer cannot use raises; nothing else.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "platform/code_page.hpp"
#include "xls/basics/variant.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_strings.hpp"

namespace {

std::string_view next_line(std::string_view& rest) {
    const std::size_t end = rest.find('\n');
    const std::string_view line = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    const std::string_view value_text = next_line(rest);
    const std::string_view format_text = next_line(rest);
    const std::string_view code_text = next_line(rest);
    std::uint16_t code = 0;
    std::from_chars(code_text.data(), code_text.data() + code_text.size(), code);
    try {
        const std::u16string format = platform::utf8_to_utf16(format_text);
        xls::ClassifyFormat(format);
        xls::ClassifyFormat(code, format);
        double number = 0;
        const auto [end, error] =
            std::from_chars(value_text.data(), value_text.data() + value_text.size(), number);
        if (error == std::errc{} && end == value_text.data() + value_text.size() && std::isfinite(number)) {
            xls::FormatValue(xls::Variant::FromDouble(number), code, format);
            xls::FormatValue(xls::Variant::FromDate(number), code, format);
        } else {
            xls::FormatValue(xls::Variant::FromOleStr(platform::utf8_to_utf16(value_text)), code, format);
        }
    } catch (const std::exception&) {
        // A format string the renderer refuses, or text that is no UTF-8.
    }
    return 0;
}
