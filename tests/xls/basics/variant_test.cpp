// Variant: the conversions to text, number and Boolean with the process settings, and their errors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/locale_settings.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/variant.hpp"

namespace {

using xls::Variant;

// Resets the process settings when the scope ends, so the separators, patterns and names a test
// changes do not carry into later tests.
class ProcessSettingsGuard {
public:
    ~ProcessSettingsGuard() { platform::reset_process_settings(); }
};

// The call arrives as a lambda, so the throwing expression is evaluated inside EXPECT_ERROR, which
// checks for EVariantError with exactly this message.
template <typename F>
void expect_variant_error(F&& call, const std::string& message) {
    EXPECT_ERROR(call(), xls::EVariantError, message);
}

// With the default settings the decimal separator is a comma. Doubles print with at most 15
// significant digits and no trailing zeros. Rounding comes before the choice of form:
// 9999999999999999 rounds to 1,00000000000000E16 and prints as 1E16. The exponent form starts at
// 1E15 and below 0,00001, which is why 0,0000099 prints as 9,9E-6.
TEST(Variant, DoubleToTextInTheGeneralForm) {
    struct Case {
        double value;
        std::string text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, "0"},
             {-0.0, "0"},
             {100, "100"},
             {1234.5, "1234,5"},
             {-2.5, "-2,5"},
             {0.1, "0,1"},
             {0.1 + 0.2, "0,3"},  // 15 significant digits hide the binary tail
             {1.0 / 3, "0,333333333333333"},
             {2.0 / 3, "0,666666666666667"},
             {1e14, "100000000000000"},
             {999999999999999.0, "999999999999999"},
             {1e15, "1E15"},
             {9999999999999999.0, "1E16"},  // rounds to 15 digits first
             {123456789012345678.0, "1,23456789012346E17"},
             {0.00001, "0,00001"},
             {0.000015, "0,000015"},
             {0.0000099, "9,9E-6"},
             {1.5e-7, "1,5E-7"},
             {-1.5e-7, "-1,5E-7"},
             {1e308, "1E308"},
             {5e-324, "4,94065645841247E-324"},
             {std::numeric_limits<double>::quiet_NaN(), "NAN"},
             {std::numeric_limits<double>::infinity(), "INF"},
             {-std::numeric_limits<double>::infinity(), "-INF"},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Variant::FromDouble(c.value).ToText(), c.text);
    }
}

// Integers print all their digits. A single prints its own shortest digits. Currency is the stored
// value divided by 10000 with trailing zeros dropped: 12345 prints as 1,2345 and -15000 as -1,5. A
// date with a zero fraction prints the date alone; otherwise the time follows, with an unpadded
// hour. An OleStr character missing from the code page becomes '?'.
TEST(Variant, TextOfOtherTypes) {
    struct Case {
        Variant value;
        std::string text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Variant(), ""},
             {Variant::Null(), ""},
             {Variant::FromSmallInt(-5), "-5"},
             {Variant::FromInteger(2147483647), "2147483647"},
             {Variant::FromShortInt(-128), "-128"},
             {Variant::FromByte(255), "255"},
             {Variant::FromWord(65535), "65535"},
             {Variant::FromLongWord(4294967295u), "4294967295"},
             {Variant::FromInt64(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
             {Variant::FromUInt64(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
             {Variant::FromSingle(0.1f), "0,1"},  // the single's own digits, not 0,100000001490116
             {Variant::FromSingle(16777216.0f), "16777216"},
             {Variant::FromSingle(1e20f), "1E20"},
             {Variant::FromCurrency(12345), "1,2345"},
             {Variant::FromCurrency(10000), "1"},
             {Variant::FromCurrency(-15000), "-1,5"},
             {Variant::FromCurrency(5), "0,0005"},
             {Variant::FromCurrency(std::numeric_limits<std::int64_t>::min()), "-922337203685477,5808"},
             {Variant::FromDate(45000), "15.03.2023"},
             {Variant::FromDate(45000.5), "15.03.2023 12:00:00"},
             {Variant::FromDate(45000 + (9 * 3600 + 5 * 60 + 7) / 86400.0), "15.03.2023 9:05:07"},
             {Variant::FromDate(0), "30.12.1899"},
             {Variant::FromDate(-1.25), "29.12.1899 6:00:00"},  // the fraction is the time also before 1900
             {Variant::FromDate(1 - 1e-10), "31.12.1899"},      // rounds to the next midnight
             {Variant::FromDate(2958465), "31.12.9999"},
             {Variant::FromDate(-693593), "01.01.0001"},
             {Variant::FromBoolean(true), "True"},
             {Variant::FromBoolean(false), "False"},
             {Variant::FromOleStr(u"\u0421\u043C\u0435\u0442\u0430 \u00E9"), "\xD1\xEC\xE5\xF2\xE0 ?"},
             {Variant::FromString("\xC0\xC1"), "\xC0\xC1"},
         }) {
        // The type number goes into the trace so a failing case can be identified even if Variant
        // itself cannot be printed.
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.value.Type()) << " " << c.text);
        EXPECT_EQ(c.value.ToText(), c.text);
    }
}

