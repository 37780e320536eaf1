// FormatValue: the displayed text of a cell value, with the locale-built formats of the built-in codes
// and the translation of spreadsheet format strings into the patterns of the two renderers.
#include "xls/formats/display_text.hpp"

#include <charconv>
#include <cmath>
#include <string>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/format_strings.hpp"

namespace xls {
namespace {

std::u16string locale_text(const std::string& bytes) {
    return to_utf16(bytes);
}
std::u16string locale_char(char byte) {
    return to_utf16(std::string_view(&byte, 1));
}

bool contains(std::u16string_view text, std::u16string_view part) {
    return text.find(part) != std::u16string_view::npos;
}

// "[$...]" at the start is a currency or locale tag: everything up to its "]" goes.
std::u16string without_locale_tag(std::u16string_view f) {
    if (f.starts_with(u"[$")) {
        const std::size_t close = f.find(u']');
        if (close != std::u16string_view::npos) return std::u16string(f.substr(close + 1));
    }
    return std::u16string(f);
}

bool negative_in_parentheses(int negative_format) {
    return negative_format == 0 || negative_format == 4 || negative_format == 14 || negative_format == 15;
}

std::u16string currency_format(std::uint16_t code) {
    const platform::LocaleSettings& s = platform::process_settings();
    std::u16string n = u"#,##0";
    const bool whole = code == 5 || code == 6 || code == 41 || code == 42;
    if (!whole && s.currency_decimals > 0)
        n += u"." + std::u16string(static_cast<std::size_t>(s.currency_decimals), u'0');
    const std::u16string sym = u"\"" + locale_text(s.currency_symbol) + u"\"";
    std::u16string p;
    switch (s.currency_format) {
        case 0:
            p = sym + n + u"_";
            break;
        case 1:
            p = n + sym + u"_";
            break;
        case 2:
            p = sym + u" " + n + u"_";
            break;
        default:
            p = n + u" " + sym + u"_";
            break;
    }
    const bool parentheses = negative_in_parentheses(s.negative_currency_format);
    if (parentheses && code >= 41 && code <= 44) p = u"_(" + p + u")";
    std::u16string q;
    switch (s.negative_currency_format) {
        case 0:
            q = u"(" + sym + n + u")";
            break;
        case 1:
            q = u"-" + sym + n;
            break;
        case 2:
            q = sym + u"-" + n;
            break;
        case 3:
            q = sym + n + u"-";
            break;
        case 4:
            q = u"(" + n + sym + u")";
            break;
        case 5:
            q = u"-" + n + sym;
            break;
        case 6:
            q = n + u"-" + sym;
            break;
        case 7:
            q = n + sym + u"-";
            break;
        case 8:
            q = u"-" + n + u" " + sym;
            break;
        case 9:
            q = u"-" + sym + u" " + n;
            break;
        case 10:
            q = n + u" " + sym + u"-";
            break;
        case 11:
            q = sym + u" " + n + u"-";
            break;
        case 12:
            q = sym + u" -" + n;
            break;
        case 13:
            q = n + u"- " + sym;
            break;
        case 14:
            q = u"(" + sym + u" " + n + u")";
            break;
        default:
            q = u"(" + n + u" " + sym + u")";
            break;
    }
    if (parentheses) q = u"(" + q + u")";
    return p + u";" + q;
}

std::u16string accounting_format(std::uint16_t code) {
    const platform::LocaleSettings& s = platform::process_settings();
    std::u16string n = u"#,##0";
    if ((code == 39 || code == 40) && s.currency_decimals > 0) {
        n += u"." + std::u16string(static_cast<std::size_t>(s.currency_decimals), u'0');
    }
    if (negative_in_parentheses(s.negative_currency_format)) return u"(" + n + u"_);(" + n + u")";
    return n + u"_;" + n;
}

bool has_unquoted_minus(std::u16string_view f) {
    bool quoted = false;
    for (char16_t c : f) {
        if (c == u'"') quoted = !quoted;
        if (c == u'-' && !quoted) return true;
    }
    return false;
}

void replace_in_place(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    text = replace_all(text, what, with);
}

// The general form: up to 15 significant digits, the exponent form below 1E-5 and from 1E15.
std::u16string general_text(double x) {
    if (x == 0 || !std::isfinite(x)) return u"0";
    char buffer[64];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, x, std::chars_format::scientific, 14).ptr;
    const std::string sci(buffer, end);
    const std::size_t e_at = sci.find('e');
    const bool negative = sci.front() == '-';
    std::string digits;
    for (char c : sci.substr(0, e_at)) {
        if (c >= '0' && c <= '9') digits += c;
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
    int exponent = 0;
    std::from_chars(sci.data() + e_at + 1 + (sci[e_at + 1] == '+' ? 1 : 0), sci.data() + sci.size(),
                    exponent);
    const std::u16string decimal = locale_char(platform::process_settings().decimal_separator);
    std::u16string out = negative ? u"-" : u"";
    auto append = [&](std::string_view text) { out.append(text.begin(), text.end()); };
    if (exponent < -5 || exponent >= 15) {
        append(digits.substr(0, 1));
        if (digits.size() > 1) {
            out += decimal;
            append(digits.substr(1));
        }
        append("E" + std::to_string(exponent));
    } else if (exponent < 0) {
        out += u"0" + decimal;
        append(std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits);
    } else {
        const auto whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) {
            append(digits + std::string(whole - digits.size(), '0'));
        } else {
            append(digits.substr(0, whole));
            out += decimal;
            append(digits.substr(whole));
        }
    }
    return out;
}

}  // namespace

