// The number pattern renderer: one section with "0" and "#" placeholders, "." as decimal point, ","
// before it for thousands grouping, "E+"/"E-" exponents and quoted literal text; and the text of a
// fraction for the "?/" formats.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/format_sections.hpp"

namespace xls {
namespace {

// A separator byte of the locale settings in the library's code page; the last few asked are kept, as
// every number shown asks for two.
char16_t separator(char byte) {
    thread_local unsigned kept_code_page = 0;
    thread_local std::array<std::int32_t, 256> kept{};
    const unsigned code_page = library_code_page();
    if (code_page != kept_code_page) {
        kept.fill(-1);
        kept_code_page = code_page;
    }
    std::int32_t& known = kept[static_cast<unsigned char>(byte)];
    if (known < 0) {
        const std::u16string text = to_utf16(std::string_view(&byte, 1));
        known = text.empty() ? u' ' : text.front();
    }
    return static_cast<char16_t>(known);
}

// Spreadsheets show at most 15 significant digits and round the shown last digit half away from zero
// on those decimal digits, so 2.675 shows as 2.68 although its binary value lies just below.
std::string fixed_digits(double magnitude, int decimals) {
    if (magnitude == 0 || !std::isfinite(magnitude)) {
        return decimals > 0 ? "0." + std::string(static_cast<std::size_t>(decimals), '0') : "0";
    }
    // Every number shown passes here, so the digits are worked on in buffers on the stack.
    char buffer[64];
    // The shortest form that reads back as the number, when it has at most 15 significant digits, has
    // the digits of the number rounded to 15 (it lies within half a unit of a double's last place, less
    // than half a unit of the 15th digit), and it is much cheaper to make than a form of 15 digits.
    auto end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific).ptr;
    std::size_t shortest_digits = 0;
    for (const char* c = buffer; c != end && *c != 'e'; ++c)
        if (*c >= '0' && *c <= '9') ++shortest_digits;
    // A subnormal number has fewer digits of its own than a unit of its last place shows.
    if (shortest_digits > 15 || magnitude < std::numeric_limits<double>::min())
        end = std::to_chars(buffer, buffer + sizeof buffer, magnitude, std::chars_format::scientific, 14).ptr;
    const std::string_view sci(buffer, static_cast<std::size_t>(end - buffer));
    const std::size_t e_at = sci.find('e');
    char significant[32];  // 15 digits d0 d1 ... with value d0.d1d2... x 10^exponent
    std::size_t significant_length = 0;
    for (const char c : sci.substr(0, e_at)) {
        if (c >= '0' && c <= '9' && significant_length < sizeof significant)
            significant[significant_length++] = c;
    }
    std::string_view exponent_text = sci.substr(e_at + 1);
    const bool negative_exponent = !exponent_text.empty() && exponent_text.front() == '-';
    if (!exponent_text.empty() && (exponent_text.front() == '-' || exponent_text.front() == '+'))
        exponent_text.remove_prefix(1);
    int exponent = 0;
    std::from_chars(exponent_text.data(), exponent_text.data() + exponent_text.size(), exponent);
    if (negative_exponent) exponent = -exponent;
    // Digits of the integer part and of the fraction, then rounding at the last shown decimal. A double
    // has at most 309 integer digits; the fraction has as many digits as the format asks for.
    int whole = exponent + 1;
    const std::size_t leading = whole <= 0 ? static_cast<std::size_t>(-whole) + 1 : 0;
    if (whole <= 0) whole = 1;
    const auto keep = static_cast<std::size_t>(whole + std::max(decimals, 0));
    const std::size_t room = std::max(keep, leading + significant_length) + 2;
    char small[400];
    std::string large;
    char* all = small;  // the number as digits with an implied point after `whole` digits
    if (room > sizeof small) {
        large.resize(room);
        all = large.data();
    }
    std::size_t length = 0;
    for (std::size_t k = 0; k < leading; ++k) all[length++] = '0';
    for (std::size_t k = 0; k < significant_length; ++k) all[length++] = significant[k];
    while (length < static_cast<std::size_t>(whole)) all[length++] = '0';
    while (length < keep) all[length++] = '0';
    const bool round_up = length > keep && all[keep] >= '5';
    length = keep;
    if (round_up) {
        std::size_t i = keep;
        bool carried = true;
        while (i > 0 && carried) {
            --i;
            if (all[i] == '9') {
                all[i] = '0';
            } else {
                ++all[i];
                carried = false;
            }
        }
        if (carried) {
            // Room was left for it: the digits move one place right.
            for (std::size_t k = length; k > 0; --k) all[k] = all[k - 1];
            all[0] = '1';
            ++length;
            ++whole;
        }
    }
    std::string_view integer_part(all, static_cast<std::size_t>(whole));
    const std::size_t nonzero = integer_part.find_first_not_of('0');
    integer_part = nonzero == std::string_view::npos ? std::string_view("0") : integer_part.substr(nonzero);
    if (decimals <= 0) return std::string(integer_part);
    std::string out;
    out.reserve(integer_part.size() + 1 + static_cast<std::size_t>(decimals));
    out.append(integer_part);
    out += '.';
    out.append(all + static_cast<std::size_t>(whole), length - static_cast<std::size_t>(whole));
    return out;
}

std::u16string ascii(std::string_view text) {
    return std::u16string(text.begin(), text.end());
}

// The shape of a number section: placeholders on each side of the point, grouping, scaling.
struct Pattern {
    bool grouping = false;
    int scaling = 0;  // commas after the last digit placeholder: each divides by 1000
    int percents = 0;
    int integer_digits = 0;
    int minimum_integer_digits = 0;  // from the leftmost "0" placeholder on
    int fraction_digits = 0;
    bool exponent = false;
    // "##0.0E+0", "00.00E+00": with several integer placeholders the exponent is a multiple of them
    bool engineering = false;
};

enum class Role { Integer, Fraction, ExponentDigit, Point, Grouping, Scaling, Literal };

// The role of every token of a number section, and the pattern they make.
Pattern analyse(const std::vector<FormatToken>& tokens, std::vector<Role>& roles) {
    Pattern p;
    roles.assign(tokens.size(), Role::Literal);
    bool point = false;
    int first_zero = -1;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const FormatToken& t = tokens[i];
        switch (t.kind) {
            case FormatTokenKind::Digit:
                if (p.exponent) {
                    roles[i] = Role::ExponentDigit;
                } else if (point) {
                    roles[i] = Role::Fraction;
                    ++p.fraction_digits;
                } else {
                    roles[i] = Role::Integer;
                    if (t.symbol == u'0' && first_zero < 0) first_zero = p.integer_digits;
                    ++p.integer_digits;
                }
                break;
            case FormatTokenKind::DecimalPoint:
                if (!point && !p.exponent) {
                    roles[i] = Role::Point;
                    point = true;
                }
                break;
            case FormatTokenKind::Comma: {
                std::size_t next = i;
                while (next < tokens.size() && tokens[next].kind == FormatTokenKind::Comma) ++next;
                std::size_t before = i;
                while (before > 0 && tokens[before - 1].kind == FormatTokenKind::Comma) --before;
                const bool digit_after = next < tokens.size() && tokens[next].kind == FormatTokenKind::Digit;
                const bool digit_before = before > 0 && tokens[before - 1].kind == FormatTokenKind::Digit;
                if (digit_after && !point && !p.exponent) {
                    roles[i] = Role::Grouping;
                    p.grouping = true;
                } else if (digit_before && !p.exponent) {
                    roles[i] = Role::Scaling;
                    ++p.scaling;
                }
                break;
            }
            case FormatTokenKind::Percent:
                ++p.percents;
                break;
            case FormatTokenKind::Exponent:
                if (!p.exponent) p.exponent = true;
                break;
            default:
                break;
        }
    }
    p.minimum_integer_digits = first_zero < 0 ? 0 : p.integer_digits - first_zero;
    p.engineering = p.exponent && p.integer_digits > 1;
    return p;
}

