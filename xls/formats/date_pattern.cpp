// The date-time pattern renderer: day, month, year, hour, minute, second and tenth elements in either
// case, 12-hour clock with AM/PM, the locale's separators, month and day names, and quoted literals.
#include <cmath>
#include <cstdint>
#include <string>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/display_text.hpp"

namespace xls {
namespace {

struct DateParts {
    long long days = 0;                                  // whole days since 30.12.1899
    int year = 1899, month = 12, day = 30, weekday = 6;  // weekday 0 = Sunday
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// [MS-XLS] and OLE Automation dates: the whole part counts days from 30.12.1899, the fraction is the
// time of day also for negative values.
DateParts decode(double value) {
    DateParts d;
    if (!std::isfinite(value) || std::fabs(value) > 3.0e6) return d;
    double whole = std::trunc(value);
    auto ms = static_cast<long long>(std::llround(std::fabs(value - whole) * 86400000.0));
    if (ms >= 86400000) {
        ms -= 86400000;
        whole += value < 0 ? -1 : 1;
    }
    d.days = static_cast<long long>(whole);
    // Days since 01.01.1970 to the civil date (proleptic Gregorian).
    long long z = d.days - 25569 + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    d.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    d.year = static_cast<int>(yoe + era * 400 + (d.month <= 2 ? 1 : 0));
    d.weekday = static_cast<int>((((d.days - 25569 + 4) % 7) + 7) % 7);
    d.hour = static_cast<int>(ms / 3600000);
    d.minute = static_cast<int>(ms / 60000 % 60);
    d.second = static_cast<int>(ms / 1000 % 60);
    d.millisecond = static_cast<int>(ms % 1000);
    return d;
}

char16_t lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + (u'a' - u'A')) : c;
}

bool starts_with_ignoring_case(std::u16string_view text, std::u16string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

std::u16string number(long long value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return std::u16string(text.begin(), text.end());
}

std::u16string text_of(const std::string& bytes) {
    return to_utf16(bytes);
}

class DateRenderer {
public:
    DateRenderer(double value, std::u16string_view pattern)
        : parts_(decode(value)), pattern_(pattern), settings_(platform::process_settings()) {
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            if (starts_with_ignoring_case(pattern.substr(i), u"am/pm") ||
                starts_with_ignoring_case(pattern.substr(i), u"a/p")) {
                twelve_hours_ = true;
            }
        }
    }

    std::u16string run() {
        render(pattern_);
        return out_;
    }

private:
    void render(std::u16string_view f) {
        for (std::size_t i = 0; i < f.size();) {
            const char16_t c = f[i];
            const char16_t l = lower(c);
            std::size_t count = 1;
            while (i + count < f.size() && lower(f[i + count]) == l) ++count;
            if (c == u'"' || c == u'\'') {
                const std::size_t close = f.find(c, i + 1);
                const std::size_t end = close == std::u16string_view::npos ? f.size() : close;
                out_ += f.substr(i + 1, end - i - 1);
                i = end + 1;
                continue;
            }
            if (c == u'[') {  // colours and other bracketed tags show nothing
                const std::size_t close = f.find(u']', i);
                i = close == std::u16string_view::npos ? f.size() : close + 1;
                continue;
            }
            if (starts_with_ignoring_case(f.substr(i), u"am/pm")) {
                const bool upper = f[i] == u'A';
                out_ += parts_.hour < 12 ? (upper ? u"AM" : u"am") : (upper ? u"PM" : u"pm");
                i += 5;
                continue;
            }
            if (starts_with_ignoring_case(f.substr(i), u"a/p")) {
                const bool upper = f[i] == u'A';
                out_ += parts_.hour < 12 ? (upper ? u"A" : u"a") : (upper ? u"P" : u"p");
                i += 3;
                continue;
            }
            switch (l) {
                case u'd':
                    day(count);
                    break;
                case u'm':
                    month_or_minute(f, i, count);
                    break;
                case u'y':
                    out_ += count <= 2 ? number(parts_.year % 100, 2) : number(parts_.year, 4);
                    break;
                case u'h': {
                    int hour = parts_.hour;
                    if (twelve_hours_) hour = hour % 12 == 0 ? 12 : hour % 12;
                    out_ += number(hour, count >= 2 ? 2 : 1);
                    after_hour_ = true;
                    i += count;
                    continue;
                }
                case u'n':
                    out_ += number(parts_.minute, count >= 2 ? 2 : 1);
                    break;
                case u's':
                    out_ += number(parts_.second, count >= 2 ? 2 : 1);
                    break;
                case u'z': {
                    // Tenths, hundredths or thousandths of a second by the number of letters.
                    const int places = count >= 3 ? 3 : static_cast<int>(count);
                    const int scale = places == 1 ? 100 : places == 2 ? 10 : 1;
                    out_ += number(parts_.millisecond / scale, places);
                    break;
                }
                case u'/':
                    out_ += text_of(std::string(1, settings_.date_separator));
                    i += 1;
                    continue;
                case u':':
                    out_ += text_of(std::string(1, settings_.time_separator));
                    i += 1;
                    continue;
                default:
                    out_ += c;
                    i += 1;
                    continue;
            }
            after_hour_ = false;
            i += count;
        }
    }

    void day(std::size_t count) {
        if (count == 1)
            out_ += number(parts_.day, 1);
        else if (count == 2)
            out_ += number(parts_.day, 2);
        else if (count == 3)
            out_ += text_of(settings_.short_day_names[static_cast<std::size_t>(parts_.weekday)]);
        else if (count == 4)
            out_ += text_of(settings_.long_day_names[static_cast<std::size_t>(parts_.weekday)]);
        else if (count == 5)
            render(text_of(settings_.short_date_pattern));
        else
            render(text_of(settings_.long_date_pattern));
    }

    // "m" and "mm" are minutes right after an hour element, or before a seconds element; months else.
    void month_or_minute(std::u16string_view f, std::size_t i, std::size_t count) {
        if (count <= 2 && (after_hour_ || seconds_follow(f, i + count))) {
            out_ += number(parts_.minute, static_cast<int>(count));
            return;
        }
        const auto month = static_cast<std::size_t>(parts_.month - 1);
        if (count <= 2)
            out_ += number(parts_.month, static_cast<int>(count));
        else if (count == 3)
            out_ += text_of(settings_.short_month_names[month]);
        else
            out_ += text_of(settings_.long_month_names[month]);
    }

    static bool seconds_follow(std::u16string_view f, std::size_t from) {
        for (std::size_t j = from; j < f.size(); ++j) {
            const char16_t l = lower(f[j]);
            if (l == u's') return true;
            if ((l >= u'a' && l <= u'z') || f[j] == u'"' || f[j] == u'[') return false;
        }
        return false;
    }

    DateParts parts_;
    std::u16string_view pattern_;
    const platform::LocaleSettings& settings_;
    std::u16string out_;
    bool twelve_hours_ = false;
    bool after_hour_ = false;
};

}  // namespace

std::u16string render_date_pattern(double value, std::u16string_view pattern) {
    return DateRenderer(value, pattern).run();
}

}  // namespace xls
