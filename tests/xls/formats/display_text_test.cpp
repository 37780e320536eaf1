// Display text of cell values on the settings of a Russian Windows ("," decimal separator, no-break
// space for thousands, dd.MM.yyyy, "р." after the amount): the cases of the formatter's rules and the
// behaviour known from Excel.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "format_test_support.hpp"
#include "platform/code_page.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/format_strings.hpp"

namespace {

using xls::FormatValue;
using xls::Variant;

// Converts to UTF-8 so expectations can be written and printed as UTF-8 literals.
std::string utf8(const std::u16string& text) {
    return platform::utf16_to_utf8(text);
}
std::u16string u16(std::string_view utf8_text) {
    return platform::utf8_to_utf16(utf8_text);
}

// A non-empty format is rendered as given. An empty one lets the code pick its built-in format;
// for example, code 49 shows a number in the general form.
struct Case {
    Variant value;
    std::uint16_t code;
    std::string format;  // UTF-8
    std::string shown;   // UTF-8; "\u00A0" is the Russian thousands separator
};

void check(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        // The trace names the code and format, so a failing case can be found among its
        // neighbours.
        SCOPED_TRACE("code " + std::to_string(c.code) + " format [" + c.format + "]");
        EXPECT_EQ(utf8(FormatValue(c.value, c.code, u16(c.format))), c.shown);
    }
}

// A default Variant is empty and renders as empty text.
const Variant kNothing;
// number gives a plain double, which shows as a date only under a date code or pattern.
Variant number(double x) {
    return Variant::FromDouble(x);
}
// date gives an OLE date Variant. It shows as a date even under General or "0.00", and a negative
// one counts its time forwards from the day's start.
Variant date(double x) {
    return Variant::FromDate(x);
}

// Empty and null show nothing whatever the format. Strings show as themselves, narrow ones
// converted through the code page. Booleans show TRUE or FALSE, also under "0.00".
TEST(DisplayText, ValuesThatAreNotNumbers) {
    xls_test::SettingsGuard guard;
    check({{kNothing, 0, "", ""},
           {Variant::Null(), 4, "0.00", ""},
           {Variant::FromOleStr(u"текст"), 4, "0.00", "текст"},
           {Variant::FromString("\xD1\xEC\xE5\xF2\xE0"), 0, "", "Смета"},  // code page 1251
           {Variant::FromBoolean(true), 0, "", "TRUE"},
           {Variant::FromBoolean(false), 2, "0.00", "FALSE"}});
}

// General keeps at most 15 significant digits and uses the exponent form from 1E15 up and below
// 1E-4. For example, 0.1+0.2 is 0.30000000000000004, which 15 digits round to 0,3. Likewise
// 999999999999999.4 rounds to 15 digits before the 1E15 test, so it stays plain. A currency
// Variant of 12345 shows 1,2345, so it is read in ten-thousandths.
TEST(DisplayText, GeneralForm) {
    xls_test::SettingsGuard guard;
    check({{number(1234.5), 0, "", "1234,5"},
           {number(-0.125), 0, "General", "-0,125"},
           {number(0.1 + 0.2), 0, "", "0,3"},  // 15 significant digits, as a spreadsheet shows
           {number(100), 49, "", "100"},       // text format shows numbers in the general form
           // the exponent form from 1E15 and below 1E-4, with its sign and two digits at least
           {number(0.0001), 0, "", "0,0001"},
           {number(0.00012345), 0, "", "0,00012345"},
           {number(0.00009999999999999999), 0, "", "0,0001"},  // 15 digits first, then the form
           {number(0.00001), 0, "", "1E-05"},
           {number(1e-9), 0, "", "1E-09"},
           {number(-1.5e-7), 0, "", "-1,5E-07"},
           {number(1e-100), 0, "", "1E-100"},
           {number(1e15), 0, "", "1E+15"},
           {number(1e16), 0, "", "1E+16"},
           {number(-1.2345e20), 0, "", "-1,2345E+20"},
           {number(1e100), 0, "", "1E+100"},
           {number(123456789012345.0), 0, "", "123456789012345"},
           {number(999999999999999.4), 0, "", "999999999999999"},
           {number(0), 0, "", "0"},
           {Variant::FromInteger(42), 0, "", "42"},
           {Variant::FromCurrency(12345), 0, "", "1,2345"},
           {number(7.5), 200, "", "7,5"}});  // a code without a built-in format renders as General
}