// The mantissa and exponent of a scientific pattern: one leading digit, or with several integer
// placeholders an exponent that is a multiple of their count ("00.00E+00" of 12345 is 01,23E+04).
std::pair<double, int> scientific(double magnitude, const Pattern& p) {
    if (magnitude == 0 || !std::isfinite(magnitude)) return {0, 0};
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

// What the integer placeholders show, each its own text: digits from the right, the digits the
// pattern has no room for at the first placeholder, "0" for missing digits from the leftmost "0"
// placeholder on, a space for "?" and nothing for "#"; thousands separators after the right digits.
void integer_texts(std::string_view digits, const std::vector<char16_t>& symbols, bool grouping,
                   char16_t separator, std::vector<std::u16string>& out) {
    const auto n = static_cast<int>(symbols.size());
    const auto length = static_cast<int>(digits.size());
    int first_zero = n;
    for (int k = 0; k < n; ++k) {
        if (symbols[static_cast<std::size_t>(k)] == u'0') {
            first_zero = k;
            break;
        }
    }
    const int total = std::max(length, n - first_zero);  // digit characters shown, padding included
    out.resize(static_cast<std::size_t>(n));
    for (std::u16string& text : out) text.clear();
    int written = 0;
    auto put = [&](std::u16string& text, char16_t digit) {
        text += digit;
        ++written;
        const int left = total - written;
        if (grouping && left > 0 && left % 3 == 0) text += separator;
    };
    for (int k = 0; k < n; ++k) {
        std::u16string& text = out[static_cast<std::size_t>(k)];
        const int from_right = n - 1 - k;
        if (k == 0) {
            for (int d = 0; d < length - n; ++d)
                put(text, static_cast<char16_t>(digits[static_cast<std::size_t>(d)]));
        }
        if (from_right < length) {
            put(text, static_cast<char16_t>(digits[static_cast<std::size_t>(length - 1 - from_right)]));
        } else if (k >= first_zero) {
            put(text, u'0');
        } else if (symbols[static_cast<std::size_t>(k)] == u'?') {
            text += u' ';
        }
    }
}

// The best fraction for r in [0, 1) with a denominator up to `largest`: among equal errors the smallest
// denominator wins.
std::pair<long long, long long> best_fraction(double r, long long largest) {
    long long d = 2;
    double best = 2 * r;
    for (long long candidate = largest; candidate >= 1; --candidate) {
        const double error = std::fabs(r - std::nearbyint(static_cast<double>(candidate) * r) /
                                               static_cast<double>(candidate));
        if (error <= best) {
            best = error;
            d = candidate;
        }
    }
    return {static_cast<long long>(std::nearbyint(static_cast<double>(d) * r)), d};
}

long long largest_denominator(int placeholders) {
    long long largest = 9;
    for (int k = 1; k < std::min(placeholders, 4); ++k) largest = largest * 10 + 9;
    return largest;
}

// Placeholders padded: "?" a space, "0" a zero, "#" nothing.
std::u16string padded(std::u16string_view digits, std::u16string_view symbols, bool left) {
    std::u16string pad;
    if (symbols.size() > digits.size()) {
        for (char16_t s : symbols.substr(left ? 0 : digits.size(), symbols.size() - digits.size())) {
            if (s == u'?') pad += u' ';
            if (s == u'0') pad += u'0';
        }
    }
    return left ? pad + std::u16string(digits) : std::u16string(digits) + pad;
}

// The parentheses of the built-in and locale-built formats: doubled ones show once, and one that has
// no partner in the section is dropped.
// Tokens that stand for themselves in the text: literals, and the signs that are not placeholders where
// they stand. Returns false for any other token.
bool append_literal(std::u16string& out, const FormatToken& t) {
    switch (t.kind) {
        case FormatTokenKind::Literal:
            out += t.text;
            return true;
        case FormatTokenKind::Percent:
            out += u'%';
            return true;
        case FormatTokenKind::Comma:
            out += u',';
            return true;
        case FormatTokenKind::DecimalPoint:
            out += u'.';
            return true;
        case FormatTokenKind::Slash:
            out += u'/';
            return true;
        default:
            return false;
    }
}

std::vector<FormatToken> tidy_parentheses(std::vector<FormatToken> tokens) {
    auto plain = [](const FormatToken& t, char16_t c) {
        return t.kind == FormatTokenKind::Literal && t.plain && t.symbol == c;
    };
    std::vector<FormatToken> out;
    for (const FormatToken& t : tokens) {
        if (!out.empty() && (plain(t, u'(') || plain(t, u')')) && plain(out.back(), t.symbol)) continue;
        if (plain(t, u'(') && out.size() >= 2 && plain(out.back(), u' ') &&
            plain(out[out.size() - 2], u'(')) {
            out.pop_back();
            continue;
        }
        out.push_back(t);
    }
    bool open = false, close = false;
    for (const FormatToken& t : out) {
        open = open || plain(t, u'(');
        close = close || plain(t, u')');
    }
    if (open != close) {
        std::erase_if(out, [&](const FormatToken& t) { return plain(t, open ? u'(' : u')'); });
    }
    return out;
}

}  // namespace

