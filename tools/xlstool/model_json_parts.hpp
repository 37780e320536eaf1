// What the two directions of the workbook's JSON form share: the names of value types, dates as text,
// cell areas in A1 notation, text conversions, base64 and the format properties of cells, rows and
// columns.
#pragma once

#include <rapidjson/document.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "xls/basics/variant.hpp"
#include "xls/formats/font_record.hpp"
#include "xls/formats/xf_record.hpp"
#include "xls/model/page_setup.hpp"
#include "xls/model/range_rects.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xlstool::json_form {

// The documents json2xls reads: RapidJSON's values.
using Json = rapidjson::Value;
using OrderedJson = nlohmann::ordered_json;

// The JSON name of a cell value type ("double", "olestr", ...); empty for a type a cell cannot hold.
std::string_view type_name(xls::VarType type);
std::optional<xls::VarType> type_of_name(std::string_view name);

// An OLE Automation date as "YYYY-MM-DD" or "YYYY-MM-DDTHH:MM:SS" when that text gives back exactly the
// same serial; std::nullopt otherwise (the serial is then written as a number).
std::optional<std::string> date_text(double serial);
std::optional<double> date_serial(std::string_view text);

// "A1:D4" (or "B3" for a single cell) for a rectangle, and back; std::nullopt for a text that is not a
// cell or an area (top-left cell first) of the sheet's 65536 rows and 256 columns.
std::string area_text(const xls::TRangeRect& rect);
std::optional<xls::TRangeRect> area_of_text(std::string_view text);

// Byte strings of the library code page and UTF-16 to UTF-8 and back. utf8_to_bytes gives std::nullopt
// when a character has no place in the code page.
std::string bytes_to_utf8(std::string_view bytes);
std::optional<std::string> utf8_to_bytes(std::string_view utf8);
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view utf8);

// A palette value (red in the low byte) as "#RRGGBB", and back; std::nullopt for any other text.
std::string rgb_text(std::uint32_t rgb);
std::optional<std::uint32_t> rgb_of_text(std::string_view text);

std::string base64_encode(const std::vector<std::uint8_t>& bytes);
std::optional<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// The format properties that differ from a new workbook's default cell format. merged_cell tells that
// the item lies in a merged area, whose cells carry the merge flag (ExtraFlag) without saying so.
OrderedJson format_to_json(xls::TWorkbook& workbook, const xls::TXFRecord& xf, const xls::TFontRecord& font,
                           bool merged_cell);
// The position in the XF table of the format the properties describe (added when new); merged_cell as
// above. path names the object in messages.
std::uint32_t format_of_json(xls::TWorkbook& workbook, const Json& format, bool merged_cell,
                             const std::string& path);

// An integer of the document (no fraction, no exponent), of either sign.
bool is_integer(const Json& value);
// A text value as UTF-8.
std::string string_of(const Json& text);
std::string_view view_of(const Json& text);
// The element of an array.
const Json& item(const Json& array, std::size_t index);
// True when the object has the key, null or not.
bool has_key(const Json& object, std::string_view key);

// A failure at a place of the document.
[[noreturn]] void fail(const std::string& path, const std::string& what);
// Refuses keys outside the list, so that a misspelt property does not pass unnoticed.
void check_keys(const Json& object, const std::string& path, std::initializer_list<std::string_view> keys);
// The member when present and not null.
const Json* member(const Json& object, std::string_view key);
std::int64_t integer_member(const Json& object, std::string_view key, const std::string& path,
                            std::int64_t low, std::int64_t high, std::int64_t absent);
double number_member(const Json& object, std::string_view key, const std::string& path, double absent);
bool bool_member(const Json& object, std::string_view key, const std::string& path, bool absent);
// A UTF-8 text member.
std::string text_member(const Json& object, std::string_view key, const std::string& path);
const Json& array_member(const Json& object, std::string_view key, const std::string& path);
// "path[index]".
std::string at(const std::string& path, std::size_t index);
std::string text_value(const Json& value, const std::string& path);
// A byte-string field of the library: the UTF-8 text in the library code page.
std::string bytes_member(const Json& object, std::string_view key, const std::string& path);
xls::TRangeRect area_value(const Json& value, const std::string& path);
void add_areas(xls::TRangeRects& rects, const Json& areas, const std::string& path);
// The (row, column) of an item given as "row" and "col" or as "ref".
std::pair<std::uint16_t, std::uint8_t> position_of(const Json& item, const std::string& path);

// The parts of a sheet after its cells and ranges, read from the sheet's object.
void read_page_setup(xls::TPageSetup& setup, const Json& json, const std::string& path);
void read_images(xls::TSheet& sheet, const Json& json, const std::string& path);
void read_comments(xls::TSheet& sheet, const Json& json, const std::string& path);
void read_validations(xls::TSheet& sheet, const Json& json, const std::string& path);
// The names of constants and formulas ("names" of the document); after the sheets, which local names
// name.
void read_names(xls::TWorkbook& workbook, const Json& document);

}  // namespace xlstool::json_form
