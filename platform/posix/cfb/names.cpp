// Entry names: the sibling order of the directory, name checks and names in messages.
#include <algorithm>

#include "platform/posix/cfb/format.hpp"

namespace platform::cfb {
namespace {

// Simple upper-case mapping of one UTF-16 code unit for the scripts names are written in (Latin,
// Greek, Cyrillic); [MS-CFB] 2.6.4 asks for the simple case conversion of Unicode.
char16_t upper(char16_t c) {
    // In ASCII only 'a' to 'z' change, moving down by 0x20: 0x61 becomes 0x41.
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 0x20) : c;
    // This block also moves down by 0x20, except 0xF7, which is left as it is.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 0x20);
    if (c == 0xFF) return 0x178;
    if (c == 0xB5) return 0x39C;
    // In these ranges each upper-case letter is even and its lower case the next odd unit, so
    // clearing the low bit maps 0x101 to 0x100 and leaves 0x100 alone.
    if ((c >= 0x100 && c <= 0x137) || (c >= 0x14A && c <= 0x177)) return static_cast<char16_t>(c & ~1u);
    // Here the upper-case letter is odd, so only even units move, down by one: 0x13A becomes
    // 0x139.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
        return (c % 2 == 0) ? static_cast<char16_t>(c - 1) : c;
    if (c >= 0x3B1 && c <= 0x3CB && c != 0x3C2) return static_cast<char16_t>(c - 0x20);
    if (c == 0x3C2) return 0x3A3;
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 0x20);
    // This range moves down by 0x50 rather than 0x20, onto 0x400 to 0x40F.
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 0x50);
    if ((c >= 0x460 && c <= 0x481) || (c >= 0x48A && c <= 0x4BF)) return static_cast<char16_t>(c & ~1u);
    return c;
}

// Encodes one code point as UTF-8 in 1 to 4 bytes by range: 0x3A3 gives 0xCE 0xA3.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

}  // namespace

// Length decides first, so "B" sorts before "AA". Equal lengths compare upper-cased units one by
// one, so names differing only in case give 0.
int compare_names(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t ua = upper(a[i]);
        const char16_t ub = upper(b[i]);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    return 0;
}

bool names_equal(std::u16string_view a, std::u16string_view b) {
    return compare_names(a, b) == 0;
}

// Returns the first problem found, in order: empty, longer than 31 units, then a forbidden unit.
std::string name_problem(std::u16string_view name) {
    if (name.empty()) return "an entry name must not be empty";
    if (name.size() > kMaxNameLength)
        return "the name " + quoted(name) + " has " + std::to_string(name.size()) +
               " characters, more than the " + std::to_string(kMaxNameLength) + " an entry name may have";
    // [MS-CFB] 2.6.1: these characters are not allowed in names.
    const auto bad = std::find_if(name.begin(), name.end(), [](char16_t c) {
        return c == u'/' || c == u'\\' || c == u':' || c == u'!' || c == 0;
    });
    if (bad != name.end())
        return "the name " + quoted(name) + " contains the character " +
               (*bad == 0 ? std::string("U+0000") : std::string(1, static_cast<char>(*bad))) +
               ", which entry names may not contain";
    return {};
}

// A valid surrogate pair becomes one code point: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
// 0x1F600. A lone surrogate becomes U+FFFD, and a unit below 0x20 is shown as \xNN.
std::string quoted(std::u16string_view name) {
    std::string out = "\"";
    for (std::size_t i = 0; i < name.size(); ++i) {
        char32_t c = name[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
            name[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00u);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        } else if (c < 0x20) {
            out += "\\x";
            out += "0123456789ABCDEF"[c >> 4];
            out += "0123456789ABCDEF"[c & 0xF];
            continue;
        }
        append_utf8(out, c);
    }
    return out + "\"";
}

}  // namespace platform::cfb
