// FormatValue: the displayed text of a cell value, with the locale-built formats of the built-in codes
// and the translation of spreadsheet format strings into the patterns of the two renderers.
#include "xls/formats/display_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/format_sections.hpp"
#include "xls/formats/format_strings.hpp"

namespace xls {
namespace {

std::u16string locale_text(const std::string& bytes) {
    return to_utf16(bytes);
}
std::u16string locale_char(char byte) {
    return to_utf16(std::string_view(&byte, 1));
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
    // A section of its own shows no sign but its own: the negative one writes the minus.
    return n + u"_;-" + n;
}

}  // namespace

// The general form: up to 15 significant digits; the exponent form, with its sign and two digits at
// least (1E+16, 1E-09), below 1E-4 and from 1E15.
std::u16string general_number_text(double x) {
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
    if (exponent < -4 || exponent >= 15) {
        append(digits.substr(0, 1));
        if (digits.size() > 1) {
            out += decimal;
            append(digits.substr(1));
        }
        const std::string power = std::to_string(std::abs(exponent));
        append(std::string(exponent < 0 ? "E-" : "E+") + (power.size() < 2 ? "0" : "") + power);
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

namespace {

// The currency symbol written as spacing, "_" before each of its characters: one space.
std::u16string spaced_currency_symbol() {
    std::u16string spaced;
    for (char16_t c : locale_text(platform::process_settings().currency_symbol)) {
        spaced += u'_';
        spaced += c;
    }
    return spaced;
}

struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
};

// A format read into its sections, with the value-independent part of each number section.
struct ParsedFormat {
    std::vector<FormatSection> sections;
    std::vector<std::shared_ptr<const NumberLayout>> layouts;  // by section; none for other kinds
};

// A sheet has few formats over many cells, and reading a format costs more than applying it: the
// formats met are kept, for each thread, with the locale settings they were read with (the currency
// symbol and the long date and time patterns).
const ParsedFormat& parsed_format(std::u16string_view format) {
    constexpr std::size_t kKeptFormats = 512;
    thread_local std::unordered_map<std::u16string, ParsedFormat, TextHash, std::equal_to<>> kept;
    thread_local std::string kept_settings;
    const platform::LocaleSettings& settings = platform::process_settings();
    std::string read_with = settings.currency_symbol;
    read_with += '\0' + settings.long_date_pattern + '\0' + settings.long_time_pattern;
    if (read_with != kept_settings) {
        kept.clear();
        kept_settings = std::move(read_with);
    }
    const auto found = kept.find(format);
    if (found != kept.end()) return found->second;
    if (kept.size() >= kKeptFormats) kept.clear();
    ParsedFormat parsed;
    parsed.sections = parse_format(format, spaced_currency_symbol());
    for (FormatSection& section : parsed.sections) {
        // The system's long date or time stands in for what the section has of its own.
        if (section.system_pattern == SystemPattern::LongDate) {
            section.tokens = picture_tokens(locale_text(settings.long_date_pattern));
        } else if (section.system_pattern == SystemPattern::LongTime) {
            section.tokens = picture_tokens(locale_text(settings.long_time_pattern));
        }
    }
    for (const FormatSection& section : parsed.sections) {
        const bool number = section.kind == SectionKind::Number || section.kind == SectionKind::Fraction;
        parsed.layouts.push_back(number ? prepare_number_section(section) : nullptr);
    }
    return kept.emplace(std::u16string(format), std::move(parsed)).first->second;
}

struct Choice {
    const FormatSection* section = nullptr;  // none: General
    bool show_minus = false;
};

// One section takes every number and shows its sign. Without conditions, two sections split at zero
// and a third takes zero; a section other than the first shows no sign of its own. Conditions choose
// among the first two sections, the next section taking what neither holds.
Choice choose_section(const std::vector<FormatSection>& sections, double x) {
    const std::size_t n = std::min<std::size_t>(sections.size(), 3);
    const bool conditions = sections[0].condition.kind != ConditionKind::None ||
                            (n > 1 && sections[1].condition.kind != ConditionKind::None);
    if (!conditions) {
        if (n == 1) return {&sections[0], true};
        if (x < 0) return {&sections[1], false};
        if (x == 0 && n == 3) return {&sections[2], false};
        return {&sections[0], false};
    }
    // The first section shows the sign unless its condition takes negative numbers only.
    const FormatCondition& first = sections[0].condition;
    const bool negative_only = (first.kind == ConditionKind::Less && first.value <= 0) ||
                               (first.kind == ConditionKind::LessEqual && first.value < 0) ||
                               (first.kind == ConditionKind::Equal && first.value < 0);
    if (first.Holds(x)) return {&sections[0], !negative_only};
    if (n > 1 && sections[1].condition.kind != ConditionKind::None && sections[1].condition.Holds(x)) {
        return {&sections[1], false};
    }
    if (n > 2) return {&sections[2], false};
    if (n > 1 && sections[1].condition.kind == ConditionKind::None) return {&sections[1], false};
    return {nullptr, true};
}

std::u16string render_literal_section(const FormatSection& section, const std::u16string& text) {
    std::u16string out;
    for (const FormatToken& t : section.tokens) {
        if (t.kind == FormatTokenKind::Literal) out += t.text;
        if (t.kind == FormatTokenKind::Text) out += text;
    }
    return out;
}

// A string shows through the fourth section, or through a format of one section that has "@".
std::u16string format_text(std::u16string text, std::u16string_view format) {
    if (format.empty()) return text;
    const std::vector<FormatSection>& sections = parsed_format(format).sections;
    if (sections.size() >= 4) return render_literal_section(sections[3], text);
    if (sections.size() == 1 && sections[0].kind == SectionKind::Text) {
        return render_literal_section(sections[0], text);
    }
    return text;
}

std::u16string format_number(double x, std::u16string_view f) {
    if (f.empty()) return general_number_text(x);
    const ParsedFormat& parsed = parsed_format(f);
    const std::vector<FormatSection>& sections = parsed.sections;
    Choice choice = choose_section(sections, x);
    if (choice.section != nullptr && choice.section->kind == SectionKind::Text) {
        // A text section is for strings: a number that falls to one shows in the first section, with
        // its sign, or in General when that is a text section too; the literals around "@" never show.
        if (sections[0].kind == SectionKind::Text) return general_number_text(x);
        choice = {&sections[0], true};
    }
    if (choice.section == nullptr) return general_number_text(x);
    const FormatSection& section = *choice.section;
    const double shown = choice.show_minus ? x : std::fabs(x);
    switch (section.kind) {
        case SectionKind::Date:
            if (auto text = render_date_section(section, x)) return *text;
            return general_number_text(x);
        case SectionKind::Number:
        case SectionKind::Fraction:
            return render_number_section(
                *parsed.layouts[static_cast<std::size_t>(choice.section - sections.data())], shown,
                choice.show_minus);
        case SectionKind::General:
        case SectionKind::Text: {
            // "General" shows the general form, with the section's literal text around it.
            std::u16string out;
            for (const FormatToken& t : section.tokens) {
                if (t.kind == FormatTokenKind::Literal) out += t.text;
                if (t.kind == FormatTokenKind::General) out += general_number_text(shown);
            }
            return out;
        }
        case SectionKind::Literal:
            return render_literal_section(section, {});
    }
    return {};
}

}  // namespace

std::u16string FormatValue(const Variant& value, std::uint16_t code, std::u16string_view format_string) {
    switch (value.Type()) {
        case VarType::Empty:
        case VarType::Null:
            return {};
        case VarType::Boolean:
            return value.BooleanValue() ? u"TRUE" : u"FALSE";
        default:
            break;
    }
    std::u16string localized;
    std::u16string_view f = format_string;
    if (f.empty()) {
        localized = LocalizedFormat(code);
        f = localized;
    }
    switch (value.Type()) {
        case VarType::OleStr:
            return format_text(value.OleStrValue(), f);
        case VarType::String:
            return format_text(to_utf16(value.StringValue()), f);
        default:
            break;
    }
    double x = value.Type() == VarType::Error ? static_cast<double>(value.IntegerValue()) : value.ToNumber();
    if (value.Type() == VarType::Date && x < 0) {
        // An OLE date below zero counts its day backwards and its time forwards (-1.25 is 29.12.1899
        // 06:00); the formats count on the time line, where that instant is -0.75.
        const double day = std::trunc(x);
        x = day + (day - x);
    }
    if (value.Type() == VarType::Date && ClassifyFormat(f) != FormatClass::Date) {
        return format_number(x, locale_text(platform::process_settings().short_date_pattern));
    }
    return format_number(x, f);
}

}  // namespace xls