// ToText reads each changed field directly. In "hh:mm:ss tt", 45000.75 is 18:00 and prints
// 06:00:00 PM, while 00:30 prints its hour as 12 with AM. The date separator '-' takes the place
// of '/' in the pattern.
TEST(Variant, TextFollowsTheProcessSettings) {
    ProcessSettingsGuard guard;
    platform::LocaleSettings& s = platform::process_settings();
    s.decimal_separator = '.';
    s.short_date_pattern = "MM/dd/yy";
    s.date_separator = '-';
    s.long_time_pattern = "hh:mm:ss tt";
    s.time_am = "AM";
    s.time_pm = "PM";
    EXPECT_EQ(Variant::FromDouble(1234.5).ToText(), "1234.5");
    EXPECT_EQ(Variant::FromDouble(1.5e-7).ToText(), "1.5E-7");
    EXPECT_EQ(Variant::FromCurrency(15000).ToText(), "1.5");
    EXPECT_EQ(Variant::FromDate(45000.75).ToText(), "03-15-23 06:00:00 PM");
    EXPECT_EQ(Variant::FromDate(45000 + 0.5 / 24).ToText(), "03-15-23 12:30:00 AM");
    // The quoted 'r.' is printed as it stands. Month names are indexed from 0, so March is [2].
    // 45000 falls on a Wednesday, which short_day_names holds at [3], so day names are indexed
    // from Sunday as 0.
    s.short_date_pattern = "d MMMM yyyy 'r.' ddd";
    s.long_month_names[2] = "March";
    s.short_day_names[3] = "Wed";
    EXPECT_EQ(Variant::FromDate(45000).ToText(), "15 March 2023 r. Wed");
}

// Error values have no text form. Dates outside the calendar, such as 1e300 or NaN, fail with the
// message naming Date.
TEST(Variant, TextErrors) {
    expect_variant_error([] { Variant::FromError(5).ToText(); },
                         "Could not convert variant of type (Error) into type (String)");
    expect_variant_error([] { Variant::FromDate(1e300).ToText(); },
                         "Could not convert variant of type (Date) into type (String)");
    expect_variant_error([] { Variant::FromDate(std::nan("")).ToText(); },
                         "Could not convert variant of type (Date) into type (String)");
}

// Empty converts to 0 and true to -1. Strings are parsed with the current decimal separator, and
// may have surrounding spaces, a sign, no digits on one side of the comma, and an exponent in
// either letter case.
TEST(Variant, ToNumber) {
    struct Case {
        Variant value;
        double number;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Variant(), 0},
             {Variant::FromInteger(-7), -7},
             {Variant::FromUInt64(1ull << 63), 9223372036854775808.0},
             {Variant::FromSingle(0.5f), 0.5},
             {Variant::FromCurrency(15000), 1.5},
             {Variant::FromDate(45000.25), 45000.25},
             {Variant::FromBoolean(true), -1},
             {Variant::FromBoolean(false), 0},
             {Variant::FromString("1,5"), 1.5},
             {Variant::FromString(" -2,5E3 "), -2500},
             {Variant::FromString("+3"), 3},
             {Variant::FromString(",5"), 0.5},
             {Variant::FromString("5,"), 5},
             {Variant::FromString("1e-2"), 0.01},
             {Variant::FromOleStr(u"42"), 42},
         }) {
        SCOPED_TRACE(c.value.ToText());
        EXPECT_EQ(c.value.ToNumber(), c.number);
    }
}

