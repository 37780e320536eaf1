// Month tables, month numbers of texts and the host's integer reading of field texts.
#include <gtest/gtest.h>

#include "estimate/ansi_text.hpp"
#include "estimate/months.hpp"

namespace {

using estimate::ansi_text;

// Texts match by prefix in either case, in Russian or as three English letters. Text after the
// month ("Январь 2024") is ignored. An empty text, the too short "ja" and "ию", which begins both
// июнь and июль, give 0.
TEST(Months, MonthNumberOfTexts) {
    struct Case {
        std::string text;
        int month;
    };
    for (const Case& c : std::initializer_list<Case>{{ansi_text("март"), 3},  // "мар" is tried before "ма"
                                                     {ansi_text("май"), 5},
                                                     {ansi_text("МАЙ"), 5},
                                                     {ansi_text("Январь 2024"), 1},
                                                     {ansi_text("дек."), 12},
                                                     {"MAR", 3},
                                                     {"Sep", 9},
                                                     {"JAN", 1},
                                                     {"", 0},
                                                     {"ja", 0},
                                                     {ansi_text("ию"), 0},
                                                     {ansi_text("июль"), 7}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(estimate::MonthNumber(c.text), c.month);
    }
}

// Index 0 gives an empty name and prefix, so 1 is January. The short Russian form of May is "ма",
// which "март" also begins with; this is why "мар" is tried first.
TEST(Months, TablesAndPrefixes) {
    EXPECT_EQ(estimate::MonthName(0), "");
    EXPECT_EQ(estimate::MonthName(9), ansi_text("сентябрь"));
    EXPECT_EQ(estimate::MonthShortRussian(5), ansi_text("ма"));
    EXPECT_EQ(estimate::MonthPrefix(1), "JAN");
    EXPECT_EQ(estimate::MonthPrefix(12), "DEC");
    EXPECT_EQ(estimate::MonthPrefix(0), "");
}

// The accepted range is the full int64 range, with leading spaces and a sign allowed. Overflowing
// by one, a decimal point, a trailing space, an empty text, a lone sign and letters all give
// nullopt, never a clamped or partial value.
TEST(Months, IntegerTexts) {
    struct Case {
        std::string text;
        std::optional<std::int64_t> value;
    };
    for (const Case& c : std::initializer_list<Case>{{"2024", 2024},
                                                     {"  -32", -32},
                                                     {"+7", 7},
                                                     {"9223372036854775807", INT64_MAX},
                                                     {"-9223372036854775808", INT64_MIN},
                                                     {"9223372036854775808", std::nullopt},
                                                     {"12.0", std::nullopt},
                                                     {"12 ", std::nullopt},
                                                     {"", std::nullopt},
                                                     {"-", std::nullopt},
                                                     {"abc", std::nullopt}}) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals checks presence and value at once, so a nullopt case fails if
        // any number comes back.
        EXPECT_EQ(estimate::ParseInteger(c.text), c.value);
    }
}

}  // namespace
