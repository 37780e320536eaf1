// The number pattern renderer: one section with "0" and "#" placeholders, "." as decimal point, ","
// before it for thousands grouping, "E+"/"E-" exponents and quoted literal text; and the text of a
// fraction for the "?/" formats.
#include <charconv>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_error.hpp"

namespace xls {
namespace {

char16_t separator(char byte) {
    const std::u16string text = to_utf16(std::string_view(&byte, 1));
    return text.empty() ? u' ' : text.front();
}

// Spreadsheets show at most 15 significant digits and round the shown last digit half away from zero
// on those decimal digits, so 2.675 shows as 2.68 although its binary value lies just below.
std::string fixed_digits(double magnitude, int decimals) {
    if (magnitude == 0 || !std::isfinite(magnitude)) {
        return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
    }
    char buffer[64];
    const auto end =
        std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14).ptr;
    const std::string sci(buffer, end);
    const std::size_t e_at = sci.find('e');
    std::string significant;  // 15 digits d0 d1 ... with value d0.d1d2... x 10^exponent
    for (char c : sci.substr(0, e_at)) {
        if (c >= '0' && c <= '9') significant += c;
    }
    const int exponent = std::stoi(sci.substr(e_at + 1));
    // Digits of the integer part and of the fraction, then rounding at the last shown decimal.
    std::string all;  // the number as digits with an implied point after `whole` digits
    int whole = exponent + 1;
    if (whole <= 0) {
        all = std::string(static_cast<std::size_t>(-whole) + 1, '0') + significant;
        whole = 1;
    } else {
        all = significant;
        if (static_cast<int>(all.size()) < whole)
            all.append(static_cast<std::size_t>(whole) - all.size(), '0');
    }
    const auto keep = static_cast<std::size_t>(whole + decimals);
    if (all.size() < keep) all.append(keep - all.size(), '0');
    const bool round_up = all.size() > keep && all[keep] >= '5';
    all.resize(keep);
    if (round_up) {
        std::size_t i = keep;
        while (i > 0) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                break;
            }
            if (i == 0) {
                all.insert(0, 1, '1');
                ++whole;
            }
        }
    }
    std::string integer_part = all.substr(0, static_cast<std::size_t>(whole));
    const std::size_t nonzero = integer_part.find_first_not_of('0');
    integer_part = nonzero == std::string::npos ? "0" : integer_part.substr(nonzero);
    if (decimals <= 0) return integer_part;
    return integer_part + "." + all.substr(static_cast<std::size_t>(whole));
}

std::u16string ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

enum class TokenKind { Literal, IntegerDigit, FractionDigit, DecimalPoint, Exponent };

struct Token {
    TokenKind kind;
    std::u16string text;         // Literal
    char16_t placeholder{};      // '0' or '#'
    bool exponent_sign = false;  // "E+": the sign is shown for positive exponents too
    int exponent_digits = 0;
};

struct Pattern {
    std::vector<Token> tokens;
    bool grouping = false;
    int integer_digits = 0;
    int minimum_integer_digits = 0;
    int fraction_digits = 0;
    int minimum_fraction_digits = 0;  // up to the last "0" placeholder after the point
    bool exponent = false;
    bool engineering = false;  // "##0.0E+0": the exponent is a multiple of the integer placeholders
};

Pattern parse(std::u16string_view f) {
    Pattern p;
    bool seen_point = false;
    int first_integer_zero = -1;
    for (std::size_t i = 0; i < f.size(); ++i) {
        const char16_t c = f[i];
        if (c == u'"' || c == u'\'') {
            const std::size_t close = f.find(c, i + 1);
            const std::size_t end = close == std::u16string_view::npos ? f.size() : close;
            p.tokens.push_back(
                {TokenKind::Literal, std::u16string(f.substr(i + 1, end - i - 1)), {}, false, 0});
            i = end;
        } else if ((c == u'0' || c == u'#') && !p.exponent) {
            if (seen_point) {
                ++p.fraction_digits;
                if (c == u'0') p.minimum_fraction_digits = p.fraction_digits;
                p.tokens.push_back({TokenKind::FractionDigit, {}, c, false, 0});
            } else {
                if (c == u'0' && first_integer_zero < 0) first_integer_zero = p.integer_digits;
                if (c == u'#') p.engineering = true;
                ++p.integer_digits;
                p.tokens.push_back({TokenKind::IntegerDigit, {}, c, false, 0});
            }
        } else if (c == u'.' && !seen_point && !p.exponent) {
            seen_point = true;
            p.tokens.push_back({TokenKind::DecimalPoint, {}, {}, false, 0});
        } else if (c == u',' && !p.exponent) {
            if (!seen_point) p.grouping = true;
        } else if ((c == u'E' || c == u'e') && i + 2 < f.size() && (f[i + 1] == u'+' || f[i + 1] == u'-') &&
                   (f[i + 2] == u'0' || f[i + 2] == u'#') && !p.exponent) {
            Token t{TokenKind::Exponent, {}, {}, false, 0};
            t.exponent_sign = f[i + 1] == u'+';
            std::size_t j = i + 2;
            while (j < f.size() && (f[j] == u'0' || f[j] == u'#')) {
                if (f[j] == u'0') ++t.exponent_digits;
                ++j;
            }
            p.tokens.push_back(t);
            p.exponent = true;
            i = j - 1;
        } else {
            p.tokens.push_back({TokenKind::Literal, std::u16string(1, c), {}, false, 0});
        }
    }
    p.minimum_integer_digits = first_integer_zero < 0 ? 0 : p.integer_digits - first_integer_zero;
    return p;
}

