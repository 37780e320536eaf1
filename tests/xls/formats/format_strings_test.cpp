// The number-format list with its 36 built-in entries, the classification of formats, the day-number
// rule of date cells, and the colour numbers of the shared palette.
#include <gtest/gtest.h>

#include "format_test_support.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/formats/palette.hpp"

namespace {

using xls::FormatClass;
using xls::TFormatStrings;

// The expected list follows the list's own order, not code order. Codes 0..22 come first without
// 4, then 42, 41, 44, 43, then code 4 at position 26, then 37..40 and 45..49. Codes 23..36 are
// absent, which leaves 36 entries. Because every position is checked, the entry holding "mm/dd/yy"
// can only be position 13 (code 14), so that is where kDateFormatPosition must point.
TEST(FormatStrings, BuiltInEntriesInTheirIrregularOrder) {
    const std::vector<std::pair<std::uint16_t, std::u16string>> expected{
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
        {49, u"@"}};
    const TFormatStrings formats;
    // ASSERT rather than EXPECT: with a different count the loop would index expected past its 36
    // entries.
    ASSERT_EQ(formats.Count(), 36);
    for (std::int32_t i = 0; i < formats.Count(); ++i) {
        SCOPED_TRACE(i);
        const auto item = formats.Item(i);
        // Code is the number files use, while i is the position in the list; the two differ from
        // position 4 on, where code 5 sits.
        EXPECT_EQ(item.Code, expected[static_cast<std::size_t>(i)].first);
        EXPECT_EQ(item.FormatString, expected[static_cast<std::size_t>(i)].second);
    }
    EXPECT_EQ(formats.Item(xls::kDateFormatPosition).FormatString, u"mm/dd/yy");
}

// FindCode maps a code to its position, or -1 when no entry has it. AddOrReplace also returns a
// position: an existing code keeps its position and takes the new string, and a new code is
// appended at the end.
TEST(FormatStrings, FindAddAndReplace) {
    TFormatStrings formats;
    EXPECT_EQ(formats.FindCode(4), 26);
    EXPECT_EQ(formats.FindCode(5), 4);
    EXPECT_EQ(formats.FindCode(170), -1);
    EXPECT_EQ(formats.AddOrReplace(5, u"#,##0\"р.\";-#,##0\"р.\""),
              4);  // a file's string for a built-in code
    EXPECT_EQ(formats.Item(4).FormatString, u"#,##0\"р.\";-#,##0\"р.\"");
    // A new code is appended at position 36, the Count() before the call.
    EXPECT_EQ(formats.AddOrReplace(170, u"0.000"), 36);
    EXPECT_EQ(formats.AddOrReplace(171, u"0.0000"), 37);
    // A second AddOrReplace for 170 overwrites position 36 instead of appending, so Count() grows
    // only by the two new codes: 36 + 2 = 38.
    EXPECT_EQ(formats.AddOrReplace(170, u"0.0"), 36);
    EXPECT_EQ(formats.Count(), 38);
    EXPECT_EQ(formats.Item(36), (xls::TNumberFormat{170, u"0.0"}));
    // Item checks its position against Count(), so 38, one past the last entry, throws.
    EXPECT_THROW(formats.Item(38), std::out_of_range);
}

TEST(ClassifyFormat, ByCode) {
    struct Case {
        std::uint16_t code;
        FormatClass expected;
    };
    for (const Case& c : std::initializer_list<Case>{{0, FormatClass::General},
                                                     {1, FormatClass::Double},
                                                     {13, FormatClass::Double},
                                                     {14, FormatClass::Date},
                                                     {22, FormatClass::Date},
                                                     {23, FormatClass::None},
                                                     {36, FormatClass::None},
                                                     {37, FormatClass::Double},
                                                     {44, FormatClass::Double},
                                                     {45, FormatClass::Date},
                                                     {47, FormatClass::Date},
                                                     {48, FormatClass::Double},
                                                     {49, FormatClass::Text},
                                                     {50, FormatClass::None},
                                                     {164, FormatClass::None}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(xls::ClassifyFormat(c.code), c.expected);
    }
    // The code decides before the string.
    EXPECT_EQ(xls::ClassifyFormat(14, u"0.00"), FormatClass::Date);
    // Code 170 has no class by code, so the string decides, and "0.00" gives Double just as the
    // string alone does below.
    EXPECT_EQ(xls::ClassifyFormat(170, u"0.00"), FormatClass::Double);
}

// As the cases show, a leading "[...]" prefix is removed only when its "]" is present. An empty
// rest, or "General" in any case, gives General, and "@" gives Text. Exactly "0" or "#" is
// Integer, and other strings with # or 0 are Double, yet "MM:SS.0", which holds a 0, is Date. A
// string with neither # nor 0 is Date.
TEST(ClassifyFormat, ByString) {
    struct Case {
        std::u16string format;
        FormatClass expected;
    };
    for (const Case& c :
         std::initializer_list<Case>{{u"0.0", FormatClass::Double},
                                     {u"0", FormatClass::Integer},
                                     {u"#,##0", FormatClass::Double},
                                     {u"#", FormatClass::Integer},
                                     {u"dd/mm/yyyy", FormatClass::Date},
                                     {u"[$-419]d mmmm yyyy", FormatClass::Date},
                                     {u"[$-419]0.00", FormatClass::Double},
                                     {u"[$-419", FormatClass::Date},  // no "]": nothing removed
                                     {u"@", FormatClass::Text},
                                     {u"", FormatClass::General},
                                     {u"[$-419]", FormatClass::General},
                                     {u"GENERAL", FormatClass::General},
                                     {u"MM:SS.0", FormatClass::Date},
                                     {u"\"шт.\"", FormatClass::Date},  // neither # nor 0
                                     {u"h:mm:ss", FormatClass::Date}}) {
        // The label narrows each UTF-16 unit to a char; it only names the failing case.
        SCOPED_TRACE(::testing::PrintToString(std::string(c.format.begin(), c.format.end())));
        EXPECT_EQ(xls::ClassifyFormat(c.format), c.expected);
    }
}

// In the 1900 system, stored days 1..59 lie one below the OLE day (1 gives 2, 59 gives 60). Stored
// 60, the leap day that never existed, lands on 61 just like stored 61, and from 61 on the number
// is unchanged. A fraction on day 60 is kept as it stands: 60.75 gives 60.75.
TEST(DateCells, StoredDayNumbersSkipTheFictitiousLeapDay) {
    struct Case {
        double stored;
        double ole;
    };
    // OLE dates: 2 is 01.01.1900, 60 is 28.02.1900, 61 is 01.03.1900.
    for (const Case& c : std::initializer_list<Case>{
             {1, 2}, {59, 60}, {60, 61}, {61, 61}, {61.5, 61.5}, {45000, 45000}, {60.75, 60.75}}) {
        SCOPED_TRACE(c.stored);
        EXPECT_DOUBLE_EQ(xls::StoredDayToDate(c.stored), c.ole);
    }
}

// The 1904 system is 1462 days behind: 43830 + 1462 = 45292, and stored 1 gives 1463. Values below
// 1 take neither the shift nor the leap-day rule in either system, up to 0.999988425925926
// (86399/86400, one second before midnight).
TEST(DateCells, DateSystemsAndTimesOfDayBothWays) {
    struct Case {
        double stored;
        bool date1904;
        double ole;
    };
    // OLE 45292 is 01.01.2024: day 45292 of the 1900 system and day 43830 of the 1904 system. A number
    // below 1 is a time of day, which OLE dates hold on day 0 in either system.
    for (const Case& c : std::initializer_list<Case>{{45292, false, 45292},
                                                     {43830, true, 45292},
                                                     {43830.75, true, 45292.75},
                                                     {1, true, 1463},  // 02.01.1904
                                                     {0, true, 0},
                                                     {0.5, true, 0.5},
                                                     {0, false, 0},
                                                     {0.5, false, 0.5},
                                                     {0.999988425925926, false, 0.999988425925926}}) {
        SCOPED_TRACE(::testing::PrintToString(c.stored) + (c.date1904 ? " (1904)" : " (1900)"));
        EXPECT_DOUBLE_EQ(xls::StoredDayToDate(c.stored, c.date1904), c.ole);
        // Every case must also come back, so DateToStoredDay is checked as the inverse of
        // StoredDayToDate.
        EXPECT_DOUBLE_EQ(xls::DateToStoredDay(c.ole, c.date1904), c.stored);
    }
    // A time an OLE date holds with a negative day 0 is the same time of day.
    EXPECT_DOUBLE_EQ(xls::DateToStoredDay(-0.25, false), 0.25);
}

// index_to_colour finds the fixed indexes 0..7 by searching the current palette by value. A test
// that edits entries therefore holds a PaletteGuard, so the next test gets the defaults back.
TEST(Palette, FixedColoursFollowACustomPalette) {
    xls_test::PaletteGuard guard;
    // Entry 1 (index 8) is no longer black and red moved to entry 20: indexes 0 and 2 find their colours
    // where the palette holds them now.
    xls::set_palette_entry(1, 0x123456);
    // Entry 3 holds red in the default palette, so making it green leaves entry 20 as the only
    // red.
    xls::set_palette_entry(3, 0x00FF00);
    xls::set_palette_entry(20, 0x0000FF);
    EXPECT_EQ(xls::index_to_colour(2), 20);
    // No entry holds black any more: the nearest is 51 (index 58, 0x003300), never the automatic 57.
    EXPECT_EQ(xls::index_to_colour(0), 51);
}

// With the default palette, fixed indexes 0..7 give numbers 1..8 and palette indexes 8..63 give
// index - 7 (10 gives 3, 63 gives 56). Indexes 64 and 65 give 57 and 58, 0x7FFF gives 57, and the
// other values tried, 66 and 0x7FFE, give 1.
TEST(Palette, ColourNumbersAndIndexes) {
    struct Case {
        std::uint32_t index;
        std::uint8_t colour;
    };
    for (const Case& c : std::initializer_list<Case>{
             // 0..7 are the fixed colours, found at entries 8..15 of the default palette; 0x7FFF is the
             // automatic font colour
             {0, 1},
             {1, 2},
             {2, 3},
             {3, 4},
             {4, 5},
             {5, 6},
             {6, 7},
             {7, 8},
             {8, 1},
             {10, 3},
             {63, 56},
             {64, 57},
             {65, 58},
             {66, 1},
             {0x7FFF, 57},
             {0x7FFE, 1}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(xls::index_to_colour(c.index), c.colour);
    }
    // colour_to_index returns the palette index, number + 7, not one of the fixed 0..7: 1 gives 8
    // and 57 gives 64.
    EXPECT_EQ(xls::colour_to_index(1), 8);
    EXPECT_EQ(xls::colour_to_index(57), 64);
    EXPECT_EQ(xls::colour_to_rgb(3), 0x0000FFu);  // red in the low byte
    EXPECT_EQ(xls::colour_to_rgb(56), 0x333333u);
    // The automatic colour 57 has value 0, like numbers outside the palette such as 0 and 59.
    EXPECT_EQ(xls::colour_to_rgb(57), 0u);
    EXPECT_EQ(xls::colour_to_rgb(0), 0u);
    EXPECT_EQ(xls::colour_to_rgb(59), 0u);
}

// An exact value gives its entry; otherwise the closest entry wins (0x0000FE gives 3, 0x323232
// gives 56), and on a tie the lower number wins.
TEST(Palette, NearestColour) {
    struct Case {
        std::uint32_t rgb;
        std::uint8_t colour;
    };
    for (const Case& c : std::initializer_list<Case>{{0x000000, 1},
                                                     {0x000080, 9},  // dark red: 9 and 30 are equal, 9 wins
                                                     {0xFFFFFF, 2},
                                                     {0x0000FE, 3},
                                                     {0x00FFFF, 6},
                                                     {0x323232, 56},
                                                     {0x80000005, 2},     // system colour: window background
                                                     {0x80000008, 1}}) {  // system colour: window text
        SCOPED_TRACE(c.rgb);
        EXPECT_EQ(xls::NearestColour(c.rgb), c.colour);
    }
}

// set_palette_entry edits the one palette the whole process shares, and NearestColour sees the
// change at once: 0x123457 is one away from the new entry 20. Numbers 0 and 59 are dropped without
// an error, and reset_palette brings back the default value read before the change.
TEST(Palette, ChangesAreSharedAndReset) {
    xls_test::PaletteGuard guard;
    const std::uint32_t before = xls::colour_to_rgb(20);
    xls::set_palette_entry(20, 0x123456);
    EXPECT_EQ(xls::NearestColour(0x123457), 20);
    xls::set_palette_entry(0, 0xFFFFFF);  // outside 1..58: ignored
    xls::set_palette_entry(59, 0xFFFFFF);
    xls::reset_palette();
    EXPECT_EQ(xls::colour_to_rgb(20), before);
}

}  // namespace