TEST(DisplayText, DecimalSeparatorFollowsTheProcessSettings) {
    xls_test::SettingsGuard guard;
    // Only the separator changes: 1234.5 shows with a dot, and code 10 shows 0.25 as 25.00%.
    guard.settings().decimal_separator = '.';
    check({{number(1234.5), 0, "", "1234.5"}, {number(0.25), 10, "", "25.00%"}});
}

// 999.5 under "#,##0" rounds to 1000 and only then gets its group separator. 2.675 is held in
// binary as slightly less than 2.675, yet shows 2,68 because rounding works on the shown digits.
// "#" prints no digit for a zero integer part, so 0.4 shows nothing under "#" and ",4" under
// "#.##".
TEST(DisplayText, NumberPatterns) {
    // Exponent forms: with two integer placeholders the exponent is even. So 12345 is 1.2345E4,
    // shown 01,23E+04. 0.00123 is 12.3E-4, shown 12,30E-04. 99.999 would round to 100,00E+00,
    // which needs a third digit, so it becomes 01,00E+02. With three placeholders 1234 is 1.234E3,
    // shown 001,2E+03.
    xls_test::SettingsGuard guard;
    // Escapes and fillers: "_x" and "_)" leave one space for the next character. "**0" fills with
    // "*", which renders nothing. A negative value under a second section of its own shows only
    // the signs that section writes.
    check({{number(0.25), 0, "0%", "25%"},
           {number(0.25), 0, "0.00%", "25,00%"},
           {number(0.25), 9, "", "25%"},
           {number(-5), 0, "(#,##0_);(#,##0)", "(5)"},
           {number(5), 0, "(#,##0_);(#,##0)", "5 "},
           {number(-5), 0, "#,##0", "-5"},
           {number(1234567.891), 0, "#,##0.00", "1\u00A0234\u00A0567,89"},
           {number(1234567), 3, "", "1\u00A0234\u00A0567"},
           {number(999.5), 0, "#,##0", "1\u00A0000"},
           {number(2.675), 2, "", "2,68"},  // rounded on the shown digits, not on the binary value
           {number(0.5), 1, "", "1"},       // halves away from zero, as a spreadsheet shows them
           {number(2.5), 1, "", "3"},
           {number(-2.5), 1, "", "-3"},
           {number(0.995), 2, "", "1,00"},
           {number(1e20), 1, "", "100000000000000000000"},
           {number(0.4), 0, "#", ""},
           {number(0.4), 0, "#.##", ",4"},
           {number(3), 0, "0.0#", "3,0"},
           {number(3.14159), 0, "0.0#", "3,14"},
           {number(7), 0, "000", "007"},
           {number(1234), 0, "00", "1234"},
           {number(-0.001), 0, "0.00", "0,00"},  // no sign for a value that rounds to zero
           {number(12345), 11, "", "1,23E+04"},
           {number(0.00012345), 0, "0.00E+00", "1,23E-04"},
           {number(9.999), 0, "0.00E+00", "1,00E+01"},
           {number(12345), 48, "", "12,3E+3"},
           // several integer placeholders: the exponent is a multiple of their count
           {number(1), 0, "00.00E+00", "01,00E+00"},
           {number(12345), 0, "00.00E+00", "01,23E+04"},
           {number(-12345), 0, "00.00E+00", "-01,23E+04"},
           {number(0.00123), 0, "00.00E+00", "12,30E-04"},
           {number(99.999), 0, "00.00E+00", "01,00E+02"},  // rounding up moves to the next multiple
           {number(0), 0, "00.00E+00", "00,00E+00"},
           {number(1234), 0, "000.0E+00", "001,2E+03"},
           {number(0.5), 0, "000.00E+0", "500,00E-3"},
           {number(1), 0, "##0.0E+0", "1,0E+0"},
           {number(555), 0, "#0.0E+00", "5,6E+02"},
           {number(5), 0, "0 \"шт.\"", "5 шт."},
           {number(5), 0, "'#'0", "#5"},
           {number(5), 0, "[Red]0.0", "5,0"},
           {number(-5), 0, "0;[Red]-0", "-5"},  // the section's own "-", not a second one
           {number(-5), 0, "0_);[Red]0", "5"},  // a section of its own shows no sign but its own
           {number(5), 0, "0\\ \\к\\г", "5 кг"},
           {number(5), 0, "0_)", "5 "},
           {number(5), 0, "0_x", "5 "},
           {number(5), 0, "**0", "5"}});
}

