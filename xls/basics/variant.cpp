// Variant: construction, the typed accessors and the standard conversions to text, number and Boolean.
#include "xls/basics/variant.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>

#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/date_split.hpp"
#include "xls/basics/trim.hpp"

namespace xls {

namespace {

// [[noreturn]] lets every accessor and conversion end with this call and no return after it. The
// message names both types through type_name, so a type value outside the enum shows as "Unknown".
[[noreturn]] void conversion_error(VarType from, VarType to) {
    std::string message = "Could not convert variant of type (";
    message += type_name(from);
    message += ") into type (";
    message += type_name(to);
    message += ")";
    throw EVariantError(message);
}

// A number as its significant digits (no trailing zeros, the first not 0) and the decimal exponent of
// the first digit: 1234.5 is "12345" and 3.
struct Decimal {
    bool negative = false;
    std::string digits;
    int exponent = 0;
};

// Parses the "d.ddde+XX" form that std::to_chars writes in scientific format.
Decimal from_scientific(std::string_view text) {
    Decimal d;
    if (!text.empty() && text.front() == '-') {
        d.negative = true;
        text.remove_prefix(1);
    }
    // For "-1.2345e+03" the sign goes into negative, digits become "12345" and exponent 3.
    // Trailing zeros are then stripped but one digit always stays, so zero stays "0".
    const std::size_t e = text.find('e');
    for (const char c : text.substr(0, e)) {
        if (c != '.') d.digits.push_back(c);
    }
    std::string_view exponent = text.substr(e + 1);
    // from_chars rejects a leading '+', which to_chars writes on positive exponents.
    if (!exponent.empty() && exponent.front() == '+') exponent.remove_prefix(1);
    std::from_chars(exponent.data(), exponent.data() + exponent.size(), d.exponent);
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// The general form: plain digits from 1E-5 up to 15 digits before the separator, else "1,5E-7".
std::string general_text(const Decimal& d, char separator) {
    // The single digit "0" is zero of either sign, shown without a sign.
    if (d.digits == "0") return "0";
    std::string out = d.negative ? "-" : "";
    const auto count = static_cast<int>(d.digits.size());
    // Exponent 15 means 16 digits before the separator. From there up, or below -5, the text is
    // scientific: digits "15" with exponent -7 give "1,5E-7".
    if (d.exponent >= 15 || d.exponent < -5) {
        out += d.digits[0];
        if (count > 1) {
            out += separator;
            out += d.digits.substr(1);
        }
        out += 'E';
        out += std::to_string(d.exponent);
    } else if (d.exponent >= 0) {
        const int whole = d.exponent + 1;
        // All digits lie before the separator: "12" with exponent 3 gives whole 4 and "1200".
        if (count <= whole) {
            out += d.digits;
            out.append(static_cast<std::size_t>(whole - count), '0');
        } else {
            // "12345" with exponent 3 splits after four digits: "1234,5".
            out += d.digits.substr(0, static_cast<std::size_t>(whole));
            out += separator;
            out += d.digits.substr(static_cast<std::size_t>(whole));
        }
    } else {
        out += '0';
        out += separator;
        // Zeros after the separator come before the digits: "15" with exponent -3 gives two zeros,
        // "0,0015".
        out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
        out += d.digits;
    }
    return out;
}

std::string non_finite_text(double v) {
    if (std::isnan(v)) return "NAN";
    return v < 0 ? "-INF" : "INF";
}

// The digits of the scientific form of a number up to its "e".
std::size_t significant_digits(std::string_view scientific) {
    std::size_t digits = 0;
    for (const char c : scientific.substr(0, scientific.find('e')))
        if (c >= '0' && c <= '9') ++digits;
    return digits;
}

std::string double_text(double v, char separator) {
    if (!std::isfinite(v)) return non_finite_text(v);
    // -0.0 compares equal to 0, so it also shows as "0".
    if (v == 0) return "0";
    std::array<char, 64> buffer{};
    // The shortest form that reads back as the number is much cheaper to make than a form of a given
    // precision; when it has no more than 15 significant digits, rounding the number to 15 digits gives
    // the same digits (the number lies within half a unit of its last place of them, and a unit of the
    // 15th digit is more than a unit of a double's last place).
    auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific);
    // A subnormal number has fewer digits of its own than a unit of its last place shows.
    if (significant_digits(std::string_view(buffer.data(), result.ptr)) > 15 ||
        std::fabs(v) < std::numeric_limits<double>::min()) {
        // For example, 0.1 + 0.2 has the shortest form 3.0000000000000004e-01, with 17 digits. It
        // is rewritten with 15 digits, its trailing zeros go, and the result is "0,3" with ',' as
        // separator.
        result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific,
                               14);  // 15 significant digits
    }
    return general_text(from_scientific(std::string_view(buffer.data(), result.ptr)), separator);
}

// A single shows the digits that identify it as a single, not those of its widened double.
std::string single_text(float v, char separator) {
    if (!std::isfinite(v)) return non_finite_text(static_cast<double>(v));
    if (v == 0) return "0";
    std::array<char, 64> buffer{};
    // The float overload gives the shortest digits that read back as the float, so 0.1f shows as
    // "0,1" rather than the longer digits of its widened double.
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::scientific);
    return general_text(from_scientific(std::string_view(buffer.data(), result.ptr)), separator);
}

