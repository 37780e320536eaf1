// The user's locale on posix: the settings of a Russian Windows, with its texts in code page 1251.
#include <optional>
#include <string_view>

#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"

namespace platform {

namespace {

// Re-encodes one UTF-8 literal of this source into code page 1251 bytes by way of UTF-16; every
// text placed in the settings below goes through it.
std::string cp1251(std::string_view utf8) {
    return from_utf16(1251, utf8_to_utf16(utf8));
}

// Encodes each of the N texts in order, so index i of the result holds the encoding of index i of
// the input; N is given at each call, which lets a braced list of literals become the array
// argument.
template <std::size_t N>
std::array<std::string, N> cp1251_all(const std::array<std::string_view, N>& utf8) {
    std::array<std::string, N> out;
    for (std::size_t i = 0; i < N; ++i) out[i] = cp1251(utf8[i]);
    return out;
}

LocaleSettings russian_windows() {
    LocaleSettings s;  // the separators and patterns are those of a Russian Windows already
    // Index 0 is January and index 11 December; the genitive array follows the same order index
    // for index.
    s.long_month_names = cp1251_all<12>({"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь", "Июль",
                                         "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"});
    s.genitive_month_names = cp1251_all<12>({"января", "февраля", "марта", "апреля", "мая", "июня", "июля",
                                             "августа", "сентября", "октября", "ноября", "декабря"});
    s.short_month_names =
        cp1251_all<12>({"янв", "фев", "мар", "апр", "май", "июн", "июл", "авг", "сен", "окт", "ноя", "дек"});
    // Both day arrays start with Sunday at index 0, as the seven names are listed.
    s.long_day_names =
        cp1251_all<7>({"воскресенье", "понедельник", "вторник", "среда", "четверг", "пятница", "суббота"});
    s.short_day_names = cp1251_all<7>({"Вс", "Пн", "Вт", "Ср", "Чт", "Пт", "Сб"});
    s.long_date_pattern = cp1251("d MMMM yyyy 'г.'");
    s.currency_symbol = cp1251("р.");
    s.currency_format = 3;
    s.negative_currency_format = 8;
    s.currency_decimals = 2;
    return s;
}

// Empty until the first read or an explicit set; a reset empties it again, so the next read
// rebuilds the Russian defaults.
std::optional<LocaleSettings> g_user_settings;

}  // namespace

LocaleSettings user_locale_settings() {
    // Built once, on the first call after start or reset; each call returns a copy, so changes a
    // caller makes to it do not reach later calls.
    if (!g_user_settings) g_user_settings = russian_windows();
    return *g_user_settings;
}

void set_user_locale_settings(const LocaleSettings& settings) {
    g_user_settings = settings;
}

void reset_user_locale_settings() {
    g_user_settings.reset();
}

}  // namespace platform