TEST(DisplayText, Fractions) {
    xls_test::SettingsGuard guard;
    // 3.14159 leaves 0.14159, and the closest fraction with a denominator under 100 is 14/99. "#
    // ?/8" fixes the denominator, so 2.5 shows 4/8 unreduced.
    check({{number(2.75), 12, "", "2 3/4"},
           {number(2), 12, "", "2    "},
           {number(0.3333), 13, "", "  1/3 "},
           {number(3.14159), 13, "", "3 14/99"},
           {number(2.5), 0, "# ?/8", "2 4/8"},
           {number(2.99), 12, "", "3    "},  // a fraction that rounds up to one carries into the whole
           // a fixed denominator: a whole number leaves the numerator's room and the bar blank
           {number(0.999), 0, "0 ?/10", "1   "},
           {number(-0.999), 0, "0 ?/10", "-1   "},
           {number(2), 0, "# ?/100", "2   "},
           {number(3), 0, "0 ?\?/100", "3    "},
           {number(2.5), 0, "# ?/10", "2 5/10"},
           {number(0.01), 0, "# ?/3", "0   "}});
}

// fraction_text takes what follows the bar. Question marks give the most denominator digits, and
// digits give a fixed denominator. Only the fractional magnitude counts, so -2.25 gives 1/4. A
// numerator that rounds to zero gives empty text: 0.01 is nearest 0/1. Fixed denominators are not
// reduced, so 0.5 over 16 is 8/16. Over 4, 0.3 is 1.2, which rounds to 1/4. On ties the smallest
// denominator wins, so 0.5 gives 1/2.
TEST(DisplayText, FractionTextChoosesTheSmallestBestDenominator) {
    struct FractionCase {
        std::u16string spec;
        double value;
        std::u16string text;
    };
    for (const FractionCase& c : std::initializer_list<FractionCase>{{u"?", 0.75, u"3/4"},
                                                                     {u"?", 0.5, u"1/2"},
                                                                     {u"?", 0.0, u""},
                                                                     {u"?", 0.01, u""},
                                                                     {u"??", 0.3333, u"1/3"},
                                                                     {u"??", 0.14159, u"14/99"},
                                                                     {u"???", 0.14159, u"16/113"},
                                                                     {u"4", 0.3, u"1/4"},
                                                                     {u"16", 0.5, u"8/16"},
                                                                     {u"?", -2.25, u"1/4"}}) {
        SCOPED_TRACE(utf8(c.spec) + " " + std::to_string(c.value));
        EXPECT_EQ(xls::fraction_text(c.spec, c.value), c.text);
    }
}

TEST(DisplayText, DenominatorThatIsNotANumberRaises) {
    xls_test::SettingsGuard guard;
    // A denominator that is not an integer is refused with the conversion error rather than read
    // as zero, both directly and inside a format.
    EXPECT_ERROR(xls::fraction_text(u"x8", 0.5), xls::EConvertError, "'x8' is not a valid integer value");
    EXPECT_ERROR(FormatValue(number(1.5), 0, u"# ?/ab"), xls::EConvertError,
                 "'ab' is not a valid integer value");
}

TEST(DisplayText, Dates) {
    // 1.5 days is 36 hours, 2160 minutes and 129600 seconds. Elapsed brackets show those totals.
    // "yyyy/mm/dd" shows its "/" as the locale's "." separator, and "mmmmm" shows only the month's
    // first letter.
    xls_test::SettingsGuard guard;
    // Serial 1 shows 31.12.1899 and serial 61 shows 01.03.1900. Serials therefore count from
    // 30.12.1899 as day 0, with no 29.02.1900.
    const double march_15_2023 = 45000;  // Wednesday
    const double evening = march_15_2023 + 0.75;
    check({{date(march_15_2023), 0, "", "15.03.2023"},  // a date in a General cell
           {date(march_15_2023), 0, "General", "15.03.2023"},
           {date(march_15_2023), 0, "0.00", "15.03.2023"},
           {number(march_15_2023), 14, "", "15.03.2023"},
           {number(march_15_2023), 15, "", "15.мар.23"},
           {number(march_15_2023), 16, "", "15.мар"},
           {number(march_15_2023), 17, "", "мар.23"},
           {number(evening), 22, "", "15.03.2023 18:00"},
           {number(evening), 18, "", "6:00 PM"},
           {number(evening - 0.5), 19, "", "6:00:00 AM"},
           {number(evening), 20, "", "18:00"},
           {number(evening + 30.0 / 86400), 21, "", "18:00:30"},
           {number(30.0 / 86400), 45, "", "00:30"},  // minutes before seconds, not the month
           {number(1.5 / 86400), 47, "", "00:01,5"},
           {number(1.5), 46, "", "36:00:00"},
           {number(1.5), 0, "[h]:mm", "36:00"},
           {number(1.5), 0, "[mm]", "2160"},
           {number(1.5), 0, "[ss]", "129600"},
           {number(march_15_2023), 0, "mmmmm", "М"},
           {number(march_15_2023), 0, "dd mmmm yyyy", "15 марта 2023"},
           {number(march_15_2023), 0, "dddd, d mmm yy", "среда, 15 мар 23"},
           {number(march_15_2023), 0, "ddd", "Ср"},
           {number(march_15_2023), 0, "[$-419]d mmmm yyyy", "15 марта 2023"},
           {number(march_15_2023), 0, "yyyy/mm/dd", "2023.03.15"},
           {number(march_15_2023), 0, "\"на \"dd.mm.yyyy\" г.\"", "на 15.03.2023 г."},
           {number(march_15_2023), 0, "[Red]dd.mm.yy", "15.03.23"},
           {number(evening), 0, "hh:mm am/pm", "06:00 pm"},
           {number(march_15_2023), 0, "dd.mm.yyyy;@", "15.03.2023"},
           {number(1), 14, "", "31.12.1899"},
           {number(61), 14, "", "01.03.1900"},
           {date(-1.25), 0, "dd.mm.yyyy h:mm", "29.12.1899 6:00"}});  // a date value is an OLE date
}