std::string currency_text(std::int64_t scaled, char separator) {
    const bool negative = scaled < 0;
    // As in Seek, negating in unsigned form keeps INT64_MIN from overflowing.
    const std::uint64_t magnitude =
        negative ? static_cast<std::uint64_t>(-(scaled + 1)) + 1 : static_cast<std::uint64_t>(scaled);
    std::string out = negative ? "-" : "";
    out += std::to_string(magnitude / 10000);
    // Adding 10000 and dropping the leading '1' pads the four decimals. 15000 gives "5000",
    // trimmed to "5", so the text is "1,5"; -5 gives "-0,0005".
    std::string fraction = std::to_string(magnitude % 10000 + 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    if (!fraction.empty()) {
        out += separator;
        out += fraction;
    }
    return out;
}

struct DateTimeParts {
    int year, month, day, day_of_week;  // day_of_week 0 = Sunday
    int hour, minute, second;
};

// Valid from 01.01.0001 to 31.12.9999; the time to the millisecond, shown in whole seconds.
bool split_date(double serial, DateTimeParts& parts) {
    // The default 1 ms resolution makes the second the truncated whole second of the rounded
    // milliseconds: 10:00:00.999 shows as 10:00:00.
    const std::optional<SplitDate> split = split_serial(serial);
    if (!split) return false;
    // split_serial accepts only years 1..9999, so the narrowing fits.
    parts.year = static_cast<int>(split->date.year);
    parts.month = split->date.month;
    parts.day = split->date.day;
    parts.day_of_week = split->day_of_week;
    parts.hour = split->hour;
    parts.minute = split->minute;
    parts.second = split->second;
    return true;
}

void append_number(std::string& out, int value, std::size_t width) {
    std::string digits = std::to_string(value);
    // A number longer than width is not cut.
    if (digits.size() < width) out.append(width - digits.size(), '0');
    out += digits;
}

// Renders a date or time pattern of the locale settings (GetDateFormat / GetTimeFormat pictures:
// d dd ddd dddd, M MM MMM MMMM, y yy yyyy, h hh H HH, m mm, s ss, t tt, 'quoted text'); "/" and ":"
// stand for the date and time separators.
std::string render_pattern(std::string_view pattern, const DateTimeParts& p,
                           const platform::LocaleSettings& settings) {
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        if (c == '\'') {
            const std::size_t close = pattern.find('\'', i + 1);
            // Two quotes in a row stand for one quote. Text between quotes is copied as is, and an
            // unclosed quote takes the rest of the pattern.
            if (close == i + 1) {
                out += '\'';
            } else {
                out += pattern.substr(i + 1, close == std::string_view::npos ? close : close - i - 1);
            }
            i = close == std::string_view::npos ? pattern.size() : close + 1;
            continue;
        }
        // A run of the same letter is taken together: "dddd" is one run of 4.
        std::size_t run = 1;
        while (i + run < pattern.size() && pattern[i + run] == c) ++run;
        // Runs longer than 2 still pad to 2 digits, so "HHH" shows like "HH".
        const std::size_t width = std::min<std::size_t>(run, 2);
        switch (c) {
            case 'd':
                // A run of 4 or more chooses the long name.
                if (run <= 2)
                    append_number(out, p.day, width);
                else if (run == 3)
                    out += settings.short_day_names[static_cast<std::size_t>(p.day_of_week)];
                else
                    out += settings.long_day_names[static_cast<std::size_t>(p.day_of_week)];
                break;
            case 'M':
                if (run <= 2)
                    append_number(out, p.month, width);
                else if (run == 3)
                    out += settings.short_month_names[static_cast<std::size_t>(p.month - 1)];
                else
                    out += settings.long_month_names[static_cast<std::size_t>(p.month - 1)];
                break;
            case 'y':
                // With year 2005, "y" shows "5", "yy" shows "05", and three or more y show the
                // full year padded to 4 digits.
                if (run <= 2)
                    append_number(out, p.year % 100, run);
                else
                    append_number(out, p.year, 4);
                break;
            case 'H':
                append_number(out, p.hour, width);
                break;
            case 'h':
                // The 12-hour clock shows both hour 0 and hour 12 as 12.
                append_number(out, p.hour % 12 == 0 ? 12 : p.hour % 12, width);
                break;
            case 'm':
                append_number(out, p.minute, width);
                break;
            case 's':
                append_number(out, p.second, width);
                break;
            case 't': {
                // "t" gives the first character of the designator; "tt" or longer gives all of it.
                const std::string& designator = p.hour < 12 ? settings.time_am : settings.time_pm;
                out += run == 1 ? designator.substr(0, 1) : designator;
                break;
            }
            case '/':
                // Each "/" of the run becomes the locale's date separator.
                out.append(run, settings.date_separator);
                break;
            case ':':
                out.append(run, settings.time_separator);
                break;
            default:
                // Other characters, such as spaces and punctuation, are copied as they stand.
                out.append(run, c);
                break;
        }
        i += run;
    }
    return out;
}

