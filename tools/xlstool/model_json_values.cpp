// Value types, dates, A1 areas, text conversions, base64 and member access of the workbook's JSON form.
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <vector>

#include "model_json.hpp"
#include "model_json_parts.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/date_split.hpp"

namespace xlstool::json_form {

namespace {

// Pairs a variant type with its JSON name; kTypeNames is searched linearly in both directions.
struct TypeName {
    xls::VarType type;
    std::string_view name;
};

// type_name and type_of_name are inverses only while each type and each name appears once here; a
// type missing from the table has no JSON name.
constexpr std::array kTypeNames = std::to_array<TypeName>({
    {xls::VarType::Empty, "empty"},
    {xls::VarType::SmallInt, "smallint"},
    {xls::VarType::Integer, "integer"},
    {xls::VarType::Single, "single"},
    {xls::VarType::Double, "double"},
    {xls::VarType::Currency, "currency"},
    {xls::VarType::Date, "date"},
    {xls::VarType::OleStr, "olestr"},
    {xls::VarType::Boolean, "boolean"},
    {xls::VarType::ShortInt, "shortint"},
    {xls::VarType::Byte, "byte"},
    {xls::VarType::Word, "word"},
    {xls::VarType::LongWord, "longword"},
    {xls::VarType::Int64, "int64"},
    {xls::VarType::UInt64, "uint64"},
    {xls::VarType::String, "string"},
});

// Parses the whole text as an unsigned decimal: empty text, a sign, any trailing character or
// overflow give std::nullopt, while leading zeros pass ("007" gives 7).
std::optional<unsigned> digits(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// The last two decimal digits, zero-padded: 7 gives "07", 123 gives "23".
std::string two_digits(unsigned value) {
    return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// Zero-based column to letters, one or two of them: 0 gives "A", 25 "Z", 26 "AA", 255 "IV" (255 /
// 26 = 9 gives 'I', 255 % 26 = 21 gives 'V').
std::string column_letters(unsigned column) {
    std::string letters;
    if (column >= 26) letters += static_cast<char>('A' + column / 26 - 1);
    letters += static_cast<char>('A' + column % 26);
    return letters;
}

// "B3" as (row 2, column 1).
std::optional<std::pair<std::uint16_t, std::uint8_t>> cell_of_text(std::string_view text) {
    // At most two capital letters are read, as a base-26 number without zero: "AA" = 1 * 26 + 1 =
    // 27, "IV" = 9 * 26 + 22 = 256; lower case and a third letter fail.
    std::size_t i = 0;
    unsigned column = 0;
    while (i < text.size() && i < 2 && text[i] >= 'A' && text[i] <= 'Z') {
        column = column * 26 + static_cast<unsigned>(text[i] - 'A' + 1);
        ++i;
    }
    // No letters, or a column past "IV", is not a cell.
    if (i == 0 || column > 256) return std::nullopt;
    const auto row = digits(text.substr(i));
    // text[i] is read only after digits succeeded, so it exists; a leading zero ("A01") is
    // refused, and rows run 1..65536.
    if (!row || *row < 1 || *row > 65536 || text[i] == '0') return std::nullopt;
    return std::pair{static_cast<std::uint16_t>(*row - 1), static_cast<std::uint8_t>(column - 1)};
}

// A character's position in this string is its 6-bit value, used as an index by the encoder and
// found by the decoder.
constexpr std::string_view kBase64Alphabet =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

}  // namespace

// Linear search; a type with no table entry gives an empty view.
std::string_view type_name(xls::VarType type) {
    for (const TypeName& entry : kTypeNames)
        if (entry.type == type) return entry.name;
    return {};
}

// Exact, case-sensitive match against the table names.
std::optional<xls::VarType> type_of_name(std::string_view name) {
    for (const TypeName& entry : kTypeNames)
        if (entry.name == name) return entry.type;
    return std::nullopt;
}

// Serials outside 0..2958465.99999, NaN and infinities give no text.
std::optional<std::string> date_text(double serial) {
    if (!std::isfinite(serial) || serial < 0 || serial > 2958465.99999) return std::nullopt;
    // The serial is split into whole days, milliseconds of the day and the calendar date.
    const std::optional<xls::SplitDate> split = xls::split_serial(serial, 1000);
    if (!split) return std::nullopt;
    const std::int64_t day = split->days;
    const std::int64_t seconds = split->millisecond_of_day / 1000;
    // Only a serial equal to whole days plus whole seconds gets a text, and this is the formula
    // date_serial uses, so reading the text back gives exactly the same double; anything with a
    // fraction of a second gives std::nullopt.
    if (static_cast<double>(day) + static_cast<double>(seconds) / 86400.0 != serial) return std::nullopt;
    const xls::CivilDate date = split->date;
    // Four-digit years keep the text at 10 or 19 characters, the only lengths date_serial accepts.
    if (date.year < 1000 || date.year > 9999) return std::nullopt;
    std::string text = std::to_string(date.year) + "-" + two_digits(static_cast<unsigned>(date.month)) + "-" +
                       two_digits(static_cast<unsigned>(date.day));
    // Midnight gives the date alone; 1.5, for example, has 43200 seconds and gets "T12:00:00".
    if (seconds != 0) {
        const auto s = static_cast<unsigned>(seconds);
        text += "T" + two_digits(s / 3600) + ":" + two_digits(s / 60 % 60) + ":" + two_digits(s % 60);
    }
    return text;
}

// Accepts "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" and nothing else, with the same formula date_text
// checks against.
std::optional<double> date_serial(std::string_view text) {
    if (text.size() != 10 && text.size() != 19) return std::nullopt;
    if (text[4] != '-' || text[7] != '-') return std::nullopt;
    const auto year = digits(text.substr(0, 4));
    const auto month = digits(text.substr(5, 2));
    const auto day = digits(text.substr(8, 2));
    // The day's upper limit is left to the round trip below.
    if (!year || !month || !day || *year < 1000 || *month < 1 || *month > 12 || *day < 1) return std::nullopt;
    const std::int64_t serial_day =
        xls::days_from_civil(*year, static_cast<int>(*month), static_cast<int>(*day));
    const xls::CivilDate check = xls::civil_from_days(serial_day);
    if (check.month != static_cast<int>(*month) || check.day != static_cast<int>(*day))
        return std::nullopt;  // 31 April and the like
    // A valid date before the start of the serial count is refused.
    if (serial_day < 0) return std::nullopt;
    std::int64_t seconds = 0;
    if (text.size() == 19) {
        if (text[10] != 'T' || text[13] != ':' || text[16] != ':') return std::nullopt;
        const auto hour = digits(text.substr(11, 2));
        const auto minute = digits(text.substr(14, 2));
        const auto second = digits(text.substr(17, 2));
        if (!hour || !minute || !second || *hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
        // For example, 12:30:15 gives 45015 seconds, added as 45015 / 86400 of a day.
        seconds = *hour * 3600 + *minute * 60 + *second;
    }
    return static_cast<double>(serial_day) + static_cast<double>(seconds) / 86400.0;
}

// Zero-based corners to A1 text; rows 0..3 and columns 0..3 give "A1:D4", a single cell gives "B3"
// with no colon.
std::string area_text(const xls::TRangeRect& rect) {
    const std::string first = column_letters(rect.FirstCol) + std::to_string(rect.FirstRow + 1);
    if (rect.FirstRow == rect.LastRow && rect.FirstCol == rect.LastCol) return first;
    return first + ":" + column_letters(rect.LastCol) + std::to_string(rect.LastRow + 1);
}

// Without a colon the whole text is one cell used as both corners; corners given bottom-right
// first ("D4:A1") are refused, not swapped, and a second colon fails in cell_of_text.
std::optional<xls::TRangeRect> area_of_text(std::string_view text) {
    const std::size_t colon = text.find(':');
    const auto first = cell_of_text(text.substr(0, colon));
    const auto last = colon == std::string_view::npos ? first : cell_of_text(text.substr(colon + 1));
    if (!first || !last || first->first > last->first || first->second > last->second) return std::nullopt;
    xls::TRangeRect rect;
    rect.FirstRow = first->first;
    rect.FirstCol = first->second;
    rect.LastRow = last->first;
    rect.LastCol = last->second;
    return rect;
}

// Byte string in the library code page to UTF-8, through UTF-16.
std::string bytes_to_utf8(std::string_view bytes) {
    return platform::utf16_to_utf8(xls::to_utf16(bytes));
}

// A character the code page cannot hold does not survive the round trip, so a changed result means
// the text cannot be stored as bytes.
std::optional<std::string> utf8_to_bytes(std::string_view utf8) {
    const std::u16string text = platform::utf8_to_utf16(std::string(utf8));
    std::string bytes = xls::from_utf16(text);
    if (xls::to_utf16(bytes) != text) return std::nullopt;
    return bytes;
}

std::string utf16_to_utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    return platform::utf8_to_utf16(std::string(utf8));
}

// Each 3 bytes become a 24-bit group written as 4 characters; a last group of n bytes gives n + 1
// characters and '=' padding, so the single byte 0x4D gives "TQ==".
std::string base64_encode(const std::vector<std::uint8_t>& bytes) {
    std::string text;
    // Exact output length: full groups rounded up.
    text.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
        if (n > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
        if (n > 2) group |= bytes[i + 2];
        for (std::size_t k = 0; k < 4; ++k)
            text += k <= n ? kBase64Alphabet[(group >> (18 - 6 * k)) & 0x3F] : '=';
    }
    return text;
}

// Bits are collected 6 per character and a byte is emitted once 8 are held; bits shifted out of
// the top of group are never read, as only the low bits + 8 are used.
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int bits = 0;
    std::size_t padding = 0;
    for (const char c : text) {
        // Line breaks and spaces anywhere are skipped.
        if (c == '\n' || c == '\r' || c == ' ') continue;
        if (c == '=') {
            ++padding;
            continue;
        }
        const std::size_t value = kBase64Alphabet.find(c);
        // A character outside the alphabet, or any alphabet character after an '=', fails.
        if (value == std::string_view::npos || padding != 0) return std::nullopt;
        group = (group << 6) | static_cast<std::uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>((group >> bits) & 0xFF));
        }
    }
    // 6 leftover bits mean one stray character in the last group; 2 or 4 leftover bits are
    // dropped, and missing padding ("TQ") is accepted.
    if (padding > 2 || bits >= 6) return std::nullopt;
    return bytes;
}