std::u16string LocalizedFormat(std::uint16_t code) {
    const platform::LocaleSettings& s = platform::process_settings();
    if (code <= 4 || (code >= 9 && code <= 13) || (code >= 18 && code <= 21) || (code >= 45 && code <= 49)) {
        return std::u16string(built_in_format_string(code));
    }
    if (code >= 15 && code <= 17) {
        return replace_all(built_in_format_string(code), u"-", locale_char(s.date_separator));
    }
    if (code == 14) return locale_text(s.short_date_pattern);
    if (code == 22) return locale_text(s.short_date_pattern) + u" " + locale_text(s.short_time_pattern);
    if ((code >= 5 && code <= 8) || (code >= 41 && code <= 44)) return currency_format(code);
    if (code >= 37 && code <= 40) return accounting_format(code);
    return {};
}

NumberPattern prepare_number_pattern(double value, std::u16string_view format_string) {
    NumberPattern result{std::u16string(format_string), value};
    std::u16string& f = result.pattern;
    double& x = result.value;
    if (f.empty()) return result;
    bool negative_section = false;
    if (f.back() == u'%') {
        replace_in_place(f, u"%", u"\"%\"");
        x *= 100;
    }
    if (x >= 0) {
        f = f.substr(0, f.find(u';'));
    } else if (contains(f, u";")) {
        f = f.substr(f.find(u';') + 1);
        f = f.substr(0, f.find(u';'));
        negative_section = true;
        if (contains(f, u"(") && contains(f, u")")) x = -x;  // the parentheses show the sign
    }
    const std::u16string symbol = locale_text(platform::process_settings().currency_symbol);
    if (!symbol.empty()) {
        std::u16string spaced;
        for (char16_t c : symbol) spaced += std::u16string(u"_") + c;
        replace_in_place(f, spaced, u" ");
    }
    for (std::u16string_view gone : {u"_-", u"_(", u"_)"}) replace_in_place(f, gone, u"");
    replace_in_place(f, u"_", u"   ");
    replace_in_place(f, u"\\", u"");
    replace_in_place(f, u"-*", u"");
    replace_in_place(f, u"*", u"");
    replace_in_place(f, u"( (", u"(");
    // The locale's parenthesised negative currency formats come enclosed twice; one pair shows.
    replace_in_place(f, u"((", u"(");
    replace_in_place(f, u"))", u")");
    const bool open = contains(f, u"("), close = contains(f, u")");
    if (open && !close) replace_in_place(f, u"(", u"");
    if (close && !open) replace_in_place(f, u")", u"");
    // A negative section that writes its own "-" (the locale's negative currency formats) takes the
    // magnitude, or the renderer's leading "-" would double the sign.
    if (negative_section && x < 0 && has_unquoted_minus(f)) x = -x;
    while (f.starts_with(u"[")) {
        const std::size_t end = f.find(u']');
        f = end == std::u16string::npos ? std::u16string() : f.substr(end + 1);
    }
    const std::size_t slash = f.find(u"?/");
    if (slash != std::u16string::npos) {
        const std::size_t spec_end = f.find(u' ', slash + 2);
        const std::u16string spec = f.substr(
            slash + 2, spec_end == std::u16string::npos ? std::u16string::npos : spec_end - slash - 2);
        std::u16string fraction = fraction_text(spec, x);
        // The whole number goes before the fraction; a fraction that rounds up to 1 carries into it.
        double whole = std::trunc(x);
        if (const std::size_t bar = fraction.find(u'/');
            bar != std::u16string::npos && fraction.substr(0, bar) == fraction.substr(bar + 1)) {
            whole += x < 0 ? -1 : 1;
            fraction.clear();
        }
        x = whole;
        f.replace(slash, 2 + spec.size(), u"\"" + fraction + u"\"");
        replace_in_place(f, u"?", u"");
    }
    return result;
}