// Reads "[sign] digits [separator digits] [E [sign] digits]" with at least one mantissa digit, the
// way StrToFloat does; nothing else (no "inf", no thousands separators) is a number.
bool parse_number(std::string_view text, char separator, double& value) {
    text = trim(text);
    // plain rebuilds the text in the form from_chars reads, which always uses '.', so "1,5E3" with
    // separator ',' becomes "1.5e3".
    std::string plain;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        // from_chars accepts no '+' before a number, so a plus sign is dropped here.
        if (text[i] == '-') plain += '-';
        ++i;
    }
    const auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    // Digits on both sides of the separator count, so ",5" and "5," are numbers while "," alone is
    // not.
    std::size_t mantissa_digits = 0;
    for (; i < text.size() && is_digit(text[i]); ++i, ++mantissa_digits) plain += text[i];
    if (i < text.size() && text[i] == separator) {
        plain += '.';
        for (++i; i < text.size() && is_digit(text[i]); ++i, ++mantissa_digits) plain += text[i];
    }
    if (mantissa_digits == 0) return false;
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        plain += 'e';
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) plain += text[i++];
        std::size_t exponent_digits = 0;
        for (; i < text.size() && is_digit(text[i]); ++i, ++exponent_digits) plain += text[i];
        // An E with no exponent digits, as in "1E", rejects the whole text.
        if (exponent_digits == 0) return false;
    }
    if (i != text.size()) return false;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // from_chars reports a value beyond double's range, such as "1E400", as an error, so that text
    // is not a number.
    return result.ec == std::errc{} && result.ptr == plain.data() + plain.size();
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            // Only ASCII letters are folded; other bytes compare as they are.
            return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
        };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

