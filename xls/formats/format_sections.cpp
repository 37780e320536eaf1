// The reading of a number format into sections and tokens.
#include "xls/formats/format_sections.hpp"

#include <charconv>
#include <string>

namespace xls {
namespace {

// Folds only ASCII A-Z, so the case-insensitive matches below ignore case for ASCII letters alone.
char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool starts_with_ignoring_case(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

// Expects a letter already folded by lower.
bool is_date_letter(char16_t l) {
    return l == u'y' || l == u'm' || l == u'd' || l == u'h' || l == u's';
}

// A literal from quotes, escapes, spacing or a currency tag: symbol 0 and plain false, unlike the
// one-character literals that parse_format writes for other characters.
FormatToken literal(std::u16string text) {
    return {FormatTokenKind::Literal, std::move(text), 0, 1, false};
}

FormatToken simple(FormatTokenKind kind, char16_t symbol = 0) {
    return {kind, {}, symbol, 1, false};
}

// "<100", ">=0", "<>5": a condition; anything else is not one.
bool read_condition(std::u16string_view text, FormatCondition& condition) {
    std::size_t at = 0;
    ConditionKind kind = ConditionKind::None;
    // Two-character operators are tried first, so "<=5" is not read as "<" followed by "=5".
    if (text.starts_with(u"<=")) {
        kind = ConditionKind::LessEqual, at = 2;
    } else if (text.starts_with(u">=")) {
        kind = ConditionKind::GreaterEqual, at = 2;
    } else if (text.starts_with(u"<>")) {
        kind = ConditionKind::NotEqual, at = 2;
    } else if (text.starts_with(u"<")) {
        kind = ConditionKind::Less, at = 1;
    } else if (text.starts_with(u">")) {
        kind = ConditionKind::Greater, at = 1;
    } else if (text.starts_with(u"=")) {
        kind = ConditionKind::Equal, at = 1;
    } else {
        return false;
    }
    std::string number;
    // Spaces anywhere after the operator are dropped, so "[<1 000]" compares with 1000; any
    // non-ASCII character means the text is no condition.
    for (char16_t c : text.substr(at)) {
        if (c >= 0x80) return false;
        if (c != u' ') number += static_cast<char>(c);
    }
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    // An operator with no number, as in "[<]", is no condition. The condition is left untouched
    // unless the whole text parses.
    if (number.empty() || error != std::errc{} || end != number.data() + number.size()) return false;
    condition.kind = kind;
    condition.value = value;
    return true;
}

// The locale of a "[$-...]" tag, hexadecimal: its low 16 bits are a language, or F800 and F400 the
// system's long date and long time. Anything else is no locale.
void read_locale(std::u16string_view hex, FormatSection& section) {
    std::uint32_t lcid = 0;
    // At most 8 hex digits are read, so the value fits in 32 bits; an empty or non-hex tag leaves
    // the section unchanged.
    if (hex.empty() || hex.size() > 8) return;
    for (char16_t c : hex) {
        const char16_t l = lower(c);
        const int digit = l >= u'0' && l <= u'9' ? l - u'0' : l >= u'a' && l <= u'f' ? l - u'a' + 10 : -1;
        if (digit < 0) return;
        lcid = lcid * 16 + static_cast<std::uint32_t>(digit);
    }
    // Only the low 16 bits count: "10409" gives language 0x0409, and "F800" gives the long date.
    const auto language = static_cast<std::uint16_t>(lcid & 0xFFFF);
    if (language == 0xF800) {
        section.system_pattern = SystemPattern::LongDate;
    } else if (language == 0xF400) {
        section.system_pattern = SystemPattern::LongTime;
    } else {
        section.language = language;
    }
}

// The contents of one bracket pair.
void read_bracket(std::u16string_view inside, FormatSection& section) {
    if (inside.starts_with(u"$")) {
        // "[$р.-419]": a currency symbol and a locale; "[$-419]" a locale alone.
        const std::u16string_view rest = inside.substr(1);
        // With no dash, substr keeps the whole rest as the symbol: "[$USD]" shows USD and sets no
        // locale, while "[$USD-409]" shows USD and sets language 0x409.
        const std::size_t dash = rest.find(u'-');
        const std::u16string_view symbol = rest.substr(0, dash);
        if (!symbol.empty()) section.tokens.push_back(literal(std::u16string(symbol)));
        if (dash != std::u16string_view::npos) read_locale(rest.substr(dash + 1), section);
        return;
    }
    // Conditions are tried before elapsed times; text that is neither leaves no trace.
    if (read_condition(inside, section.condition)) return;
    if (!inside.empty()) {
        const char16_t l = lower(inside.front());
        // An elapsed tag must repeat one of h, m or s throughout: "[hh]" gives count 2, while
        // "[hm]" is ignored like a colour.
        bool same = l == u'h' || l == u'm' || l == u's';
        for (char16_t c : inside) same = same && lower(c) == l;
        if (same) {
            section.tokens.push_back(
                {FormatTokenKind::Elapsed, {}, l, static_cast<int>(inside.size()), false});
            return;
        }
    }
    // Colours ("[Red]", "[Color10]") and other tags show nothing.
}

// Picks the section's kind by priority: a system pattern, then a digit directly followed by "/",
// then any date token, then digits, General, "@", and otherwise Literal.
SectionKind kind_of(const FormatSection& section) {
    if (section.system_pattern != SystemPattern::None) return SectionKind::Date;
    bool digits = false, date = false, general = false, text = false;
    const std::vector<FormatToken>& t = section.tokens;
    for (std::size_t i = 0; i < t.size(); ++i) {
        switch (t[i].kind) {
            case FormatTokenKind::Digit:
                // Returns at the first digit right before a slash: in "# ?/?" the "?" before "/"
                // makes a Fraction, even though the "#" was seen first.
                if (i + 1 < t.size() && t[i + 1].kind == FormatTokenKind::Slash) return SectionKind::Fraction;
                digits = true;
                break;
            case FormatTokenKind::DateElement:
            case FormatTokenKind::Elapsed:
            case FormatTokenKind::AmPm:
                date = true;
                break;
            case FormatTokenKind::General:
                general = true;
                break;
            case FormatTokenKind::Text:
                text = true;
                break;
            default:
                break;
        }
    }
    // Date tokens outrank digits, so "h:mm 0" is a Date.
    if (date) return SectionKind::Date;
    if (digits) return SectionKind::Number;
    if (general) return SectionKind::General;
    if (text) return SectionKind::Text;
    return SectionKind::Literal;
}

}  // namespace

bool FormatCondition::Holds(double x) const {
    switch (kind) {
        case ConditionKind::None:
            return true;
        case ConditionKind::Less:
            return x < value;
        case ConditionKind::LessEqual:
            return x <= value;
        case ConditionKind::Greater:
            return x > value;
        case ConditionKind::GreaterEqual:
            return x >= value;
        case ConditionKind::Equal:
            return x == value;
        case ConditionKind::NotEqual:
            return x != value;
    }
    // Reached only for a value outside the listed kinds.
    return true;
}

std::vector<FormatSection> parse_format(std::u16string_view f, std::u16string_view spaced_symbol) {
    // Starts with one section, so a format without ";" yields one section, an empty format yields
    // one empty Literal section, and "0;" yields a second, empty section.
    std::vector<FormatSection> sections(1);
    for (std::size_t i = 0; i < f.size();) {
        // Taken afresh at each step: a ";" adds a section and may move the vector, so a reference
        // kept across steps could dangle.
        FormatSection& section = sections.back();
        std::vector<FormatToken>& tokens = section.tokens;
        const char16_t c = f[i];
        const char16_t l = lower(c);
        const std::u16string_view rest = f.substr(i);
        if (c == u';') {
            sections.emplace_back();
            ++i;
        } else if (c == u'"' || c == u'\'') {
            const std::size_t close = f.find(c, i + 1);
            // An unclosed quote takes the rest of the format; i then passes the end and the loop
            // stops.
            const std::size_t end = close == std::u16string_view::npos ? f.size() : close;
            tokens.push_back(literal(std::u16string(f.substr(i + 1, end - i - 1))));
            i = end + 1;
        } else if (c == u'\\' || c == u'!') {
            // A trailing backslash or "!" adds nothing.
            if (i + 1 < f.size()) tokens.push_back(literal(std::u16string(1, f[i + 1])));
            i += 2;
        } else if (c == u'_') {
            // The locale-built formats end a section with a lone "_" before the ";".
            tokens.push_back(literal(u" "));
            // When the text here starts with the spaced symbol, all of it is consumed as one
            // space. Otherwise "_x" takes two characters, but a "_" at the end or before ";" takes
            // only one, so the ";" still splits.
            if (!spaced_symbol.empty() && rest.starts_with(spaced_symbol)) {
                i += spaced_symbol.size();
            } else {
                i += i + 1 < f.size() && f[i + 1] != u';' ? 2 : 1;
            }
        } else if (c == u'*') {
            i += i + 1 < f.size() && f[i + 1] != u';' ? 2 : 1;  // a fill shows nothing in a text
        } else if (c == u'[') {
            const std::size_t close = f.find(u']', i);
            // The rest of the format, including any later ";", is dropped; kinds are still set
            // below.
            if (close == std::u16string_view::npos) break;  // an open bracket takes the rest
            read_bracket(f.substr(i + 1, close - i - 1), section);
            i = close + 1;
        } else if (starts_with_ignoring_case(rest, u"general")) {
            tokens.push_back(simple(FormatTokenKind::General));
            i += 7;
        } else if (starts_with_ignoring_case(rest, u"am/pm") || starts_with_ignoring_case(rest, u"a/p")) {
            const std::size_t length = starts_with_ignoring_case(rest, u"am/pm") ? 5 : 3;
            tokens.push_back({FormatTokenKind::AmPm, std::u16string(rest.substr(0, length)), 0, 1, false});
            i += length;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            tokens.push_back(simple(FormatTokenKind::Digit, c));
            ++i;
        } else if (c == u'.') {
            tokens.push_back(simple(FormatTokenKind::DecimalPoint));
            ++i;
        } else if (c == u',') {
            tokens.push_back(simple(FormatTokenKind::Comma));
            ++i;
        } else if (c == u'%') {
            tokens.push_back(simple(FormatTokenKind::Percent));
            ++i;
        } else if (l == u'e' && i + 1 < f.size() && (f[i + 1] == u'+' || f[i + 1] == u'-')) {
            tokens.push_back(simple(FormatTokenKind::Exponent, f[i + 1]));
            i += 2;
        } else if (c == u'/') {
            tokens.push_back(simple(FormatTokenKind::Slash));
            ++i;
        } else if (c == u'@') {
            tokens.push_back(simple(FormatTokenKind::Text));
            ++i;
        } else if (is_date_letter(l)) {
            std::size_t count = 1;
            while (i + count < f.size() && lower(f[i + count]) == l) ++count;
            tokens.push_back({FormatTokenKind::DateElement, {}, l, static_cast<int>(count), false});
            i += count;
        } else {
            // Any other character is a one-character plain literal whose symbol is that character.
            tokens.push_back({FormatTokenKind::Literal, std::u16string(1, c), c, 1, true});
            ++i;
        }
    }
    // Kinds are set only after all tokens are read, since a fraction or a date is known only from
    // the whole section.
    for (FormatSection& section : sections) section.kind = kind_of(section);
    return sections;
}

// Unlike in parse_format, runs here are case-sensitive and end at any other character: "MMMM" is
// one token of count 4, while "Mm" is two tokens.
std::vector<FormatToken> picture_tokens(std::u16string_view picture) {
    std::vector<FormatToken> tokens;
    for (std::size_t i = 0; i < picture.size();) {
        const char16_t c = picture[i];
        if (c == u'\'') {
            const std::size_t close = picture.find(u'\'', i + 1);
            const std::size_t end = close == std::u16string_view::npos ? picture.size() : close;
            // "''" is the apostrophe itself.
            tokens.push_back(
                literal(end == i + 1 ? u"'" : std::u16string(picture.substr(i + 1, end - i - 1))));
            i = end + 1;
            continue;
        }
        std::size_t count = 1;
        while (i + count < picture.size() && picture[i + count] == c) ++count;
        const int n = static_cast<int>(count);
        switch (c) {
            // Only lower-case d, y and s are date letters here; "D", "Y" and "S" fall through to
            // literals.
            case u'd':
            case u'y':
            case u's':
                tokens.push_back({FormatTokenKind::DateElement, {}, c, n, false});
                break;
            case u'M':
            case u'm':  // the renderer tells minutes from months by the hour or second beside them
                tokens.push_back({FormatTokenKind::DateElement, {}, u'm', n, false});
                break;
            case u'H':
            case u'h':
                tokens.push_back({FormatTokenKind::DateElement, {}, u'h', n, false});
                break;
            case u't':
                // One "t" gives the short designator A/P; two or more give AM/PM.
                tokens.push_back({FormatTokenKind::AmPm, n == 1 ? u"A/P" : u"AM/PM", 0, 1, false});
                break;
            // Era runs add no token.
            case u'g':
                break;
            default:
                // Other characters stay one literal each, so a run of three "-" gives three
                // tokens.
                for (std::size_t k = 0; k < count; ++k) {
                    tokens.push_back({FormatTokenKind::Literal, std::u16string(1, c), c, 1, true});
                }
                break;
        }
        i += count;
    }
    return tokens;
}

}  // namespace xls