// A number below zero in a clock format is a point on the time line: day floor(x), time x - floor(x).
// Elapsed times keep the sign and the size.
TEST(DisplayText, NegativeSerials) {
    // -1.25 takes day floor -2, 28.12.1899, and time 0.75, 18:00. -0.3 leaves 0.7 of a day,
    // 16:48:00, so "mm:ss" shows 48:00. -0.0000001 leaves 0.9999999 of 29.12.1899, and that time
    // rounds to the next midnight. Under "[h]:mm", -0.3 is -7.2 hours, shown -7:12; under
    // "[mm]:ss" it is -432:00.
    xls_test::SettingsGuard guard;
    check({{number(-0.25), 0, "hh:mm", "18:00"},
           {number(-1.25), 0, "hh:mm", "18:00"},
           {number(-2.5), 0, "hh:mm", "12:00"},
           {number(-0.3), 0, "mm:ss", "48:00"},
           {number(-0.25), 0, "h:mm AM/PM", "6:00 PM"},
           {number(-0.25), 0, "dd.mm.yyyy hh:mm", "29.12.1899 18:00"},
           {number(-1.25), 0, "dd.mm.yyyy hh:mm", "28.12.1899 18:00"},
           {number(-0.25), 0, "dddd", "пятница"},
           {number(-0.0000001), 0, "dd.mm.yyyy hh:mm:ss", "30.12.1899 00:00:00"},  // rounds up to midnight
           {number(-0.25), 0, "[h]:mm:ss", "-6:00:00"},
           {number(-0.3), 0, "[h]:mm", "-7:12"},
           {number(-0.3), 0, "[mm]:ss", "-432:00"},
           // the same instants as OLE dates, whose time counts forwards from the day's start
           {date(-0.25), 0, "hh:mm", "06:00"},
           {date(-1.75), 0, "dd.mm.yyyy hh:mm", "29.12.1899 18:00"}});
}

