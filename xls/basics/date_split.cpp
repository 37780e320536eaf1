// The civil calendar of date serials (H. Hinnant's days-from-civil algorithm over 400-year eras).
#include "xls/basics/date_split.hpp"

#include <cmath>

namespace xls {
namespace {

// Adding this shift makes 30.12.1899 day 0: days_from_civil(1899, 12, 30) comes to 693899 - 719468
// + 25569 = 0, and 01.01.1900 comes to 2.
constexpr std::int64_t kDaysFrom1970To1899 = 25569;
constexpr std::int64_t kMillisecondsPerDay = 86400000;
constexpr double kFirstSerial = -693593.0;  // 01.01.0001
constexpr double kEndSerial = 2958466.0;    // 01.01.10000

}  // namespace

std::int64_t days_from_civil(std::int64_t year, int month, int day) {
    const std::int64_t y = year - (month <= 2 ? 1 : 0);
    // Division truncates toward zero, so a negative year first steps down by 399 to get the floor:
    // y = -1 gives era -1, not 0.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const std::int64_t yoe = y - era * 400;
    // Days are counted from 1 March, so the leap day falls at the end of the counted year.
    // December is month index 9 and starts at day (153*9+2)/5 = 275.
    const std::int64_t doy = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + kDaysFrom1970To1899;
}

CivilDate civil_from_days(std::int64_t days) {
    const std::int64_t z = days - kDaysFrom1970To1899 + 719468;
    // The same floor trick for negative day numbers keeps doe within 0..146096.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t doe = z - era * 146097;
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const std::int64_t mp = (5 * doy + 2) / 153;
    const auto day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // mp counts months from March. Indices 10 and 11 are January and February, which belong to the
    // next civil year, so the return adds 1 to the year.
    const auto month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {yoe + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::optional<SplitDate> split_serial(double serial, std::int64_t resolution_ms) {
    if (!std::isfinite(serial) || serial < kFirstSerial || serial >= kEndSerial) return std::nullopt;
    // Clamping keeps the divisor at least 1, so a zero or negative resolution means whole
    // milliseconds.
    if (resolution_ms < 1) resolution_ms = 1;
    const double whole = std::trunc(serial);
    SplitDate s;
    s.days = static_cast<std::int64_t>(whole);
    // fabs takes the fraction as a positive time of day even before the epoch: -1.25 gives days -1
    // and 0.25 of a day, which is 06:00.
    const double units = std::fabs(serial - whole) * static_cast<double>(kMillisecondsPerDay) /
                         static_cast<double>(resolution_ms);
    std::int64_t ms = std::llround(units) * resolution_ms;
    if (ms >= kMillisecondsPerDay) {  // rounding reached the midnight that ends the day
        ms -= kMillisecondsPerDay;
        s.days += 1;
    }
    s.date = civil_from_days(s.days);
    // This yields 0..6 even for negative days: day 0 gives (-25569 + 4) % 7 = -1, then 6
    // (Saturday), the struct's default.
    s.day_of_week = static_cast<int>(((s.days - kDaysFrom1970To1899 + 4) % 7 + 7) % 7);
    s.millisecond_of_day = ms;
    s.hour = static_cast<int>(ms / 3600000);
    s.minute = static_cast<int>(ms / 60000 % 60);
    s.second = static_cast<int>(ms / 1000 % 60);
    s.millisecond = static_cast<int>(ms % 1000);
    return s;
}

}  // namespace xls
