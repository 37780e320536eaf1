// The date-time renderer: day, month, year, hour, minute and second elements in either case, fractions
// of a second, elapsed hours, minutes and seconds, the 12-hour clock with AM/PM, the locale's separators,
// month and day names, and literal text.
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/date_split.hpp"
#include "xls/formats/display_text.hpp"
#include "xls/formats/format_sections.hpp"

namespace xls {
namespace {

std::u16string number(long long value, int width) {
    std::string text = std::to_string(value);
    if (static_cast<int>(text.size()) < width)
        text.insert(0, static_cast<std::size_t>(width) - text.size(), '0');
    return std::u16string(text.begin(), text.end());
}

std::u16string text_of(const std::string& bytes) {
    return to_utf16(bytes);
}

// Month and day names of English, for the sections tagged with an English locale ("[$-409]"); other
// tags take the user's names.
constexpr std::array<std::u16string_view, 12> kEnglishMonths = {
    u"January", u"February", u"March",     u"April",   u"May",      u"June",
    u"July",    u"August",   u"September", u"October", u"November", u"December"};
constexpr std::array<std::u16string_view, 7> kEnglishDays = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                                             u"Thursday", u"Friday", u"Saturday"};

bool english(std::uint16_t language) {
    return (language & 0x3FF) == 0x09;
}

bool is_element(const FormatToken& t, char16_t letter) {
    return (t.kind == FormatTokenKind::DateElement || t.kind == FormatTokenKind::Elapsed) &&
           t.symbol == letter;
}

// The places of the fraction of a second: a "." followed by "0"s right after a seconds element.
int second_places(const std::vector<FormatToken>& tokens, std::size_t point) {
    int places = 0;
    for (std::size_t j = point + 1;
         j < tokens.size() && tokens[j].kind == FormatTokenKind::Digit && tokens[j].symbol == u'0'; ++j) {
        ++places;
    }
    return places;
}

bool fraction_of_second_at(const std::vector<FormatToken>& tokens, std::size_t i) {
    return tokens[i].kind == FormatTokenKind::DecimalPoint && i > 0 && is_element(tokens[i - 1], u's') &&
           second_places(tokens, i) > 0;
}

class DateRenderer {
public:
    DateRenderer(const FormatSection& section, double value)
        : tokens_(section.tokens),
          settings_(platform::process_settings()),
          negative_(value < 0),
          english_(english(section.language)) {
        std::int64_t resolution = 1000;  // a spreadsheet shows a time rounded to the second
        bool elapsed = false;
        for (std::size_t i = 0; i < tokens_.size(); ++i) {
            const FormatToken& t = tokens_[i];
            if (t.kind == FormatTokenKind::AmPm) twelve_hours_ = true;
            if (t.kind == FormatTokenKind::Elapsed) elapsed = true;
            if (t.kind == FormatTokenKind::DateElement && t.symbol == u'd' && t.count <= 2) day_shown_ = true;
            if (fraction_of_second_at(tokens_, i)) {
                const int places = std::min(second_places(tokens_, i), 3);
                resolution = places == 1 ? 100 : places == 2 ? 10 : 1;
            }
        }
        resolution_ = resolution;
        // A clock counts a serial below zero on the time line: the day is floor(x), the time of day
        // x - floor(x), so -0.25 is 29.12.1899 18:00. That day and time as a date serial has the time
        // counted forwards from the day's start, below zero too. Elapsed times keep the sign and take
        // their minutes and seconds from the size of the value.
        double serial = value;
        if (value < 0 && !elapsed) {
            const double day = std::floor(value);
            serial = day - (value - day);
        }
        split_ = split_serial(serial, resolution);
        // Elapsed times count from zero, so the whole value is rounded the same way.
        const double total = std::fabs(value) * 86400000.0 / static_cast<double>(resolution);
        total_ms_ = std::isfinite(total) && total < 9.0e15 ? std::llround(total) * resolution : 0;
    }

    bool valid() const { return split_.has_value(); }

    std::u16string run() {
        for (std::size_t i = 0; i < tokens_.size(); ++i) token(i);
        return out_;
    }

private:
    void token(std::size_t i) {
        const FormatToken& t = tokens_[i];
        const SplitDate& d = *split_;
        switch (t.kind) {
            case FormatTokenKind::DateElement:
                element(i, t, d);
                return;
            case FormatTokenKind::Elapsed:
                elapsed(t);
                return;
            case FormatTokenKind::AmPm: {
                const bool upper = t.text.front() == u'A' || t.text.front() == u'P';
                const bool morning = d.hour < 12;
                if (t.text.size() == 5) {
                    out_ += morning ? (upper ? u"AM" : u"am") : (upper ? u"PM" : u"pm");
                } else {
                    out_ += morning ? (upper ? u"A" : u"a") : (upper ? u"P" : u"p");
                }
                return;
            }
            case FormatTokenKind::Slash:
                out_ += text_of(std::string(1, settings_.date_separator));
                return;
            case FormatTokenKind::DecimalPoint:
                if (fraction_of_second_at(tokens_, i)) {
                    const int places = std::min(second_places(tokens_, i), 3);
                    const int scale = places == 1 ? 100 : places == 2 ? 10 : 1;
                    out_ += text_of(std::string(1, settings_.decimal_separator));
                    out_ += number(d.millisecond / scale, places);
                    skip_zeros_ = second_places(tokens_, i);
                } else {
                    out_ += u'.';
                }
                return;
            case FormatTokenKind::Digit:
                if (skip_zeros_ > 0) {
                    --skip_zeros_;
                } else {
                    out_ += t.symbol;
                }
                return;
            case FormatTokenKind::Literal:
                out_ +=
                    t.plain && t.symbol == u':' ? text_of(std::string(1, settings_.time_separator)) : t.text;
                return;
            case FormatTokenKind::Comma:
                out_ += u',';
                return;
            case FormatTokenKind::Percent:
                out_ += u'%';
                return;
            default:
                return;
        }
    }