std::u16string prepare_date_pattern(double value, std::u16string_view format_string) {
    std::u16string f(format_string.substr(0, format_string.find(u';')));
    replace_in_place(f, u"_-", u" ");
    replace_in_place(f, u"_", u" ");
    replace_in_place(f, u"\\", u"");
    replace_in_place(f, u"-*", u"");
    replace_in_place(f, u"*", u"");
    replace_in_place(f, u":mm", u":nn");
    replace_in_place(f, u".0", u".z");

    const double whole = std::trunc(value);
    const auto days = static_cast<long long>(whole);
    const auto ms = std::llround(std::fabs(value - whole) * 86400000.0);
    const long long hour = ms / 3600000, minute = ms / 60000 % 60, second = ms / 1000 % 60;
    if (contains(f, u"mmmmm")) {
        // The month of the value: the renderer's own decoding, through a one-element pattern.
        const std::u16string month = render_date_pattern(value, u"mmmm");
        replace_in_place(f, u"mmmmm", u"\"" + month.substr(0, month.empty() ? 0 : 1) + u"\"");
    }
    auto quoted = [](long long n) {
        const std::string text = std::to_string(n);
        return u"\"" + std::u16string(text.begin(), text.end()) + u"\"";
    };
    const long long total_hours = days * 24 + hour;
    for (std::u16string_view h : {u"[h]", u"[H]"}) replace_in_place(f, h, quoted(total_hours));
    for (std::u16string_view m : {u"[mm]", u"[MM]"})
        replace_in_place(f, m, quoted(total_hours * 60 + minute));
    for (std::u16string_view sec : {u"[ss]", u"[SS]"}) {
        replace_in_place(f, sec, quoted((total_hours * 60 + minute) * 60 + second));
    }
    return f;
}

std::u16string FormatValue(const Variant& value, std::uint16_t code, std::u16string_view format_string) {
    switch (value.Type()) {
        case VarType::Empty:
        case VarType::Null:
            return {};
        case VarType::OleStr:
            return value.OleStrValue();
        case VarType::String:
            return to_utf16(value.StringValue());
        case VarType::Boolean:
            return value.BooleanValue() ? u"TRUE" : u"FALSE";
        default:
            break;
    }
    double x = 0;
    if (value.Type() == VarType::Error) {
        x = static_cast<double>(value.IntegerValue());
    } else {
        x = value.ToNumber();
    }
    std::u16string f = format_string.empty() ? LocalizedFormat(code) : std::u16string(format_string);
    f = without_locale_tag(f);
    FormatClass c = ClassifyFormat(std::u16string_view(f));
    if (c == FormatClass::General || c == FormatClass::Text) f.clear();
    if (value.Type() == VarType::Date && c != FormatClass::Date) {
        f = locale_text(platform::process_settings().short_date_pattern);
        c = FormatClass::Date;
    }
    if (c == FormatClass::Date) return render_date_pattern(x, prepare_date_pattern(x, f));
    if (f.empty()) return general_text(x);
    const NumberPattern pattern = prepare_number_pattern(x, f);
    return render_number_pattern(pattern.value, pattern.pattern);
}

}  // namespace xls