// Any string that is not entirely a number fails: a point as separator, a space used to group
// digits, "inf", an exponent with no digits, or a bare sign. The message names the source type and
// Double.
TEST(Variant, ToNumberErrorsNameTheSourceType) {
    struct Case {
        Variant value;
        std::string message;
    };
    const std::string to_double = " into type (Double)";
    for (const Case& c : std::initializer_list<Case>{
             {Variant::FromString(""), "Could not convert variant of type (String)" + to_double},
             {Variant::FromString("abc"), "Could not convert variant of type (String)" + to_double},
             {Variant::FromString("1.5"),
              "Could not convert variant of type (String)" + to_double},  // "," expected
             {Variant::FromString("1 000"), "Could not convert variant of type (String)" + to_double},
             {Variant::FromString("inf"), "Could not convert variant of type (String)" + to_double},
             {Variant::FromString("1E"), "Could not convert variant of type (String)" + to_double},
             {Variant::FromString("-"), "Could not convert variant of type (String)" + to_double},
             {Variant::FromOleStr(u"x"), "Could not convert variant of type (OleStr)" + to_double},
             {Variant::Null(), "Could not convert variant of type (Null)" + to_double},
             {Variant::FromError(1), "Could not convert variant of type (Error)" + to_double},
         }) {
        expect_variant_error([&] { c.value.ToNumber(); }, c.message);
    }
}

// Once the separator is '.', the point form parses and the comma form is refused with the same
// message.
TEST(Variant, ToNumberWithAPointDecimalSeparator) {
    ProcessSettingsGuard guard;
    platform::process_settings().decimal_separator = '.';
    EXPECT_EQ(Variant::FromString("1.5").ToNumber(), 1.5);
    expect_variant_error([] { Variant::FromString("1,5").ToNumber(); },
                         "Could not convert variant of type (String) into type (Double)");
}

// Numbers, currency and dates are true when nonzero. Strings are trimmed, then compared to True or
// False in any letter case; otherwise they are parsed as numbers, so "0,0" is false and "-1" is
// true.
TEST(Variant, ToBoolean) {
    struct Case {
        Variant value;
        bool result;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Variant(), false},
             {Variant::FromBoolean(true), true},
             {Variant::FromInteger(0), false},
             {Variant::FromInteger(2), true},
             {Variant::FromDouble(0.5), true},
             {Variant::FromCurrency(0), false},
             {Variant::FromDate(1), true},
             {Variant::FromString("TRUE"), true},
             {Variant::FromString("false"), false},
             {Variant::FromString(" True "), true},
             {Variant::FromString("1"), true},
             {Variant::FromString("0"), false},
             {Variant::FromString("0,0"), false},
             {Variant::FromString("-1"), true},
             {Variant::FromOleStr(u"tRuE"), true},
         }) {
        SCOPED_TRACE(c.value.ToText());
        EXPECT_EQ(c.value.ToBoolean(), c.result);
    }
}

// Null, Error, and strings that are neither Boolean words nor numbers all fail, with the message
// naming the source type and Boolean.
TEST(Variant, ToBooleanErrors) {
    struct Case {
        Variant value;
        std::string message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Variant::FromString("yes"), "Could not convert variant of type (String) into type (Boolean)"},
             {Variant::FromString(""), "Could not convert variant of type (String) into type (Boolean)"},
             {Variant::FromOleStr(u"\u0434\u0430"),
              "Could not convert variant of type (OleStr) into type (Boolean)"},
             {Variant::Null(), "Could not convert variant of type (Null) into type (Boolean)"},
             {Variant::FromError(0), "Could not convert variant of type (Error) into type (Boolean)"},
         }) {
        expect_variant_error([&] { c.value.ToBoolean(); }, c.message);
    }
}

