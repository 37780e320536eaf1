// The integer conversion that the rich-text descriptor and the fraction formats rely on.
#include "xls/formats/format_error.hpp"

#include <charconv>
#include <string>

#include "xls/basics/trim.hpp"

namespace xls {

long long text_to_integer(std::string_view text) {
    // The message quotes the text as given, before trimming, so a failure on "  12x" shows the
    // blanks too.
    const auto fail = [&]() {
        return EConvertError("'" + std::string(text) + "' is not a valid integer value");
    };
    std::string_view rest = trim(text);
    bool negative = false;
    if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    int base = 10;
    if (!rest.empty() && rest.front() == '$') {
        base = 16;
        rest.remove_prefix(1);
    } else if (rest.size() > 2 && rest[0] == '0' && (rest[1] == 'x' || rest[1] == 'X')) {
        base = 16;
        rest.remove_prefix(2);
    }
    // Rejects text that is empty after the sign and prefix, and a second sign, as in "--5", "+-5"
    // or "$-1".
    if (rest.empty() || rest.front() == '-' || rest.front() == '+') throw fail();
    unsigned long long magnitude = 0;
    const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), magnitude, base);
    if (error != std::errc{} || end != rest.data() + rest.size()) throw fail();
    // A negative value may reach 2^63: "-9223372036854775808" has magnitude 0x8000000000000000,
    // and 0 - magnitude keeps that bit pattern, which converts to the smallest long long.
    if (magnitude > (negative ? 0x8000000000000000ull : 0x7FFFFFFFFFFFFFFFull)) throw fail();
    return negative ? static_cast<long long>(0 - magnitude) : static_cast<long long>(magnitude);
}

}  // namespace xls