// The parts of a number section that do not depend on the value.
struct NumberLayout {
    std::vector<FormatToken> tokens;
    bool fraction = false;
    std::vector<Role> roles;
    Pattern pattern;
    std::vector<char16_t> integer_symbols, fraction_symbols;
};

std::shared_ptr<const NumberLayout> prepare_number_section(const FormatSection& section) {
    auto layout = std::make_shared<NumberLayout>();
    layout->tokens = tidy_parentheses(section.tokens);
    layout->fraction = section.kind == SectionKind::Fraction;
    if (layout->fraction) return layout;
    layout->pattern = analyse(layout->tokens, layout->roles);
    for (std::size_t i = 0; i < layout->tokens.size(); ++i) {
        if (layout->roles[i] == Role::Integer) layout->integer_symbols.push_back(layout->tokens[i].symbol);
        if (layout->roles[i] == Role::Fraction) layout->fraction_symbols.push_back(layout->tokens[i].symbol);
    }
    return layout;
}

std::u16string render_number_section(const FormatSection& section, double value, bool show_minus) {
    return render_number_section(*prepare_number_section(section), value, show_minus);
}

std::u16string render_number_section(const NumberLayout& layout, double value, bool show_minus) {
    if (!std::isfinite(value)) value = 0;  // a cell never holds one; what is shown must still be some text
    const std::vector<FormatToken>& tokens = layout.tokens;
    if (layout.fraction) return render_fraction_section(tokens, value, show_minus);
    const std::vector<Role>& roles = layout.roles;
    const Pattern& p = layout.pattern;
    const platform::LocaleSettings& settings = platform::process_settings();
    const char16_t decimal = separator(settings.decimal_separator);

    double x = value;
    for (int k = 0; k < p.percents; ++k) x *= 100;
    for (int k = 0; k < p.scaling; ++k) x /= 1000;
    if (!std::isfinite(x)) x = std::copysign(std::numeric_limits<double>::max(), x);  // percents of 1E308
    double magnitude = std::fabs(x);
    int exponent = 0;
    if (p.exponent) std::tie(magnitude, exponent) = scientific(magnitude, p);
    const std::string digits = fixed_digits(magnitude, p.fraction_digits);
    const std::size_t point = digits.find('.');
    std::string_view integer_part = std::string_view(digits).substr(0, point);
    const std::string_view fraction_part =
        point == std::string::npos ? std::string_view() : std::string_view(digits).substr(point + 1);
    if (integer_part == "0") integer_part = {};
    const bool nonzero = digits.find_first_of("123456789") != std::string::npos;

    const std::vector<char16_t>& integer_symbols = layout.integer_symbols;
    const std::vector<char16_t>& fraction_symbols = layout.fraction_symbols;
    // The texts of the placeholders, kept from number to number so that their room is allocated once.
    thread_local std::vector<std::u16string> integers;
    thread_local std::vector<std::u16string> fractions;
    integer_texts(integer_part, integer_symbols, p.grouping, separator(settings.thousands_separator),
                  integers);
    int last_significant = -1;
    for (int i = 0; i < static_cast<int>(fraction_part.size()); ++i) {
        if (fraction_part[static_cast<std::size_t>(i)] != '0') last_significant = i;
    }
    fractions.clear();
    bool fraction_shown = false;
    for (int i = 0; i < static_cast<int>(fraction_symbols.size()); ++i) {
        std::u16string text;
        const char16_t s = fraction_symbols[static_cast<std::size_t>(i)];
        if (i <= last_significant) {
            text = static_cast<char16_t>(fraction_part[static_cast<std::size_t>(i)]);
        } else if (s == u'0') {
            text = u"0";
        } else if (s == u'?') {
            text = u" ";
        }
        fraction_shown = fraction_shown || !text.empty();
        fractions.push_back(text);
    }

    std::u16string out;
    if (show_minus && x < 0 && nonzero) out += u'-';
    std::size_t integer_at = 0, fraction_at = 0;
    bool exponent_written = false;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const FormatToken& t = tokens[i];
        switch (roles[i]) {
            case Role::Integer:
                out += integers[integer_at++];
                continue;
            case Role::Fraction:
                out += fractions[fraction_at++];
                continue;
            case Role::Point:
                if (integer_symbols.empty() && !integer_part.empty()) out += ascii(integer_part);
                if (fraction_shown) out += decimal;
                continue;
            case Role::ExponentDigit:
            case Role::Grouping:
            case Role::Scaling:
                continue;
            case Role::Literal:
                break;
        }
        if (append_literal(out, t)) continue;
        switch (t.kind) {
            case FormatTokenKind::General:
                out += general_number_text(std::fabs(x));
                break;
            case FormatTokenKind::Exponent: {
                if (exponent_written) break;
                exponent_written = true;
                int exponent_digits = 0;
                for (std::size_t j = i + 1; j < tokens.size() && roles[j] == Role::ExponentDigit; ++j) {
                    if (tokens[j].symbol == u'0') ++exponent_digits;
                }
                out += u'E';
                if (exponent < 0)
                    out += u'-';
                else if (t.symbol == u'+')
                    out += u'+';
                std::string e = std::to_string(std::abs(exponent));
                if (static_cast<int>(e.size()) < exponent_digits) {
                    e.insert(0, static_cast<std::size_t>(exponent_digits) - e.size(), '0');
                }
                out += ascii(e);
                break;
            }
            default:
                break;
        }
    }
    return out;
}