// Each factory stores its value in the alternative that its accessors read. Error, Currency and
// the integers narrower than 64 bits go into int64, Single and Date into double, and UInt64 into
// uint64.
Variant Variant::Null() {
    return Variant(VarType::Null, NullTag{});
}
Variant Variant::FromSmallInt(std::int16_t v) {
    return Variant(VarType::SmallInt, std::int64_t{v});
}
Variant Variant::FromInteger(std::int32_t v) {
    return Variant(VarType::Integer, std::int64_t{v});
}
Variant Variant::FromSingle(float v) {
    // A float widened to double casts back to the same float in ToText.
    return Variant(VarType::Single, static_cast<double>(v));
}
Variant Variant::FromDouble(double v) {
    return Variant(VarType::Double, v);
}
Variant Variant::FromCurrency(std::int64_t scaled_by_10000) {
    // Currency stays as the scaled integer, so 1,5 is stored as 15000.
    return Variant(VarType::Currency, scaled_by_10000);
}
Variant Variant::FromDate(double days) {
    return Variant(VarType::Date, days);
}
Variant Variant::FromOleStr(std::u16string v) {
    return Variant(VarType::OleStr, std::move(v));
}
Variant Variant::FromError(std::int32_t scode) {
    return Variant(VarType::Error, std::int64_t{scode});
}
Variant Variant::FromBoolean(bool v) {
    return Variant(VarType::Boolean, v);
}
Variant Variant::FromShortInt(std::int8_t v) {
    return Variant(VarType::ShortInt, std::int64_t{v});
}
Variant Variant::FromByte(std::uint8_t v) {
    return Variant(VarType::Byte, std::int64_t{v});
}
Variant Variant::FromWord(std::uint16_t v) {
    return Variant(VarType::Word, std::int64_t{v});
}
Variant Variant::FromLongWord(std::uint32_t v) {
    return Variant(VarType::LongWord, std::int64_t{v});
}
Variant Variant::FromInt64(std::int64_t v) {
    return Variant(VarType::Int64, v);
}
Variant Variant::FromUInt64(std::uint64_t v) {
    return Variant(VarType::UInt64, v);
}
Variant Variant::FromString(std::string v) {
    return Variant(VarType::String, std::move(v));
}

// Date and Boolean are not counted as numeric here, though ToNumber converts both.
bool IsNumericType(VarType type) {
    switch (type) {
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::Single:
        case VarType::Double:
        case VarType::Currency:
        case VarType::ShortInt:
        case VarType::Byte:
        case VarType::Word:
        case VarType::LongWord:
        case VarType::Int64:
        case VarType::UInt64:
            return true;
        default:
            return false;
    }
}

bool Variant::IsNumeric() const {
    return IsNumericType(type_);
}

std::int64_t Variant::IntegerValue() const {
    // For Currency this returns the scaled integer (15000 for 1,5), and for Error it returns the
    // scode.
    if (const auto* v = std::get_if<std::int64_t>(&value_)) return *v;
    if (const auto* b = std::get_if<bool>(&value_)) return *b ? -1 : 0;  // VARIANT_TRUE
    conversion_error(type_, VarType::Int64);
}

std::uint64_t Variant::UnsignedValue() const {
    if (const auto* v = std::get_if<std::uint64_t>(&value_)) return *v;
    conversion_error(type_, VarType::UInt64);
}

double Variant::RealValue() const {
    // Only Single, Double and Date hold a double; every other type raises here.
    if (const auto* v = std::get_if<double>(&value_)) return *v;
    conversion_error(type_, VarType::Double);
}

bool Variant::BooleanValue() const {
    if (const auto* v = std::get_if<bool>(&value_)) return *v;
    conversion_error(type_, VarType::Boolean);
}

const std::u16string& Variant::OleStrValue() const {
    if (const auto* v = std::get_if<std::u16string>(&value_)) return *v;
    conversion_error(type_, VarType::OleStr);
}

const std::string& Variant::StringValue() const {
    if (const auto* v = std::get_if<std::string>(&value_)) return *v;
    conversion_error(type_, VarType::String);
}

std::string Variant::ToText() const {
    // Text follows the process locale: its decimal separator for numbers, and its short date and
    // long time patterns for dates.
    const platform::LocaleSettings& settings = platform::process_settings();
    const char separator = settings.decimal_separator;
    switch (type_) {
        case VarType::Empty:
        case VarType::Null:
            return {};
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::ShortInt:
        case VarType::Byte:
        case VarType::Word:
        case VarType::LongWord:
        case VarType::Int64:
            // All signed integer types share the int64 alternative, so one case formats them all.
            return std::to_string(std::get<std::int64_t>(value_));
        case VarType::UInt64:
            return std::to_string(std::get<std::uint64_t>(value_));
        case VarType::Single:
            return single_text(static_cast<float>(std::get<double>(value_)), separator);
        case VarType::Double:
            return double_text(std::get<double>(value_), separator);
        case VarType::Currency:
            return currency_text(std::get<std::int64_t>(value_), separator);
        case VarType::Date: {
            const double serial = std::get<double>(value_);
            DateTimeParts parts{};
            // A non-finite date, or one outside 01.01.0001 to 31.12.9999, raises instead of giving
            // text.
            if (!split_date(serial, parts)) conversion_error(type_, VarType::String);
            std::string text = render_pattern(settings.short_date_pattern, parts, settings);
            // A date whose whole seconds are 00:00:00 shows only its date; any other time adds the
            // long time pattern.
            if (parts.hour != 0 || parts.minute != 0 || parts.second != 0) {
                text += ' ';
                text += render_pattern(settings.long_time_pattern, parts, settings);
            }
            return text;
        }
        case VarType::OleStr:
            // An OleStr is converted to a byte string through the process ANSI code page.
            return platform::from_utf16(platform::ansi_code_page(), std::get<std::u16string>(value_));
        case VarType::Boolean:
            // These are fixed English words, not taken from the locale.
            return std::get<bool>(value_) ? "True" : "False";
        case VarType::String:
            return std::get<std::string>(value_);
        case VarType::Error:
            break;
    }
    // Reached for Error, and for any type value outside the enum.
    conversion_error(type_, VarType::String);
}