// "[$-F800]" and "[$-F400]" put the user's long date and long time in place of the section's pattern;
// a tag of another language takes that language's names.
TEST(DisplayText, LocaleTagsOfDatesAndTimes) {
    // F400 ignores the section's AM/PM pattern and uses the user's "H:mm:ss", so 0.75 shows
    // 18:00:00. In "[$-F800]dddd;[$-F400]", -5 falls to the second section. Its time part, -5
    // minus floor -5, is 0, shown 0:00:00. "[$-407]" has no names of its own, so the user's
    // Russian ones appear. "[$$-409]" writes "$" but keeps "," as the decimal separator.
    xls_test::SettingsGuard guard;
    const double march_15_2023 = 45000;                          // Wednesday
    guard.settings().long_date_pattern = "d MMMM yyyy '\xE3.'";  // "г." in code page 1251
    guard.settings().long_time_pattern = "H:mm:ss";
    check({{number(march_15_2023 + 0.75), 0, "[$-F400]h:mm:ss AM/PM", "18:00:00"},
           {number(march_15_2023 + 0.25), 0, "[$-F400]h:mm:ss AM/PM", "6:00:00"},
           {number(march_15_2023 + 0.5), 0, "[$-F400]", "12:00:00"},
           {number(march_15_2023), 0, "[$-F800]dddd, mmmm dd, yyyy", "15 марта 2023 г."},
           {number(march_15_2023), 0, "[$-F800]", "15 марта 2023 г."},
           {number(-5), 0, "[$-F800]dddd;[$-F400]", "0:00:00"},  // each section its own tag
           {number(march_15_2023), 0, "[$-409]mmmm d, yyyy", "March 15, 2023"},
           {number(march_15_2023), 0, "[$-409]dddd, mmmm d, yyyy", "Wednesday, March 15, 2023"},
           {number(march_15_2023), 0, "[$-409]ddd mmm", "Wed Mar"},
           {number(march_15_2023), 0, "[$-409]mmmmm", "M"},
           {number(march_15_2023), 0, "[$-809]d mmmm yyyy", "15 March 2023"},  // no genitive in English
           {number(march_15_2023), 0, "[$-10409]mmmm", "March"},
           {number(march_15_2023 + 0.75), 0, "[$-409]h:mm AM/PM", "6:00 PM"},
           {number(march_15_2023), 0, "[$-419]mmmm", "Март"},
           {number(march_15_2023), 0, "[$-FC19]dd mmmm yyyy", "15 марта 2023"},
           {number(march_15_2023), 0, "[$-407]mmmm", "Март"},  // languages without names of ours: the user's
           {number(5), 0, "[$$-409]#,##0.00", "$5,00"}});
    // The patterns are the user's settings of the moment.
    guard.settings().long_date_pattern = "dddd, MMMM d, yyyy";
    // After the change, the user's "h:mm:ss tt" gives a 12-hour time with PM. A "[$-409]" before
    // "[$-F800]" makes the user's pattern use English names.
    guard.settings().long_time_pattern = "h:mm:ss tt";
    check({{number(march_15_2023 + 0.75), 0, "[$-F400]h:mm", "6:00:00 PM"},
           {number(march_15_2023), 0, "[$-F800]", "среда, марта 15, 2023"},
           {number(march_15_2023), 0, "[$-409][$-F800]", "Wednesday, March 15, 2023"}});
    // A bare F400 tag, with no date or time token of its own, still classifies as a date.
    EXPECT_EQ(xls::ClassifyFormat(u"[$-F400]"), xls::FormatClass::Date);
}

// A format of one text section is for strings; a number in it shows in General without its literals.
TEST(DisplayText, NumbersInATextFormat) {
    xls_test::SettingsGuard guard;
    // Under "0;@\" шт.\"", -5.5 falls to the text section. It is shown by the first section "0"
    // with a sign, rounding half away from zero to -6. A zero whose third section is text shows in
    // the first section as 0,0.
    check({{number(7.25), 0, "@\" шт.\"", "7,25"},
           {number(-7.25), 0, "@\" шт.\"", "-7,25"},
           {number(0), 0, "\"Итог: \"@", "0"},
           {number(7.25), 0, "@@", "7,25"},
           {number(12345678.5), 0, "\"a\"@\"b\"", "12345678,5"},
           {number(3), 0, "[Red]@", "3"},
           {number(1e-9), 0, "@", "1E-09"},
           // a number that falls to a text section shows in the first section, with its sign
           {number(-5), 0, "0;@", "-5"},
           {number(-5.5), 0, "0;@\" шт.\"", "-6"},
           {number(0), 0, "0.0;-0.0;\"z\"@", "0,0"},
           {number(-5), 0, "General;@", "-5"},
           {number(-5), 0, "@;@", "-5"},
           {Variant::FromOleStr(u"abc"), 0, "@\" шт.\"", "abc шт."},
           {Variant::FromOleStr(u"ab"), 0, "@@", "abab"}});
}

TEST(DisplayText, DateSectionsOfSpacingFillAndEscapes) {
    xls_test::SettingsGuard guard;
    // "[h]" counts elapsed hours, so 1.5 days is 36. The ".0" after seconds shows tenths after the
    // locale's ",".
    check({{number(1.5), 0, "[h]:mm", "36:00"},
           {number(0), 0, "mm:ss.0;@", "00:00,0"},
           {number(0), 0, "h:mm_-\\ *-", "0:00  "}});  // "_-" a space, "\\ " a space, "*-" fills nothing
}