// Throws, never returns; with an empty path the message stands alone.
void fail(const std::string& path, const std::string& what) {
    throw JsonFormError(path.empty() ? what : path + ": " + what);
}

// A number written with a fraction or exponent, such as 1.0, is a double in rapidjson and not an
// integer here.
bool is_integer(const Json& value) {
    return value.IsInt64() || value.IsUint64();
}

// Uses the stored length, so embedded NUL characters are kept; the value must be a string.
std::string_view view_of(const Json& text) {
    return {text.GetString(), text.GetStringLength()};
}

std::string string_of(const Json& text) {
    return std::string(view_of(text));
}

const Json& item(const Json& array, std::size_t index) {
    return array[static_cast<rapidjson::SizeType>(index)];
}

std::string quoted_key(std::string_view key) {
    // A long key is quoted by its start, cut before a UTF-8 sequence, so that a message stays one
    // short line whatever the document holds.
    constexpr std::size_t kShown = 64;
    if (key.size() <= kShown) return "\"" + std::string(key) + "\"";
    // Backs up over UTF-8 continuation bytes (10xxxxxx), so the cut lands on the first byte of a
    // sequence and the whole sequence is left out; key[cut] exists because the key is longer than
    // kShown.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    return "\"" + std::string(key.substr(0, cut)) + "...\" (" + std::to_string(key.size()) + " bytes)";
}