double Variant::ToNumber() const {
    switch (type_) {
        case VarType::Empty:
            return 0;
        case VarType::SmallInt:
        case VarType::Integer:
        case VarType::ShortInt:
        case VarType::Byte:
        case VarType::Word:
        case VarType::LongWord:
        case VarType::Int64:
            return static_cast<double>(std::get<std::int64_t>(value_));
        case VarType::UInt64:
            return static_cast<double>(std::get<std::uint64_t>(value_));
        case VarType::Single:
        case VarType::Double:
        case VarType::Date:
            return std::get<double>(value_);
        case VarType::Currency:
            // A scaled value of 15000 gives 1.5.
            return static_cast<double>(std::get<std::int64_t>(value_)) / 10000.0;
        case VarType::Boolean:
            // True gives -1, matching IntegerValue.
            return std::get<bool>(value_) ? -1.0 : 0.0;
        case VarType::OleStr:
        case VarType::String: {
            double value = 0;
            // An OleStr goes through ToText first, so both string types parse the same byte text
            // with the process decimal separator. Text that is not a number raises below.
            if (parse_number(ToText(), platform::process_settings().decimal_separator, value)) return value;
            break;
        }
        // Null and Error raise, whereas Empty gives 0.
        case VarType::Null:
        case VarType::Error:
            break;
    }
    conversion_error(type_, VarType::Double);
}

bool Variant::ToBoolean() const {
    switch (type_) {
        case VarType::Empty:
            return false;
        case VarType::Boolean:
            return std::get<bool>(value_);
        case VarType::OleStr:
        case VarType::String: {
            const std::string text = ToText();
            // "true", " FALSE " and the like match in any ASCII case after trimming. Other text
            // falls back to a number, nonzero meaning true: "0,0" is false and "2" is true.
            if (equals_ignoring_ascii_case(trim(text), "True")) return true;
            if (equals_ignoring_ascii_case(trim(text), "False")) return false;
            double value = 0;
            if (parse_number(text, platform::process_settings().decimal_separator, value)) return value != 0;
            break;
        }
        case VarType::Null:
        case VarType::Error:
            break;
        default:
            // Numeric types and Date go through ToNumber, so any nonzero value, NaN included, is
            // true.
            return ToNumber() != 0;
    }
    conversion_error(type_, VarType::Boolean);
}

std::string_view type_name(VarType type) {
    switch (type) {
        case VarType::Empty:
            return "Empty";
        case VarType::Null:
            return "Null";
        case VarType::SmallInt:
            return "Smallint";
        case VarType::Integer:
            return "Integer";
        case VarType::Single:
            return "Single";
        case VarType::Double:
            return "Double";
        case VarType::Currency:
            return "Currency";
        case VarType::Date:
            return "Date";
        case VarType::OleStr:
            return "OleStr";
        case VarType::Error:
            return "Error";
        case VarType::Boolean:
            return "Boolean";
        case VarType::ShortInt:
            return "ShortInt";
        case VarType::Byte:
            return "Byte";
        case VarType::Word:
            return "Word";
        case VarType::LongWord:
            return "LongWord";
        case VarType::Int64:
            return "Int64";
        case VarType::UInt64:
            return "UInt64";
        case VarType::String:
            return "String";
    }
    // Reached only for a VarType value outside the enumerators.
    return "Unknown";
}

}  // namespace xls
