// The naming rules of defined names and the repair of texts that break them.
#include "xls/model/defined_name.hpp"

#include <cstdint>

namespace xls {

namespace {

bool ascii_letter(char16_t c) {
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

bool ascii_digit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Letters beyond ASCII, by the blocks of the alphabets: Latin, Greek, Cyrillic, the scripts up to
// U+1FFF, kana and the CJK ideographs and Hangul. Spaces, punctuation, quotation marks, dashes and
// symbols of those ranges are no letters.
bool other_letter(char16_t c) {
    if (c == 0x00AA || c == 0x00B5 || c == 0x00BA) return true;
    if (c >= 0x00C0 && c <= 0x024F) return c != 0x00D7 && c != 0x00F7;
    if (c >= 0x0370 && c <= 0x03FF) return c != 0x037E && c != 0x0387 && c != 0x0375;
    if (c >= 0x0400 && c <= 0x052F) return c < 0x0482 || c > 0x0489;
    if (c >= 0x0531 && c <= 0x1FFF) return true;
    if (c >= 0x3041 && c <= 0xD7A3) return true;
    return c >= 0xF900 && c <= 0xFAFF;
}

// Letterlike symbols such as "№" follow a letter in the names of the host's forms ("Акт№").
bool letterlike_symbol(char16_t c) {
    return c >= 0x2100 && c <= 0x214F;
}

// A1 references up to the largest sheet of any spreadsheet version (XFD1048576), so that a name stays a
// name when a newer program opens the file.
bool a1_reference(std::u16string_view name) {
    std::size_t letters = 0;
    std::uint32_t column = 0;
    while (letters < name.size() && ascii_letter(name[letters])) {
        const char16_t upper =
            name[letters] >= u'a' ? static_cast<char16_t>(name[letters] - 32) : name[letters];
        column = column * 26 + static_cast<std::uint32_t>(upper - u'A' + 1);
        if (++letters > 3) return false;
    }
    if (letters == 0 || letters == name.size() || column > 16384) return false;
    std::uint64_t row = 0;
    for (std::size_t i = letters; i < name.size(); ++i) {
        if (!ascii_digit(name[i])) return false;
        row = row * 10 + static_cast<std::uint64_t>(name[i] - u'0');
        if (row > 1048576) return false;
    }
    return row >= 1;
}

// R, C, R1, C1, RC, R1C1, RC1, R1C in either letter case: references in the R1C1 notation.
bool r1c1_reference(std::u16string_view name) {
    std::size_t at = 0;
    const auto digits = [&] {
        while (at < name.size() && ascii_digit(name[at])) ++at;
    };
    bool any = false;
    if (at < name.size() && (name[at] == u'R' || name[at] == u'r')) {
        ++at;
        digits();
        any = true;
    }
    if (at < name.size() && (name[at] == u'C' || name[at] == u'c')) {
        ++at;
        digits();
        any = true;
    }
    return any && at == name.size();
}

}  // namespace

bool defined_name_character(char16_t c, bool first) {
    if (ascii_letter(c) || c == u'_' || c == u'\\' || other_letter(c)) return true;
    if (first) return false;
    return ascii_digit(c) || c == u'.' || c == u'?' || letterlike_symbol(c);
}

bool valid_defined_name(std::u16string_view name) {
    if (name.empty() || name.size() > kMaxDefinedNameLength) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (!defined_name_character(name[i], i == 0)) return false;
    }
    return !a1_reference(name) && !r1c1_reference(name);
}

std::u16string usable_defined_name(std::u16string_view text) {
    std::u16string name;
    if (!text.empty() && !defined_name_character(text.front(), true) &&
        defined_name_character(text.front(), false))
        name += u'_';
    for (const char16_t c : text) name += defined_name_character(c, false) ? c : u'_';
    return valid_defined_name(name) ? name : std::u16string();
}

}  // namespace xls