// An unknown key is reported before a duplicated one.
void check_keys(const Json& object, const std::string& path, std::initializer_list<std::string_view> keys) {
    if (!object.IsObject()) fail(path, "an object expected");
    // Of several unknown keys the first in byte order is named, whatever the order of the document.
    std::optional<std::string_view> unknown;
    // Each known key once: a second one would silently replace the first.
    std::vector<bool> seen(keys.size());
    // Holds the first known key found a second time, in document order.
    std::optional<std::string_view> twice;
    for (auto entry = object.MemberBegin(); entry != object.MemberEnd(); ++entry) {
        const std::string_view name = view_of(entry->name);
        bool known = false;
        std::size_t index = 0;
        for (const std::string_view key : keys) {
            if (name == key) {
                known = true;
                break;
            }
            ++index;
        }
        if (!known && (!unknown || name < *unknown)) unknown = name;
        if (known) {
            if (seen[index] && !twice) twice = name;
            seen[index] = true;
        }
    }
    if (unknown) fail(path, "unknown property " + quoted_key(*unknown));
    if (twice) fail(path, "the property \"" + std::string(*twice) + "\" is given twice");
}

// Unlike member, a key whose value is null still counts as present.
bool has_key(const Json& object, std::string_view key) {
    if (!object.IsObject()) return false;
    for (auto entry = object.MemberBegin(); entry != object.MemberEnd(); ++entry)
        if (view_of(entry->name) == key) return true;
    return false;
}

// A null value counts as absent, so the typed getters below return their default for "key": null.
const Json* member(const Json& object, std::string_view key) {
    // A key given twice counts with its last value.
    const Json* found = nullptr;
    for (auto entry = object.MemberBegin(); entry != object.MemberEnd(); ++entry)
        if (view_of(entry->name) == key) found = &entry->value;
    if (found == nullptr || found->IsNull()) return nullptr;
    return found;
}