TEST(DisplayText, LocalizedFormatsOfTheRussianLocale) {
    // LocalizedFormat returns a code's built-in format written for the current locale: dd.MM.yyyy
    // dates, "р." amounts. Codes without an entry, 23 and 164 here, give empty text.
    xls_test::SettingsGuard guard;
    struct FormatCase {
        std::uint16_t code;
        std::string format;
    };
    for (const FormatCase& c : std::initializer_list<FormatCase>{{0, "General"},
                                                                 {4, "#,##0.00"},
                                                                 {12, "# ?/?"},
                                                                 {14, "dd.MM.yyyy"},
                                                                 {15, "dd.mmm.yy"},
                                                                 {22, "dd.MM.yyyy H:mm"},
                                                                 {46, "[h]:mm:ss"},
                                                                 {49, "@"},
                                                                 {5, "#,##0 \"р.\"_;-#,##0 \"р.\""},
                                                                 {7, "#,##0.00 \"р.\"_;-#,##0.00 \"р.\""},
                                                                 {42, "#,##0 \"р.\"_;-#,##0 \"р.\""},
                                                                 {44, "#,##0.00 \"р.\"_;-#,##0.00 \"р.\""},
                                                                 {37, "#,##0_;-#,##0"},
                                                                 {39, "#,##0.00_;-#,##0.00"},
                                                                 {23, ""},
                                                                 {164, ""}}) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(utf8(xls::LocalizedFormat(c.code)), c.format);
    }
}

TEST(DisplayText, CurrencyFormatsFollowTheLocale) {
    xls_test::SettingsGuard guard;
    platform::LocaleSettings& s = guard.settings();
    // position and negative choose where the currency symbol goes for positive and negative
    // amounts. As the cases show, position 0 puts "$" in front, 1 after, 2 in front with a space
    // and 3 after with a space. Codes 37 and 40 use no symbol.
    s.currency_symbol = "$";
    s.currency_decimals = 2;
    struct CurrencyCase {
        int position;
        int negative;
        std::uint16_t code;
        std::string format;
    };
    for (const CurrencyCase& c :
         std::initializer_list<CurrencyCase>{{0, 0, 7, "\"$\"#,##0.00_;((\"$\"#,##0.00))"},
                                             {0, 0, 43, "_(\"$\"#,##0.00_);((\"$\"#,##0.00))"},
                                             {0, 0, 41, "_(\"$\"#,##0_);((\"$\"#,##0))"},
                                             {1, 1, 8, "#,##0.00\"$\"_;-\"$\"#,##0.00"},
                                             {2, 2, 6, "\"$\" #,##0_;\"$\"-#,##0"},
                                             {3, 3, 5, "#,##0 \"$\"_;\"$\"#,##0-"},
                                             {0, 4, 5, "\"$\"#,##0_;((#,##0\"$\"))"},
                                             {0, 5, 5, "\"$\"#,##0_;-#,##0\"$\""},
                                             {0, 6, 5, "\"$\"#,##0_;#,##0-\"$\""},
                                             {0, 7, 5, "\"$\"#,##0_;#,##0\"$\"-"},
                                             {0, 9, 5, "\"$\"#,##0_;-\"$\" #,##0"},
                                             {0, 10, 5, "\"$\"#,##0_;#,##0 \"$\"-"},
                                             {0, 11, 5, "\"$\"#,##0_;\"$\" #,##0-"},
                                             {0, 12, 5, "\"$\"#,##0_;\"$\" -#,##0"},
                                             {0, 13, 5, "\"$\"#,##0_;#,##0- \"$\""},
                                             {0, 14, 5, "\"$\"#,##0_;((\"$\" #,##0))"},
                                             {0, 15, 5, "\"$\"#,##0_;((#,##0 \"$\"))"},
                                             {0, 0, 37, "(#,##0_);(#,##0)"},
                                             {0, 0, 40, "(#,##0.00_);(#,##0.00)"}}) {
        SCOPED_TRACE(std::to_string(c.position) + "/" + std::to_string(c.negative) + " code " +
                     std::to_string(c.code));
        s.currency_format = c.position;
        s.negative_currency_format = c.negative;
        EXPECT_EQ(utf8(xls::LocalizedFormat(c.code)), c.format);
    }
    // With no currency decimals, code 8 loses its ".00". So does code 39, which has no symbol, so
    // its decimals follow the currency setting too.
    s.currency_decimals = 0;
    s.currency_format = 3;
    s.negative_currency_format = 8;
    EXPECT_EQ(utf8(xls::LocalizedFormat(8)), "#,##0 \"$\"_;-#,##0 \"$\"");
    EXPECT_EQ(utf8(xls::LocalizedFormat(39)), "#,##0_;-#,##0");
}

TEST(DisplayText, CurrencyAmounts) {
    xls_test::SettingsGuard guard;
    // Positive amounts end with the space their "_" reserves; negative ones do not, and their sign
    // comes from the section alone. A currency Variant of -50000 is -5 in ten-thousandths.
    check({{number(1234.5), 7, "", "1\u00A0234,50 р. "},
           {number(-1234.5), 7, "", "-1\u00A0234,50 р."},  // one sign: the section writes it
           {number(-5), 5, "", "-5 р."},
           {number(-5), 37, "", "-5"},
           {Variant::FromCurrency(-50000), 8, "", "-5,00 р."}});
    // With both styles at 0, a negative amount is put in parentheses with the symbol first, while
    // code 37 keeps its own parentheses without a symbol.
    guard.settings().negative_currency_format = 0;
    guard.settings().currency_format = 0;
    check({{number(-5), 5, "", "(р.5)"}, {number(-5), 37, "", "(5)"}, {number(5), 37, "", "5 "}});
}

