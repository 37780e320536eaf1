// The one calendar of the library: date serials split into date and time, rounded to a resolution,
// and civil dates back to day numbers; and the one trim.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/locale_settings.hpp"
#include "xls/basics/date_split.hpp"
#include "xls/basics/trim.hpp"
#include "xls/basics/variant.hpp"

namespace {

TEST(DateSplit, SerialsToDateAndTime) {
    struct Case {
        double serial;
        std::int64_t resolution_ms;
        std::int64_t days;
        int year, month, day, weekday, hour, minute, second, millisecond;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, 1, 0, 1899, 12, 30, 6, 0, 0, 0, 0},             // the epoch, a Saturday
             {45000.75, 1, 45000, 2023, 3, 15, 3, 18, 0, 0, 0},  // a Wednesday evening
             {61, 1, 61, 1900, 3, 1, 4, 0, 0, 0, 0},
             {-1.25, 1, -1, 1899, 12, 29, 5, 6, 0, 0, 0},  // before the epoch the fraction is still the time
             // A time that rounds up to 24:00 is midnight of the next day, before the epoch as after it.
             {-1.9999999999, 1, 0, 1899, 12, 30, 6, 0, 0, 0, 0},
             {-1.999995, 1000, 0, 1899, 12, 30, 6, 0, 0, 0, 0},
             {44927.999999, 1000, 44928, 2023, 1, 2, 1, 0, 0, 0, 0},
             {44927.999999, 1, 44927, 2023, 1, 1, 0, 23, 59, 59, 914},
             {1.5 / 86400, 1000, 0, 1899, 12, 30, 6, 0, 0, 2, 0},  // halves of a second round up
             {1.5 / 86400, 100, 0, 1899, 12, 30, 6, 0, 0, 1, 500},
             {-693593, 1, -693593, 1, 1, 1, 1, 0, 0, 0, 0},
             {2958465.5, 1, 2958465, 9999, 12, 31, 5, 12, 0, 0, 0}}) {
        SCOPED_TRACE(::testing::Message() << c.serial << " / " << c.resolution_ms);
        const auto s = xls::split_serial(c.serial, c.resolution_ms);
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->days, c.days);
        EXPECT_EQ(s->date.year, c.year);
        EXPECT_EQ(s->date.month, c.month);
        EXPECT_EQ(s->date.day, c.day);
        EXPECT_EQ(s->day_of_week, c.weekday);
        EXPECT_EQ(s->hour, c.hour);
        EXPECT_EQ(s->minute, c.minute);
        EXPECT_EQ(s->second, c.second);
        EXPECT_EQ(s->millisecond, c.millisecond);
        EXPECT_EQ(xls::days_from_civil(c.year, c.month, c.day), c.days);
    }
}

TEST(DateSplit, SerialsOutsideTheCalendar) {
    for (double serial :
         {-693594.0, 2958466.0, 1e300, std::nan(""), std::numeric_limits<double>::infinity()}) {
        SCOPED_TRACE(serial);
        EXPECT_FALSE(xls::split_serial(serial).has_value());
    }
}

// The variant's text and the display text agree on the midnight that a negative serial rounds up to.
TEST(DateSplit, VariantTextOfANegativeSerialAtMidnight) {
    platform::reset_process_settings();
    EXPECT_EQ(xls::Variant::FromDate(-1.9999999999).ToText(), "30.12.1899");
    EXPECT_EQ(xls::Variant::FromDate(-1.25).ToText(), "29.12.1899 6:00:00");
    platform::reset_process_settings();
}

TEST(Trim, CharactersUpToTheSpaceGoAtEitherEnd) {
    EXPECT_EQ(xls::trim(" \t\r\n a b \x01"), "a b");
    EXPECT_EQ(xls::trim_left("  a "), "a ");
    EXPECT_EQ(xls::trim_right("  a \n"), "  a");
    EXPECT_EQ(xls::trim("   "), "");
    EXPECT_EQ(xls::trim("\xA0x\xA0"), "\xA0x\xA0");  // a no-break space of code page 1251 stays
}

}  // namespace