// Absent or null gives absent, which is not checked against low..high.
std::int64_t integer_member(const Json& object, std::string_view key, const std::string& path,
                            std::int64_t low, std::int64_t high, std::int64_t absent) {
    const Json* value = member(object, key);
    if (value == nullptr) return absent;
    const std::string where = path + "." + std::string(key);
    if (!is_integer(*value))
        fail(where, "an integer " + std::to_string(low) + ".." + std::to_string(high) + " expected");
    // Checked before the cast below, which would turn values above the int64 maximum negative and
    // let them pass the range test.
    if (value->IsUint64() && value->GetUint64() > static_cast<std::uint64_t>(high))
        fail(where, std::to_string(value->GetUint64()) + " is outside " + std::to_string(low) + ".." +
                        std::to_string(high));
    const auto number = value->IsUint64() ? static_cast<std::int64_t>(value->GetUint64()) : value->GetInt64();
    // With low 0 and high 255, 300 gives "300 is outside 0..255".
    if (number < low || number > high)
        fail(where,
             std::to_string(number) + " is outside " + std::to_string(low) + ".." + std::to_string(high));
    return number;
}

// Any JSON number, integers included, read as a double.
double number_member(const Json& object, std::string_view key, const std::string& path, double absent) {
    const Json* value = member(object, key);
    if (value == nullptr) return absent;
    if (!value->IsNumber()) fail(path + "." + std::string(key), "a number expected");
    return value->GetDouble();
}

bool bool_member(const Json& object, std::string_view key, const std::string& path, bool absent) {
    const Json* value = member(object, key);
    if (value == nullptr) return absent;
    if (!value->IsBool()) fail(path + "." + std::string(key), "true or false expected");
    return value->GetBool();
}

// Absent or null gives an empty string, the same as "".
std::string text_member(const Json& object, std::string_view key, const std::string& path) {
    const Json* value = member(object, key);
    if (value == nullptr) return {};
    if (!value->IsString()) fail(path + "." + std::string(key), "a text expected");
    return string_of(*value);
}

const Json& array_member(const Json& object, std::string_view key, const std::string& path) {
    // Returned for an absent key so callers can loop over it; being static, the reference stays
    // valid after return.
    static const Json kEmpty(rapidjson::kArrayType);
    const Json* value = member(object, key);
    if (value == nullptr) return kEmpty;
    if (!value->IsArray()) fail(path + "." + std::string(key), "an array expected");
    return *value;
}

// ("sheets", 2) gives "sheets[2]".
std::string at(const std::string& path, std::size_t index) {
    return path + "[" + std::to_string(index) + "]";
}

std::string text_value(const Json& value, const std::string& path) {
    if (!value.IsString()) fail(path, "a text expected");
    return string_of(value);
}

// A byte-string field of the library: the UTF-8 text in the library code page.
std::string bytes_member(const Json& object, std::string_view key, const std::string& path) {
    const std::string text = json_form::text_member(object, key, path);
    const auto bytes = json_form::utf8_to_bytes(text);
    // Any character the code page lacks fails here rather than being stored changed.
    if (!bytes) fail(path + "." + std::string(key), "the text has characters outside the library code page");
    return *bytes;
}

xls::TRangeRect area_value(const Json& value, const std::string& path) {
    const auto rect = json_form::area_of_text(text_value(value, path));
    if (!rect) fail(path, "a cell or an area such as \"A1\" or \"A1:D4\" expected");
    return *rect;
}

// Stops at the first bad element with its indexed path; areas before it have already been added.
void add_areas(xls::TRangeRects& rects, const Json& areas, const std::string& path) {
    if (!areas.IsArray()) fail(path, "an array of areas expected");
    for (std::size_t i = 0; i < areas.Size(); ++i) {
        const xls::TRangeRect rect = area_value(item(areas, i), at(path, i));
        rects.AddRect(rect.FirstRow, rect.LastRow, rect.FirstCol, rect.LastCol);
    }
}

// The (row, column) of an item given as "row" and "col" or as "ref".
std::pair<std::uint16_t, std::uint8_t> position_of(const Json& item, const std::string& path) {
    // When "ref" is given, "row" and "col" are not read.
    if (const Json* ref = json_form::member(item, "ref")) {
        const auto rect = json_form::area_of_text(text_value(*ref, path + ".ref"));
        // "B3:B3" passes too, as its corners are equal.
        if (!rect || rect->FirstRow != rect->LastRow || rect->FirstCol != rect->LastCol)
            fail(path + ".ref", "a cell such as \"B3\" expected");
        return {rect->FirstRow, rect->FirstCol};
    }
    // Checked first because integer_member's default of 0 would otherwise hide a missing key.
    if (json_form::member(item, "row") == nullptr || json_form::member(item, "col") == nullptr)
        fail(path, "\"row\" and \"col\" (or \"ref\") expected");
    return {static_cast<std::uint16_t>(json_form::integer_member(item, "row", path, 0, 65535, 0)),
            static_cast<std::uint8_t>(json_form::integer_member(item, "col", path, 0, 255, 0))};
}

}  // namespace xlstool::json_form