TEST(DisplayText, BuiltInStringsOfAReadWorkbookRenderTheirOwnWay) {
    xls_test::SettingsGuard guard;
    // The model passes the file's own string once the file is loaded.
    check({{number(1234.5), 5, "($#,##0_);($#,##0)", "$1\u00A0235 "},
           {number(-1234.5), 5, "($#,##0_);($#,##0)", "($1\u00A0235)"},
           {number(-1234.5), 6, "($#,##0_);[Red]($#,##0)", "($1\u00A0235)"},
           {number(1234.5), 43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", " 1\u00A0234,50 "},
           {number(-1234.5), 43, "_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)", " (1\u00A0234,50)"},
           {number(45000), 14, "mm/dd/yy", "03.15.23"}});
}

// What a spreadsheet shows for the formats that once came out wrong, with "," and the no-break space.
TEST(DisplayText, AgreesWithASpreadsheet) {
    xls_test::SettingsGuard guard;
    // 0.123456 of a day is 10666.5984 s, or 2 h 57 min 46.5984 s, and the seconds round to 47.
    // 59.6 s under "h:mm" rounds to one minute. 44927.999999 is 0.0864 s before midnight and
    // rounds into 02.01.2023. Without an integer placeholder, "?/?" shows 2.25 as 9/4 and 0 as
    // 0/1. Under "0;-0;;@", -0.4 rounds to 0 yet shows the section's "-".
    check({// currency and locale tags show their symbol wherever they stand, a bare locale tag nothing
           {number(1234.5), 0, "#,##0.00 [$₽-419]", "1\u00A0234,50 ₽"},
           {number(1234.5), 0, "#,##0.00\\ [$р.-419]", "1\u00A0234,50 р."},
           {number(-1234.5), 0, "[$₽-419]#,##0.00", "-₽1\u00A0234,50"},
           {number(5), 0, "[$-419]0.00", "5,00"},
           {number(5), 0, "0[$-419]", "5"},
           // formats without "#" or "0" are classified by their real tokens
           {number(0.5), 0, "?/?", "1/2"},
           {number(2.25), 0, "?/?", "9/4"},
           {number(0), 0, "?/?", "0/1"},
           {number(1234.5), 0, "General;General", "1234,5"},
           {number(-1234.5), 0, "General;General", "1234,5"},
           {number(1.75), 0, "[hh]:mm", "42:00"},
           {number(1.75), 0, "[HHH]:mm", "042:00"},
           {number(1.5), 0, "[m]", "2160"},
           // a negative fraction keeps its sign
           {number(-0.5), 0, "# ?/?", "- 1/2"},
           {number(-2.25), 0, "# ?/?", "-2 1/4"},
           {number(-0.5), 0, "?/?", "-1/2"},
           {number(0.01), 0, "# ?/?", "0    "},  // no fraction: the whole number and blank room
           {number(12.875), 0, "# ?\?/??", "12  7/8 "},
           {number(0.3333), 0, "# ?/8", " 3/8"},
           // sections: zero, the second section's own sign, text
           {number(0), 0, "0.00;-0.00;\"zero\"", "zero"},
           {number(-1), 0, "0;0", "1"},
           {number(-1), 0, "0;(0)", "(1)"},
           {number(-0.4), 0, "0;-0;;@", "-0"},
           {number(5), 0, ";;;", ""},
           {Variant::FromOleStr(u"abc"), 0, "0.00;-0.00;0;\"t:\"@", "t:abc"},
           {Variant::FromOleStr(u"abc"), 0, "\"[\"@\"]\"", "[abc]"},
           {Variant::FromOleStr(u"abc"), 0, "0.00", "abc"},
           {Variant::FromOleStr(u"abc"), 0, "#,##0;-#,##0;0;[Red]@", "abc"},
           // conditions
           {number(150), 0, "[>100]\"big\";[<0]\"neg\";0", "big"},
           {number(-5), 0, "[>100]\"big\";[<0]\"neg\";0", "neg"},
           {number(5), 0, "[>100]\"big\";[<0]\"neg\";0", "5"},
           {number(-5), 0, "[<0]\"минус \"0;0", "минус 5"},
           {number(-5), 0, "[<>0]0.0;\"нет\"", "-5,0"},
           {number(5), 0, "[Red][<=0]\"none\";0.0", "5,0"},
           // scaling, percents, placeholders
           {number(1234567), 0, "#,##0,", "1\u00A0235"},
           {number(1234567.891), 0, "#,##0.0,,", "1,2"},
           {number(-1), 0, "#,##0,", "0"},
           {number(1234.5), 0, "[>=1000]#,##0,\"K\";0", "1K"},
           {number(0.25), 0, "0%\" годовых\"", "25% годовых"},
           {number(1), 0, "0.0?", "1,0 "},
           {number(-1), 0, "??0.0??", "-  1,0  "},
           {number(1234567.891), 0, "# ##0", "1234 568"},
           {number(-1), 0, "\"Итого: \"0.00", "-Итого: 1,00"},
           // seconds are rounded to what is shown
           {number(0.123456), 0, "hh:mm:ss", "02:57:47"},
           {number(1.0 / 86400 * 59.6), 0, "h:mm", "0:01"},
           {number(1.0 / 86400 * 59.6), 0, "mm:ss.0", "00:59,6"},
           {number(44927.999999), 0, "dd.mm.yyyy", "02.01.2023"},
           {number(-1.9999999999), 0, "dd.mm.yyyy hh:mm", "28.12.1899 00:00"},
           // month names as the locale has them, the genitive after a day
           {number(45000), 0, "d mmmm yyyy", "15 марта 2023"},
           {number(45000), 0, "mmmm yyyy", "Март 2023"},
           {number(45000), 0, "dddd, d mmmm", "среда, 15 марта"},
           {number(1), 0, "mmm", "дек"},
           {number(45000.75), 0, "h:mm AM/PM", "6:00 PM"}});
}

// Formats assembled from every kind of token, with values of every size: each gives a text or is
// refused with the integer-conversion error, and nothing else escapes.
TEST(DisplayText, EveryFormatGivesATextOrTheConversionError) {
    // The pieces include unbalanced brackets, an oversized locale tag, a huge condition and every
    // date and number token. The values reach the extremes of the date range, infinity and NaN.
    xls_test::SettingsGuard guard;
    const std::vector<std::u16string> pieces = {u"0",         u"#",          u"?",       u".",
                                                u",",         u"%",          u"E+",      u"e-",
                                                u"/",         u"@",          u";",       u"\"x\"",
                                                u"\\",        u"_",          u"*",       u"[",
                                                u"]",         u"[$₽-419]", u"[Red]",   u"[<0]",
                                                u"[>=1e300]", u"[h]",        u"[mmm]",   u"[s]",
                                                u"y",         u"mmmm",       u"d",       u"hh",
                                                u"ss",        u"AM/PM",      u"A/P",     u"General",
                                                u" ",         u"(",          u")",       u"-",
                                                u"8",         u"h",          u"'",       u"[$-419]",
                                                u"[$-F800]",  u"[$-F400]",   u"[$-409]", u"[$-FFFFFFFFF]"};
    const std::vector<double> values = {0,
                                        -0.5,
                                        1e-300,
                                        -1e300,
                                        1e308,
                                        2958465.9999999,
                                        -693593.5,
                                        1234.5678,
                                        std::numeric_limits<double>::infinity(),
                                        std::nan(""),
                                        -1.9999999};
    // A fixed seed makes the 4000 formats the same on every run, so a failure reproduces.
    std::uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        // Only the top 24 bits are returned, because the low bits of a power-of-two-modulus linear
        // congruential step cycle quickly.
        return seed >> 8;
    };
    int refused = 0;
    for (int round = 0; round < 4000; ++round) {
        std::u16string format;
        // Each format has 0 to 8 pieces, so the empty format is tried too.
        const std::uint32_t length = next() % 9;
        for (std::uint32_t k = 0; k < length; ++k) format += pieces[next() % pieces.size()];
        for (double x : values) {
            // Each value goes through three renderings and classification. Any exception but
            // EConvertError escapes the catch and fails the test.
            try {
                (void)FormatValue(number(x), 0, format);
                (void)FormatValue(date(x), 0, format);
                (void)FormatValue(Variant::FromOleStr(u"text"), 0, format);
                (void)xls::ClassifyFormat(std::u16string_view(format));
            } catch (const xls::EConvertError&) {
                ++refused;
            }
        }
    }
    // At least one refusal shows that the generated formats do reach the conversion error, so the
    // catch is exercised.
    EXPECT_GT(refused, 0);
}

}  // namespace