// The typed accessors return the stored value without converting it. IntegerValue returns the raw
// scaled currency (12345), -1 for true, and the Error code. RealValue serves Single and Date as
// well as Double. Asking for the wrong kind throws, naming the source type and the accessor's
// target, as in Double into Int64.
TEST(Variant, StoredValuesAndTheirKinds) {
    EXPECT_EQ(Variant::FromSmallInt(-3).IntegerValue(), -3);
    EXPECT_EQ(Variant::FromCurrency(12345).IntegerValue(), 12345);
    EXPECT_EQ(Variant::FromBoolean(true).IntegerValue(), -1);
    EXPECT_EQ(Variant::FromError(static_cast<std::int32_t>(0x800A07FA)).IntegerValue(),
              static_cast<std::int32_t>(0x800A07FA));
    EXPECT_EQ(Variant::FromUInt64(7).UnsignedValue(), 7u);
    EXPECT_EQ(Variant::FromSingle(0.25f).RealValue(), 0.25);
    EXPECT_EQ(Variant::FromDate(3.5).RealValue(), 3.5);
    EXPECT_TRUE(Variant::FromBoolean(true).BooleanValue());
    EXPECT_EQ(Variant::FromOleStr(u"x").OleStrValue(), u"x");
    EXPECT_EQ(Variant::FromString("y").StringValue(), "y");

    expect_variant_error([] { Variant::FromString("1").RealValue(); },
                         "Could not convert variant of type (String) into type (Double)");
    expect_variant_error([] { Variant::FromDouble(1).IntegerValue(); },
                         "Could not convert variant of type (Double) into type (Int64)");
    expect_variant_error([] { Variant::FromInt64(1).UnsignedValue(); },
                         "Could not convert variant of type (Int64) into type (UInt64)");
    expect_variant_error([] { Variant().BooleanValue(); },
                         "Could not convert variant of type (Empty) into type (Boolean)");
    expect_variant_error([] { Variant::FromString("s").OleStrValue(); },
                         "Could not convert variant of type (String) into type (OleStr)");
    expect_variant_error([] { Variant::FromOleStr(u"s").StringValue(); },
                         "Could not convert variant of type (OleStr) into type (String)");
}

// Equality compares both type and value, so Integer 1 and SmallInt 1 differ, and Empty differs
// from Null. Currency and UInt64 count as numeric, while Date and Boolean do not. type_name spells
// SmallInt as "Smallint".
TEST(Variant, KindsAndEquality) {
    EXPECT_TRUE(Variant().IsEmpty());
    EXPECT_TRUE(Variant::Null().IsNull());
    EXPECT_TRUE(Variant::FromCurrency(1).IsNumeric());
    EXPECT_TRUE(Variant::FromUInt64(1).IsNumeric());
    EXPECT_FALSE(Variant::FromDate(1).IsNumeric());
    EXPECT_FALSE(Variant::FromBoolean(true).IsNumeric());
    EXPECT_TRUE(Variant::FromOleStr(u"").IsText());
    EXPECT_TRUE(Variant::FromString("").IsText());
    EXPECT_EQ(Variant::FromDouble(1.5), Variant::FromDouble(1.5));
    EXPECT_NE(Variant::FromInteger(1), Variant::FromSmallInt(1));  // same value, another type
    EXPECT_NE(Variant::FromDouble(1), Variant::FromDate(1));
    EXPECT_NE(Variant::FromString("a"), Variant::FromString("b"));
    EXPECT_EQ(Variant::Null(), Variant::Null());
    EXPECT_NE(Variant(), Variant::Null());
    EXPECT_EQ(xls::type_name(xls::VarType::SmallInt), "Smallint");
    EXPECT_EQ(xls::type_name(xls::VarType::String), "String");
}

}  // namespace
