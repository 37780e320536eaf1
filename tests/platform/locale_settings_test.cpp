// The user's locale of the posix backend (a Russian Windows) and the process-wide settings object.
#include <gtest/gtest.h>

#include <string>

#include "platform/locale_settings.hpp"

namespace {

// Restores the user's locale and the process settings after a test that changes them.
class LocaleGuard {
public:
    // The guard runs at the end of a test even after a failed assertion. It resets the user's
    // locale before the process settings, because the process settings are rebuilt from the user's
    // locale.
    ~LocaleGuard() {
        platform::reset_user_locale_settings();
        platform::reset_process_settings();
    }
};

// Text fields are byte strings in code page 1251, not UTF-8, and each separator is a single char.
TEST(LocaleSettings, RussianWindowsDefaultsInCodePage1251) {
    const platform::LocaleSettings s = platform::user_locale_settings();
    EXPECT_EQ(s.decimal_separator, ',');
    EXPECT_EQ(s.thousands_separator, '\xA0');
    EXPECT_EQ(s.list_separator, ';');
    EXPECT_EQ(s.date_separator, '.');
    EXPECT_EQ(s.time_separator, ':');
    EXPECT_EQ(s.short_date_pattern, "dd.MM.yyyy");
    EXPECT_EQ(s.long_time_pattern, "H:mm:ss");
    EXPECT_EQ(s.time_am, "");
    EXPECT_EQ(s.long_month_names[0], "\xDF\xED\xE2\xE0\xF0\xFC");                    // Январь
    EXPECT_EQ(s.long_month_names[4], "\xCC\xE0\xE9");                                // Май
    EXPECT_EQ(s.long_month_names[11], "\xC4\xE5\xEA\xE0\xE1\xF0\xFC");               // Декабрь
    EXPECT_EQ(s.short_month_names[0], "\xFF\xED\xE2");                               // янв
    EXPECT_EQ(s.short_month_names[8], "\xF1\xE5\xED");                               // сен
    EXPECT_EQ(s.long_day_names[0], "\xE2\xEE\xF1\xEA\xF0\xE5\xF1\xE5\xED\xFC\xE5");  // воскресенье
    EXPECT_EQ(s.long_day_names[6], "\xF1\xF3\xE1\xE1\xEE\xF2\xE0");                  // суббота
    EXPECT_EQ(s.short_day_names[1], "\xCF\xED");                                     // Пн
    EXPECT_EQ(s.currency_symbol, "\xF0.");                                           // р.
    // The currency format fields are compared as the plain numbers the settings hold.
    EXPECT_EQ(s.currency_format, 3);
    EXPECT_EQ(s.negative_currency_format, 8);
    EXPECT_EQ(s.currency_decimals, 2);
    // Every month name must be filled in, and every short day name must be exactly two bytes.
    for (const auto& name : s.long_month_names) EXPECT_FALSE(name.empty());
    for (const auto& name : s.short_day_names) EXPECT_EQ(name.size(), 2u);
}

// process_settings() hands out a reference, so the assignment persists until
// reset_process_settings() copies the user's locale back.
TEST(LocaleSettings, ProcessSettingsStartFromTheUserLocaleAndKeepChangesUntilReset) {
    LocaleGuard guard;
    platform::process_settings().decimal_separator = '.';
    EXPECT_EQ(platform::process_settings().decimal_separator, '.');
    EXPECT_EQ(platform::user_locale_settings().decimal_separator, ',');  // the user's locale is untouched
    platform::reset_process_settings();
    EXPECT_EQ(platform::process_settings().decimal_separator, ',');
}

// Fields of english that are not set keep their defaults. The process settings pick up the new
// locale when reset_process_settings() is called, as the check after it shows.
TEST(LocaleSettings, ATestCanSetTheUserLocale) {
    LocaleGuard guard;
    platform::LocaleSettings english;
    english.decimal_separator = '.';
    english.list_separator = ',';
    english.currency_symbol = "$";
    platform::set_user_locale_settings(english);
    EXPECT_EQ(platform::user_locale_settings().currency_symbol, "$");
    platform::reset_process_settings();
    EXPECT_EQ(platform::process_settings().list_separator, ',');
    platform::reset_user_locale_settings();
    // Resetting the user's locale brings back the default settings; the guard then does the same
    // again harmlessly.
    EXPECT_EQ(platform::user_locale_settings().currency_symbol, "\xF0.");
}

}  // namespace