    void element(std::size_t i, const FormatToken& t, const SplitDate& d) {
        switch (t.symbol) {
            case u'y':
                out_ += t.count <= 2 ? number(d.date.year % 100, 2) : number(d.date.year, 4);
                break;
            case u'd':
                if (t.count <= 2)
                    out_ += number(d.date.day, t.count);
                else
                    out_ += day_name(static_cast<std::size_t>(d.day_of_week), t.count == 3);
                break;
            case u'h': {
                int hour = d.hour;
                if (twelve_hours_) hour = hour % 12 == 0 ? 12 : hour % 12;
                out_ += number(hour, std::min(t.count, 2));
                break;
            }
            case u's':
                out_ += number(d.second, std::min(t.count, 2));
                break;
            case u'm':
                month_or_minute(i, t, d);
                break;
            default:
                break;
        }
    }

    // "m" and "mm" are minutes right after an hour element or right before a seconds element, with
    // only literals between; months otherwise.
    void month_or_minute(std::size_t i, const FormatToken& t, const SplitDate& d) {
        if (t.count <= 2 && (neighbour_is(i, -1, u'h') || neighbour_is(i, +1, u's'))) {
            out_ += number(d.minute, t.count);
            return;
        }
        const auto month = static_cast<std::size_t>(d.date.month - 1);
        if (t.count <= 2) {
            out_ += number(d.date.month, t.count);
        } else if (english_) {
            const std::u16string_view name = kEnglishMonths[month];
            out_ += t.count == 3 ? name.substr(0, 3) : t.count == 4 ? name : name.substr(0, 1);
        } else if (t.count == 3) {
            out_ += text_of(settings_.short_month_names[month]);
        } else if (t.count == 4) {
            // With the day shown, the month's name takes the form that follows a day ("15 марта").
            const std::string& genitive = settings_.genitive_month_names[month];
            out_ += text_of(day_shown_ && !genitive.empty() ? genitive : settings_.long_month_names[month]);
        } else {
            const std::u16string name = text_of(settings_.long_month_names[month]);
            out_ += name.substr(0, name.empty() ? 0 : 1);
        }
    }

    std::u16string day_name(std::size_t day_of_week, bool short_name) const {
        if (english_) {
            const std::u16string_view name = kEnglishDays[day_of_week];
            return std::u16string(short_name ? name.substr(0, 3) : name);
        }
        return text_of(short_name ? settings_.short_day_names[day_of_week]
                                  : settings_.long_day_names[day_of_week]);
    }

    bool neighbour_is(std::size_t i, int step, char16_t letter) const {
        for (auto j = static_cast<std::ptrdiff_t>(i) + step;
             j >= 0 && j < static_cast<std::ptrdiff_t>(tokens_.size()); j += step) {
            const FormatToken& t = tokens_[static_cast<std::size_t>(j)];
            if (t.kind == FormatTokenKind::DateElement || t.kind == FormatTokenKind::Elapsed) {
                return t.symbol == letter;
            }
        }
        return false;
    }

    void elapsed(const FormatToken& t) {
        const long long seconds = total_ms_ / 1000;
        long long shown = seconds;
        if (t.symbol == u'h') shown = seconds / 3600;
        if (t.symbol == u'm') shown = seconds / 60;
        if (negative_ && !minus_written_) {
            out_ += u'-';
            minus_written_ = true;
        }
        out_ += number(shown, t.count);
    }

    const std::vector<FormatToken>& tokens_;
    const platform::LocaleSettings& settings_;
    std::optional<SplitDate> split_;
    std::int64_t resolution_ = 1000;
    long long total_ms_ = 0;
    std::u16string out_;
    bool negative_ = false;
    bool english_ = false;
    bool minus_written_ = false;
    bool twelve_hours_ = false;
    bool day_shown_ = false;
    int skip_zeros_ = 0;
};

}  // namespace

std::optional<std::u16string> render_date_section(const FormatSection& section, double value) {
    DateRenderer renderer(section, value);
    if (!renderer.valid()) return std::nullopt;
    return renderer.run();
}

}  // namespace xls
