// The user's locale on Windows: GetLocaleInfo of the user's default locale, its texts converted to the
// library's ANSI code page. Tests may set other settings in its place.
#include <windows.h>

#include <optional>
#include <string>

#include "platform/locale_settings.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

std::optional<LocaleSettings> g_user_settings;

std::string locale_text(LCTYPE item) {
    wchar_t buffer[128] = {};
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 128);
    return length > 1 ? win32::narrow(std::wstring_view(buffer, static_cast<std::size_t>(length - 1)))
                      : std::string();
}

// A separator is one character; the default stays where the locale names none.
void read_char(LCTYPE item, char& field) {
    const std::string text = locale_text(item);
    if (!text.empty()) field = text[0];
}

void read_text(LCTYPE item, std::string& field) {
    const std::string text = locale_text(item);
    if (!text.empty()) field = text;
}

void read_number(LCTYPE item, int& field) {
    const std::string text = locale_text(item);
    if (text.empty()) return;
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return;
        value = value * 10 + (c - '0');
    }
    field = value;
}

std::wstring locale_wide(LCTYPE item) {
    wchar_t buffer[128] = {};
    const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, item, buffer, 128);
    return length > 1 ? std::wstring(buffer, static_cast<std::size_t>(length - 1)) : std::wstring();
}

// Windows since 10 names the rouble "₽", which code page 1251 lacks: it would become "?" in every
// amount. The sign is written "р." as Windows wrote it before; any other symbol the code page lacks
// gives way to the international one ("EUR").
std::string currency_symbol() {
    std::wstring symbol = locale_wide(LOCALE_SCURRENCY);
    if (symbol == L"\u20BD") symbol = L"\u0440.";
    const std::string bytes = win32::narrow(symbol);
    if (win32::wide(bytes) == symbol) return bytes;
    return win32::narrow(locale_wide(LOCALE_SINTLSYMBOL));
}

LocaleSettings system_settings() {
    LocaleSettings s;
    read_char(LOCALE_SDECIMAL, s.decimal_separator);
    read_char(LOCALE_STHOUSAND, s.thousands_separator);
    read_char(LOCALE_SLIST, s.list_separator);
    read_char(LOCALE_SDATE, s.date_separator);
    read_char(LOCALE_STIME, s.time_separator);
    read_text(LOCALE_SSHORTDATE, s.short_date_pattern);
    read_text(LOCALE_SLONGDATE, s.long_date_pattern);
    read_text(LOCALE_SSHORTTIME, s.short_time_pattern);
    read_text(LOCALE_STIMEFORMAT, s.long_time_pattern);
    s.time_am = locale_text(LOCALE_S1159);
    s.time_pm = locale_text(LOCALE_S2359);
    for (LCTYPE i = 0; i < 12; ++i) {
        s.long_month_names[i] = locale_text(LOCALE_SMONTHNAME1 + i);
        s.genitive_month_names[i] = locale_text((LOCALE_SMONTHNAME1 + i) | LOCALE_RETURN_GENITIVE_NAMES);
        s.short_month_names[i] = locale_text(LOCALE_SABBREVMONTHNAME1 + i);
    }
    // LOCALE_SDAYNAME1 is Monday; the settings start on Sunday (LOCALE_SDAYNAME7).
    for (LCTYPE i = 0; i < 7; ++i) {
        s.long_day_names[i] = locale_text(LOCALE_SDAYNAME1 + (i + 6) % 7);
        s.short_day_names[i] = locale_text(LOCALE_SABBREVDAYNAME1 + (i + 6) % 7);
    }
    s.currency_symbol = currency_symbol();
    read_number(LOCALE_ICURRENCY, s.currency_format);
    read_number(LOCALE_INEGCURR, s.negative_currency_format);
    read_number(LOCALE_ICURRDIGITS, s.currency_decimals);
    return s;
}

}  // namespace

LocaleSettings user_locale_settings() {
    if (!g_user_settings) g_user_settings = system_settings();
    return *g_user_settings;
}

void set_user_locale_settings(const LocaleSettings& settings) {
    g_user_settings = settings;
}

void reset_user_locale_settings() {
    g_user_settings.reset();
}

}  // namespace platform
