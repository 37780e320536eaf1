// Date serials (OLE Automation dates, days from 30.12.1899) split into a civil date and a time of day,
// and civil dates back to day numbers: the one calendar of the library.
#pragma once

#include <cstdint>
#include <optional>

namespace xls {

struct CivilDate {
    std::int64_t year;
    int month;  // 1-12
    int day;    // 1-31
};

// Proleptic Gregorian calendar; day 0 is 30.12.1899.
std::int64_t days_from_civil(std::int64_t year, int month, int day);
CivilDate civil_from_days(std::int64_t days);

struct SplitDate {
    std::int64_t days = 0;  // whole days from 30.12.1899, after rounding
    CivilDate date{1899, 12, 30};
    int day_of_week = 6;  // 0 = Sunday
    std::int64_t millisecond_of_day = 0;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// The serial's whole part is the day and its fraction the time of day, also before the epoch: -1.25 is
// 29.12.1899 06:00. The time is rounded to a multiple of `resolution_ms` (1000 for whole seconds); a
// time that rounds up to 24:00 is midnight of the next day, before the epoch too, so -1.9999999 is
// 30.12.1899 00:00. Serials outside 01.01.0001 to 31.12.9999 and non-finite ones give nothing.
std::optional<SplitDate> split_serial(double serial, std::int64_t resolution_ms = 1);

}  // namespace xls
