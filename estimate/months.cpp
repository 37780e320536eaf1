// Month names, short forms and codes of the KS-6 collection.
#include "estimate/months.hpp"

#include <array>
#include <charconv>

#include "estimate/ansi_text.hpp"
#include "platform/code_page.hpp"

namespace estimate {
namespace {

// Index 0 holds an empty name so that a month number indexes every table directly; these UTF-8
// texts are only the source from which month_texts builds the code-page texts.
constexpr std::array<std::string_view, 13> kNamesUtf8 = {"",        "январь", "февраль", "март",   "апрель",
                                                         "май",     "июнь",   "июль",    "август", "сентябрь",
                                                         "октябрь", "ноябрь", "декабрь"};
// "ма" for May: the longer "мар" of March is tried first.
constexpr std::array<std::string_view, 13> kShortUtf8 = {"",    "янв", "фев", "мар", "апр", "ма", "июн",
                                                         "июл", "авг", "сен", "окт", "ноя", "дек"};
// Latin three-letter codes, used as they are: MonthPrefix upper-cases them, and MonthNumber tries
// them after the Russian short forms.
constexpr std::array<std::string_view, 13> kShortCodes = {"",    "jan", "feb", "mar", "apr", "may", "jun",
                                                          "jul", "aug", "sep", "oct", "nov", "dec"};

struct MonthTexts {
    std::array<std::string, 13> names;
    std::array<std::string, 13> shorts;
};

const MonthTexts& month_texts() {
    // A function-local static converts the texts once, on the first call, so later calls return
    // references into the same arrays for the rest of the process.
    static const MonthTexts texts = [] {
        MonthTexts t;
        for (std::size_t i = 0; i < 13; ++i) {
            t.names[i] = ansi_text(kNamesUtf8[i]);
            t.shorts[i] = ansi_text(kShortUtf8[i]);
        }
        return t;
    }();
    return texts;
}

// A number outside 0..12 falls back to index 0, so 13 or -1 gives the empty entry rather than a
// read past the tables.
std::size_t checked_index(int month) {
    return month >= 0 && month <= 12 ? static_cast<std::size_t>(month) : 0;
}

}  // namespace

const std::string& MonthName(int month) {
    return month_texts().names[checked_index(month)];
}

const std::string& MonthShortRussian(int month) {
    return month_texts().shorts[checked_index(month)];
}

std::string_view MonthShortCode(int month) {
    return kShortCodes[checked_index(month)];
}

std::string MonthPrefix(int month) {
    std::string prefix(MonthShortCode(month));
    // The offset maps 'a'..'z' onto 'A'..'Z', which works because the codes are lower-case ASCII:
    // "sep" becomes "SEP", and month 0 stays empty.
    for (char& c : prefix) c = static_cast<char>(c - 'a' + 'A');
    return prefix;
}

int MonthNumber(std::string_view text) {
    // The text is lower-cased in the system code page so that it compares byte for byte with the
    // code-page tables built by month_texts.
    const std::string lower = platform::lower_case(platform::ansi_code_page(), text);
    const std::string_view t = lower;
    // The first matching prefix wins, in month order: "март" matches "мар" at 3 before "ма" at 5
    // is tried, while "мая" reaches 5.
    for (int m = 1; m <= 12; ++m) {
        if (t.starts_with(MonthShortRussian(m))) return m;
    }
    for (int m = 1; m <= 12; ++m) {
        if (t.starts_with(MonthShortCode(m))) return m;
    }
    return 0;
}

// Example: "  -42" loses its two blanks and then its sign, and 42 becomes -42; a trailing blank or
// any other leftover character makes the whole text fail.
std::optional<std::int64_t> ParseInteger(std::string_view text) {
    std::size_t start = 0;
    while (start < text.size() && text[start] == ' ') ++start;
    text.remove_prefix(start);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // An empty rest, such as "-" or "   ", or a non-digit after the sign, such as "+-5", is
    // refused before from_chars runs.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    // Parsed as unsigned so that the most negative value reads too.
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude);
    // A value beyond 2^64-1 reports an error, and characters after the digits leave end short;
    // either way the text is not one integer.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    constexpr std::uint64_t kMaxPositive = 0x7FFFFFFFFFFFFFFFull;
    if (negative) {
        if (magnitude > kMaxPositive + 1) return std::nullopt;
        // "-9223372036854775808" reads as 2^63, one past the largest positive value; it has no
        // positive int64 to negate, so it is returned as INT64_MIN directly.
        return magnitude == kMaxPositive + 1 ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    }
    if (magnitude > kMaxPositive) return std::nullopt;
    return static_cast<std::int64_t>(magnitude);
}

}  // namespace estimate
