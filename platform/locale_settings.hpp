// The user's locale settings (GetLocaleInfoA) and the process-wide settings object that the library
// formats and parses numbers and dates with. Texts are byte strings in the ANSI code page.
#pragma once

#include <array>
#include <string>

namespace platform {

struct LocaleSettings {
    char decimal_separator = ',';
    char thousands_separator = '\xA0';  // a no-break space in code page 1251
    char list_separator = ';';
    char date_separator = '.';
    char time_separator = ':';
    std::string short_date_pattern = "dd.MM.yyyy";
    std::string long_date_pattern = "d MMMM yyyy";
    std::string short_time_pattern = "H:mm";
    std::string long_time_pattern = "H:mm:ss";
    std::string time_am;  // AM and PM designators; empty in the Russian locale
    std::string time_pm;
    std::array<std::string, 12> long_month_names;
    // The month names as they follow a day number ("15 марта"); empty where the language has no such form.
    std::array<std::string, 12> genitive_month_names;
    std::array<std::string, 12> short_month_names;
    std::array<std::string, 7> long_day_names;  // Sunday first, as LOCALE_SDAYNAME7 then 1..6
    std::array<std::string, 7> short_day_names;
    std::string currency_symbol;
    int currency_format = 3;  // 0 symbol before, 1 after, 2 before with a space, 3 after with a space
    int negative_currency_format = 8;  // 0-15, the arrangements of LOCALE_INEGCURR
    int currency_decimals = 2;
};

// The user's locale as the operating system reports it. The posix backend answers the settings of a
// Russian Windows (with its texts in code page 1251) unless a test has set others.
LocaleSettings user_locale_settings();
void set_user_locale_settings(const LocaleSettings& settings);
void reset_user_locale_settings();

// The process-wide settings object: initialised from the user's locale on first use and changed by the
// program (the export sets the decimal separator). reset_process_settings re-reads the user's locale.
LocaleSettings& process_settings();
void reset_process_settings();

}  // namespace platform
