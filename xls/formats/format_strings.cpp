// TFormatStrings with its 36 built-in entries, and the classification of number formats.
#include "xls/formats/format_strings.hpp"

#include <array>
#include <stdexcept>

namespace xls {
namespace {

// Pairs a BIFF format code with its built-in string; the table below is walked in order by the
// constructor and looked up by code elsewhere.
struct BuiltInFormat {
    std::uint16_t code;
    std::u16string_view text;
};

// The built-in number formats in the order a new list holds them: code 4 sits at position 26, so
// positions and codes part from position 4 on.
constexpr std::array<BuiltInFormat, kBuiltInFormatCount> kBuiltIn{{
    {0, u"General"},
    {1, u"0"},
    {2, u"0.00"},
    {3, u"#,##0"},
    {5, u"($#,##0_);($#,##0)"},
    {6, u"($#,##0_);[Red]($#,##0)"},
    {7, u"($#,##0.00_);($#,##0.00)"},
    {8, u"($#,##0.00_);[Red]($#,##0.00)"},
    {9, u"0%"},
    {10, u"0.00%"},
    {11, u"0.00E+00"},
    {12, u"# ?/?"},
    {13, u"# ?\?/??"},
    {14, u"mm/dd/yy"},
    {15, u"dd-mmm-yy"},
    {16, u"dd-mmm"},
    {17, u"mmm-yy"},
    {18, u"h:mm AM/PM"},
    {19, u"h:mm:ss AM/PM"},
    {20, u"h:mm"},
    {21, u"h:mm:ss"},
    {22, u"mm/dd/yy h:mm"},
    {42, u"_($* #,##0_);_($* (#,##0);_($* \"-\"_);_(@_)"},
    {41, u"_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)"},
    {44, u"_($* #,##0.00_);_($* (#,##0.00);_($* \"-\"??_);_(@_)"},
    {43, u"_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)"},
    {4, u"#,##0.00"},
    {37, u"(#,##0_);(#,##0)"},
    {38, u"(#,##0_);[Red](#,##0)"},
    {39, u"(#,##0.00_);(#,##0.00)"},
    {40, u"(#,##0.00_);[Red](#,##0.00)"},
    {45, u"mm:ss"},
    {46, u"[h]:mm:ss"},
    {47, u"mm:ss.0"},
    {48, u"##0.0E+0"},
    {49, u"@"},
}};

// Only A to Z are folded, so any other character, accented letters included, must match exactly.
char16_t ascii_lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool equal_ignoring_case(std::u16string_view a, std::u16string_view b) {
    // Strings of different length never match, which keeps the loop below in range for both views.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (ascii_lower(a[i]) != ascii_lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// The table is copied in order, so each position equals its table index: FindCode(4) is 26 and
// FindCode(14) is kDateFormatPosition, 13.
TFormatStrings::TFormatStrings() {
    items_.reserve(kBuiltIn.size());
    for (const BuiltInFormat& f : kBuiltIn) items_.push_back({f.code, std::u16string(f.text)});
}

// Returns a copy of the entry, so later AddOrReplace calls do not change the value the caller
// holds.
TNumberFormat TFormatStrings::Item(std::int32_t position) const {
    if (position < 0 || position >= Count()) {
        throw std::out_of_range("number format position " + std::to_string(position) +
                                " outside the list of " + std::to_string(Count()));
    }
    return items_[static_cast<std::size_t>(position)];
}

// A linear scan that returns the first match, so it costs up to Count() comparisons.
std::int32_t TFormatStrings::FindCode(std::uint16_t code) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        if (items_[i].Code == code) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t TFormatStrings::AddOrReplace(std::uint16_t code, std::u16string_view format_string) {
    const std::int32_t found = FindCode(code);
    // A code already in the list keeps its position, so the XFs that refer to that position stay
    // valid and only see the new string.
    if (found >= 0) {
        items_[static_cast<std::size_t>(found)].FormatString = std::u16string(format_string);
        return found;
    }
    items_.push_back({code, std::u16string(format_string)});
    // The appended entry is the last one: on a fresh list, AddOrReplace(164, ...) returns 36, and
    // calling it again with code 164 also returns 36.
    return Count() - 1;
}

// The view points into the constexpr table, so it stays valid for the whole program.
std::u16string_view built_in_format_string(std::uint16_t code) {
    for (const BuiltInFormat& f : kBuiltIn) {
        if (f.code == code) return f.text;
    }
    return {};
}

FormatClass ClassifyFormat(std::uint16_t code) {
    if (code == 0) return FormatClass::General;
    // Code 4 sits at position 26 of the list but still falls in 1 to 13, so it counts as Double.
    if ((code >= 1 && code <= 13) || (code >= 37 && code <= 44) || code == 48) return FormatClass::Double;
    if ((code >= 14 && code <= 22) || (code >= 45 && code <= 47)) return FormatClass::Date;
    if (code == 49) return FormatClass::Text;
    return FormatClass::None;
}

FormatClass ClassifyFormat(std::u16string_view format_string) {
    std::u16string_view f = format_string;
    // A leading "[$...]" block is skipped up to the first ']'; without a ']' the string is
    // classified as it stands.
    if (f.starts_with(u"[$")) {
        const std::size_t close = f.find(u']');
        if (close != std::u16string_view::npos) f.remove_prefix(close + 1);
    }
    if (f.empty() || equal_ignoring_case(f, u"general")) return FormatClass::General;
    if (f == u"@") return FormatClass::Text;
    const bool digits =
        f.find(u'#') != std::u16string_view::npos || f.find(u'0') != std::u16string_view::npos;
    // "mm:ss.0" holds a '0' but is a time, so it is matched before the digit test; any string
    // without '#' or '0' counts as a date, e.g. "dd-mmm-yy".
    if (equal_ignoring_case(f, u"mm:ss.0") || !digits) return FormatClass::Date;
    // A comma or point makes it Double: "#,##0" and "0.00" are Double, while "0" and "[$-409]0"
    // are Integer.
    if (f.find(u',') != std::u16string_view::npos || f.find(u'.') != std::u16string_view::npos) {
        return FormatClass::Double;
    }
    return FormatClass::Integer;
}

FormatClass ClassifyFormat(std::uint16_t code, std::u16string_view format_string) {
    const FormatClass by_code = ClassifyFormat(code);
    return by_code != FormatClass::None ? by_code : ClassifyFormat(format_string);
}

double StoredDayToDate(double day_number, bool date1904) {
    // In the 1900 system the day is shifted by one and then back after 61: day 59 gives 60, and
    // both 60 and 61 give 61.
    if (day_number >= 0 && day_number < 1) return day_number;
    if (date1904) return day_number + kDate1904Origin;
    const double v = day_number + 1;
    return v > 61 ? v - 1 : v;
}

double DateToStoredDay(double date, bool date1904) {
    // An OLE date below 0 counts its day backwards but its time forwards: -0.25 is 30.12.1899 06:00.
    if (date > -1 && date < 1) return date < 0 ? -date : date;
    // The 1904 origin itself, OLE 1462, becomes day 0.
    if (date1904) return date - kDate1904Origin;
    // 01.01.1900 is day 2 of the OLE calendar and day 1 of the file's; the file then counts a 29 February.
    return date < 61.0 ? date - 1.0 : date;
}

}  // namespace xls