// The mantissa and exponent of a scientific pattern: one leading digit (or as many as the "0"
// placeholders ask), or an exponent that is a multiple of the integer placeholders for "##0.0E+0".
std::pair<double, int> scientific(double magnitude, const Pattern& p) {
    if (magnitude == 0) return {0, 0};
    const int integer_places = std::max(p.integer_digits, 1);
    int exponent = static_cast<int>(std::floor(std::log10(magnitude)));
    auto adjust = [&](int e) {
        if (p.engineering && integer_places > 1) {
            return static_cast<int>(std::floor(static_cast<double>(e) / integer_places)) * integer_places;
        }
        return e - (std::max(p.minimum_integer_digits, 1) - 1);
    };
    int shown = adjust(exponent);
    double mantissa = magnitude / std::pow(10.0, shown);
    const double limit = p.engineering && integer_places > 1
                             ? std::pow(10.0, integer_places)
                             : std::pow(10.0, std::max(p.minimum_integer_digits, 1));
    if (std::stod(fixed_digits(mantissa, p.fraction_digits)) >= limit) {
        shown = adjust(exponent + 1);
        mantissa = magnitude / std::pow(10.0, shown);
    }
    return {mantissa, shown};
}

}  // namespace

std::u16string render_number_pattern(double value, std::u16string_view pattern) {
    if (pattern.empty()) return {};
    const Pattern p = parse(pattern);
    const platform::LocaleSettings& settings = platform::process_settings();

    double magnitude = std::fabs(value);
    int exponent = 0;
    if (p.exponent) std::tie(magnitude, exponent) = scientific(magnitude, p);
    const std::string digits = fixed_digits(magnitude, p.fraction_digits);
    const std::size_t point = digits.find('.');
    std::string integer_part = digits.substr(0, point);
    const std::string fraction_part = point == std::string::npos ? std::string() : digits.substr(point + 1);
    if (integer_part == "0") integer_part.clear();
    if (static_cast<int>(integer_part.size()) < p.minimum_integer_digits) {
        integer_part.insert(0, static_cast<std::size_t>(p.minimum_integer_digits) - integer_part.size(), '0');
    }
    int fraction_shown = p.minimum_fraction_digits;
    for (int i = static_cast<int>(fraction_part.size()); i > fraction_shown; --i) {
        if (fraction_part[static_cast<std::size_t>(i - 1)] != '0') {
            fraction_shown = i;
            break;
        }
    }
    const bool nonzero = digits.find_first_of("123456789") != std::string::npos;

    std::u16string out;
    if (value < 0 && nonzero && p.integer_digits + p.fraction_digits > 0) out += u'-';
    const auto length = static_cast<int>(integer_part.size());
    int placeholder = 0;  // integer placeholders seen so far
    int next_digit = 0;   // integer digits written so far
    int fraction_position = 0;
    auto write_integer_digit = [&]() {
        out += static_cast<char16_t>(integer_part[static_cast<std::size_t>(next_digit)]);
        ++next_digit;
        const int left = length - next_digit;
        if (p.grouping && left > 0 && left % 3 == 0) out += separator(settings.thousands_separator);
    };
    for (const Token& t : p.tokens) {
        switch (t.kind) {
            case TokenKind::Literal:
                out += t.text;
                break;
            case TokenKind::IntegerDigit: {
                // The first placeholder takes the digits the pattern has no room for.
                const int take = placeholder == 0 ? length - p.integer_digits + 1
                                                  : (placeholder >= p.integer_digits - length ? 1 : 0);
                for (int k = 0; k < take && next_digit < length; ++k) write_integer_digit();
                ++placeholder;
                break;
            }
            case TokenKind::DecimalPoint:
                if (fraction_shown > 0) out += separator(settings.decimal_separator);
                break;
            case TokenKind::FractionDigit:
                if (fraction_position < fraction_shown) {
                    out += static_cast<char16_t>(fraction_part[static_cast<std::size_t>(fraction_position)]);
                }
                ++fraction_position;
                break;
            case TokenKind::Exponent: {
                out += u'E';
                if (exponent < 0)
                    out += u'-';
                else if (t.exponent_sign)
                    out += u'+';
                std::string e = std::to_string(std::abs(exponent));
                if (static_cast<int>(e.size()) < t.exponent_digits) {
                    e.insert(0, static_cast<std::size_t>(t.exponent_digits) - e.size(), '0');
                }
                out += ascii(e);
                break;
            }
        }
    }
    return out;
}

std::u16string fraction_text(std::u16string_view denominator, double value) {
    const double r = std::fabs(value) - std::floor(std::fabs(value));
    if (r == 0) return {};
    long long d = 0;
    if (denominator.find(u'?') != std::u16string_view::npos) {
        const long long largest = denominator == u"??" ? 99 : denominator == u"???" ? 999 : 9;
        d = 2;
        double best = 2 * r;
        for (long long candidate = largest; candidate >= 1; --candidate) {
            const double error = std::fabs(r - std::nearbyint(static_cast<double>(candidate) * r) /
                                                   static_cast<double>(candidate));
            if (error <= best) {
                best = error;
                d = candidate;
            }
        }
    } else {
        std::string narrow;
        for (char16_t c : denominator) narrow += c < 0x80 ? static_cast<char>(c) : '?';
        d = text_to_integer(narrow);
    }
    if (d <= 0) return {};
    const auto numerator = static_cast<long long>(std::nearbyint(static_cast<double>(d) * r));
    if (numerator == 0) return {};
    return ascii(std::to_string(numerator) + "/" + std::to_string(d));
}

}  // namespace xls