std::u16string render_fraction_section(const std::vector<FormatToken>& tokens, double value,
                                       bool show_minus) {
    if (!std::isfinite(value)) value = 0;
    // The bar is the first "/" right after a digit placeholder; the numerator is the run of
    // placeholders before it, the whole number any placeholders before that.
    std::size_t bar = 1;
    while (bar < tokens.size() &&
           !(tokens[bar].kind == FormatTokenKind::Slash && tokens[bar - 1].kind == FormatTokenKind::Digit)) {
        ++bar;
    }
    if (bar >= tokens.size()) return {};
    std::size_t numerator_from = bar;
    while (numerator_from > 0 && tokens[numerator_from - 1].kind == FormatTokenKind::Digit) --numerator_from;
    auto literal_digit = [](const FormatToken& t) {
        return t.kind == FormatTokenKind::Literal && t.plain && t.symbol >= u'0' && t.symbol <= u'9';
    };
    std::size_t denominator_end = bar + 1;
    std::u16string fixed, denominator_symbols;
    if (denominator_end < tokens.size() && literal_digit(tokens[denominator_end]) &&
        tokens[denominator_end].symbol != u'0') {
        while (denominator_end < tokens.size() && (literal_digit(tokens[denominator_end]) ||
                                                   (tokens[denominator_end].kind == FormatTokenKind::Digit &&
                                                    tokens[denominator_end].symbol == u'0'))) {
            fixed += tokens[denominator_end].kind == FormatTokenKind::Digit ? u'0'
                                                                            : tokens[denominator_end].symbol;
            ++denominator_end;
        }
    } else {
        while (denominator_end < tokens.size() && tokens[denominator_end].kind == FormatTokenKind::Digit) {
            denominator_symbols += tokens[denominator_end].symbol;
            ++denominator_end;
        }
    }
    long long fixed_denominator = 0;
    if (denominator_symbols.empty()) {
        std::string spec(fixed.begin(), fixed.end());
        if (fixed.empty()) {
            // Neither placeholders nor digits after the bar: the text up to the next space is the
            // denominator, which a number must be.
            for (std::size_t j = bar + 1; j < tokens.size(); ++j) {
                const FormatToken& t = tokens[j];
                if (t.kind == FormatTokenKind::Literal && t.text == u" ") break;
                const std::u16string piece = t.kind == FormatTokenKind::Literal ? t.text
                                             : t.kind == FormatTokenKind::DateElement
                                                 ? std::u16string(static_cast<std::size_t>(t.count), t.symbol)
                                                 : std::u16string(1, t.symbol);
                spec += from_utf16(piece);
            }
        }
        fixed_denominator = text_to_integer(spec);
        // A denominator of more than 15 digits cannot be told from its neighbours in a double.
        fixed_denominator = std::min(fixed_denominator, 1'000'000'000'000'000LL);
    }

    std::vector<char16_t> whole_symbols;
    for (std::size_t i = 0; i < numerator_from; ++i) {
        if (tokens[i].kind == FormatTokenKind::Digit) whole_symbols.push_back(tokens[i].symbol);
    }
    std::u16string numerator_symbols;
    for (std::size_t i = numerator_from; i < bar; ++i) numerator_symbols += tokens[i].symbol;

    const double a = std::fabs(value);
    double whole = std::floor(a);
    const double r = a - whole;
    double numerator = 0, denominator = 1;  // a denominator text below 1 shows whole numbers
    if (!denominator_symbols.empty()) {
        const auto [n, d] =
            best_fraction(r, largest_denominator(static_cast<int>(denominator_symbols.size())));
        numerator = static_cast<double>(n);
        denominator = static_cast<double>(d);
    } else if (fixed_denominator > 0) {
        denominator = static_cast<double>(fixed_denominator);
        numerator = std::nearbyint(denominator * r);
    }
    if (numerator >= denominator && numerator > 0) {
        whole += 1;
        numerator = 0;
    }
    const bool improper = whole_symbols.empty();
    if (improper) {
        if (numerator == 0 && !denominator_symbols.empty()) denominator = 1;
        numerator += whole * denominator;
    }
    const bool blank = !improper && numerator == 0;
    const bool zero = numerator == 0 && whole == 0;

    const platform::LocaleSettings& settings = platform::process_settings();
    std::string whole_digits = whole == 0 ? std::string() : fixed_digits(whole, 0);
    if (blank && whole_digits.empty()) whole_digits = "0";
    std::vector<std::u16string> wholes;
    integer_texts(whole_digits, whole_symbols, false, separator(settings.thousands_separator), wholes);
    const std::u16string numerator_text = padded(ascii(fixed_digits(numerator, 0)), numerator_symbols, true);
    const std::u16string denominator_text =
        denominator_symbols.empty() && !fixed.empty()
            ? fixed
            : padded(ascii(fixed_digits(denominator, 0)), denominator_symbols, false);

    std::u16string out;
    if (show_minus && value < 0 && !zero) out += u'-';
    std::size_t whole_at = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const FormatToken& t = tokens[i];
        const bool in_fraction = i >= numerator_from && i < denominator_end;
        const bool between = !improper && i < numerator_from && whole_at == wholes.size();
        if (blank && (in_fraction || between)) {
            // A whole number leaves the room of the fraction blank; a fixed denominator takes none.
            if (i > bar && !fixed.empty()) continue;
            if (t.kind == FormatTokenKind::Literal) {
                out.append(t.text.size(), u' ');
            } else if (t.kind == FormatTokenKind::Digit || t.kind == FormatTokenKind::Slash) {
                out += u' ';
            }
            continue;
        }
        if (i == numerator_from) {
            out += numerator_text;
            continue;
        }
        if (i > numerator_from && i < bar) continue;
        if (i == bar) {
            out += u'/';
            out += denominator_text;
            continue;
        }
        if (i > bar && i < denominator_end) continue;
        if (t.kind == FormatTokenKind::Digit) {
            // Placeholders after the fraction have no digits left to show.
            if (whole_at < wholes.size()) out += wholes[whole_at++];
        } else {
            append_literal(out, t);
        }
    }
    return out;
}

std::u16string fraction_text(std::u16string_view denominator, double value) {
    const double r = std::fabs(value) - std::floor(std::fabs(value));
    if (r == 0) return {};
    long long n = 0, d = 0;
    if (denominator.find(u'?') != std::u16string_view::npos) {
        const long long largest = denominator == u"??" ? 99 : denominator == u"???" ? 999 : 9;
        std::tie(n, d) = best_fraction(r, largest);
    } else {
        std::string narrow;
        for (char16_t c : denominator) narrow += c < 0x80 ? static_cast<char>(c) : '?';
        d = text_to_integer(narrow);
        if (d <= 0) return {};
        n = static_cast<long long>(std::nearbyint(static_cast<double>(d) * r));
    }
    if (n == 0) return {};
    return ascii(std::to_string(n) + "/" + std::to_string(d));
}

}  // namespace xls
