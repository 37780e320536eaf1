// TFormatStrings: the workbook's number formats, a list of (BIFF code, format string) whose positions
// the XFs refer to, starting with the 36 built-in entries; and the classification of number formats.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

struct TNumberFormat {
    std::uint16_t Code = 0;
    std::u16string FormatString;
    bool operator==(const TNumberFormat&) const = default;
};

inline constexpr std::int32_t kBuiltInFormatCount = 36;
// The list position of "mm/dd/yy" (code 14), the format a General cell takes when it receives a date.
inline constexpr std::int32_t kDateFormatPosition = 13;

class TFormatStrings {
public:
    // The 36 built-in entries, in their fixed (irregular) order.
    TFormatStrings();

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // std::out_of_range outside the list.
    TNumberFormat Item(std::int32_t position) const;
    // First position with the code, or -1.
    std::int32_t FindCode(std::uint16_t code) const;
    // Replaces the string of an existing code, else appends; returns the position.
    std::int32_t AddOrReplace(std::uint16_t code, std::u16string_view format_string);

private:
    std::vector<TNumberFormat> items_;
};

// The built-in string of a code as the built-in list holds it; empty for codes it does not hold.
std::u16string_view built_in_format_string(std::uint16_t code);

enum class FormatClass { None, General, Double, Integer, Date, Text };

// By code: 0 general; 1-13, 37-44, 48 double; 14-22, 45-47 date; 49 text; None for any other code.
FormatClass ClassifyFormat(std::uint16_t code);
// By string (never None).
FormatClass ClassifyFormat(std::u16string_view format_string);
// By code first, the string when the code has no class.
FormatClass ClassifyFormat(std::uint16_t code, std::u16string_view format_string);

// Day 0 of the 1904 date system, 01.01.1904, as an OLE Automation date.
inline constexpr double kDate1904Origin = 1462.0;

// The OLE Automation date of a day number stored in a date-formatted cell. In the 1900 system the stored
// numbering counts a fictitious 29.02.1900, so day numbers up to 60 move by one day and 61 is
// 01.03.1900; in the 1904 system day n is 01.01.1904 plus n days. In both, a number of 0 to 1 is a time
// of day without a date, which an OLE date holds on day 0 (30.12.1899).
double StoredDayToDate(double day_number, bool date1904 = false);
// The inverse: the day number a spreadsheet expects for an OLE Automation date. A time without a date
// (OLE day 0, 30.12.1899) is stored as the bare fraction of a day in both systems.
double DateToStoredDay(double date, bool date1904 = false);

}  // namespace xls
