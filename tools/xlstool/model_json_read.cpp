// The workbook of a JSON document of docs/xls-json.md (xlstool json2xls).
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <unordered_map>

#include "json_document.hpp"
#include "model_json.hpp"
#include "model_json_parts.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formats/palette.hpp"
#include "xls/model/row_col.hpp"

namespace xlstool {

using json_form::add_areas;
using json_form::area_value;
using json_form::at;
using json_form::bytes_member;
using json_form::fail;
using json_form::is_integer;
using json_form::item;
using json_form::Json;
using json_form::position_of;
using json_form::string_of;
using json_form::text_value;

namespace {

// Runs one step of the reading with the library's failures reported at the place of the document.
template <class Step>
void at_place(const std::string& path, Step step) {
    // Only the library's own exceptions are caught here; its message is in the library code page
    // and is turned into UTF-8. fail never returns, so any other exception, including fail's own,
    // passes through unchanged.
    try {
        step();
    } catch (const xls::EXLSError& error) {
        fail(path, json_form::bytes_to_utf8(error.what()));
    }
}

// Reads an integer of the document into Int and refuses anything outside Int's range. The message
// names that range, e.g. "0..255" for std::uint8_t, so 300 fails as "300 is outside 0..255".
template <class Int>
Int integer_value(const Json& value, const std::string& path) {
    constexpr auto low = std::numeric_limits<Int>::min();
    constexpr auto high = std::numeric_limits<Int>::max();
    const std::string range = std::to_string(low) + ".." + std::to_string(high);
    if (!is_integer(value)) fail(path, "an integer " + range + " expected");
    // A non-negative integer reports IsUint64 and is taken here. This lets a std::uint64_t value
    // above the int64 maximum arrive whole, without going through GetInt64.
    if (value.IsUint64()) {
        const auto number = value.GetUint64();
        if (number > static_cast<std::uint64_t>(high))
            fail(path, std::to_string(number) + " is outside " + range);
        return static_cast<Int>(number);
    }
    // The integer left over here is read as int64. For an unsigned Int, any negative number is
    // refused at once: -1 for std::uint16_t fails as "-1 is outside 0..65535".
    const auto number = value.GetInt64();
    if (number < 0 && low == 0) fail(path, std::to_string(number) + " is outside " + range);
    if constexpr (std::numeric_limits<Int>::is_signed) {
        // Signed targets are checked on both ends, e.g. -40000 for std::int16_t fails against
        // -32768..32767.
        if (number < static_cast<std::int64_t>(low) || number > static_cast<std::int64_t>(high))
            fail(path, std::to_string(number) + " is outside " + range);
    } else {
        if (static_cast<std::uint64_t>(number) > static_cast<std::uint64_t>(high))
            fail(path, std::to_string(number) + " is outside " + range);
    }
    return static_cast<Int>(number);
}

// Accepts integers as well as fractions; an integer comes back as its double value.
double real_value(const Json& value, const std::string& path) {
    if (!value.IsNumber()) fail(path, "a number expected");
    return value.GetDouble();
}

// Builds the cell's value from "type" and "value". Without "type", the type comes from the value:
// none gives empty, a string gives olestr, a bool gives boolean, anything else gives double. So
// {"value": 3} becomes the double 3.0, and {"value": [1]} is refused later by real_value.
xls::Variant value_of_json(const Json& cell, const std::string& path) {
    const Json* value = json_form::member(cell, "value");
    std::string type_text;
    if (const Json* type = json_form::member(cell, "type")) {
        type_text = text_value(*type, path + ".type");
    } else if (value == nullptr) {
        type_text = "empty";
    } else if (value->IsString()) {
        type_text = "olestr";
    } else if (value->IsBool()) {
        type_text = "boolean";
    } else {
        type_text = "double";
    }
    const auto type = json_form::type_of_name(type_text);
    // A name type_of_name does not know is reported at ".type", whether it was given or inferred.
    if (!type) fail(path + ".type", "unknown value type \"" + type_text + "\"");
    const std::string where = path + ".value";
    // An empty cell must not carry a value. It returns a default-constructed Variant, which
    // read_cell leaves unset.
    if (*type == xls::VarType::Empty) {
        if (value != nullptr) fail(where, "an empty cell has no value");
        return {};
    }
    // Every type other than empty needs a value.
    if (value == nullptr) fail(where, "a value of type " + type_text + " expected");
    switch (*type) {
        case xls::VarType::SmallInt:
            return xls::Variant::FromSmallInt(integer_value<std::int16_t>(*value, where));
        case xls::VarType::Integer:
            return xls::Variant::FromInteger(integer_value<std::int32_t>(*value, where));
        case xls::VarType::ShortInt:
            return xls::Variant::FromShortInt(integer_value<std::int8_t>(*value, where));
        case xls::VarType::Byte:
            return xls::Variant::FromByte(integer_value<std::uint8_t>(*value, where));
        case xls::VarType::Word:
            return xls::Variant::FromWord(integer_value<std::uint16_t>(*value, where));
        case xls::VarType::LongWord:
            return xls::Variant::FromLongWord(integer_value<std::uint32_t>(*value, where));
        case xls::VarType::Int64:
            return xls::Variant::FromInt64(integer_value<std::int64_t>(*value, where));
        case xls::VarType::UInt64:
            return xls::Variant::FromUInt64(integer_value<std::uint64_t>(*value, where));
        case xls::VarType::Single:
            return xls::Variant::FromSingle(static_cast<float>(real_value(*value, where)));
        case xls::VarType::Double:
            return xls::Variant::FromDouble(real_value(*value, where));
        case xls::VarType::Currency: {
            // Currency keeps four decimals as a scaled integer: 1.23456 becomes 12345.6 and then
            // llround gives 12346. The bound keeps the result within long long, and the negated
            // comparison also refuses a NaN.
            const double scaled = real_value(*value, where) * 10000.0;
            if (!(std::fabs(scaled) < 9.2e18)) fail(where, "a currency amount out of range");
            return xls::Variant::FromCurrency(std::llround(scaled));
        }
        case xls::VarType::Date: {
            // A number is taken as the serial itself, without a range check; only a text goes
            // through date_serial.
            if (value->IsNumber()) return xls::Variant::FromDate(value->GetDouble());
            const auto serial = json_form::date_serial(text_value(*value, where));
            if (!serial)
                fail(where, "a date YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS, or a serial number, expected");
            return xls::Variant::FromDate(*serial);
        }
        case xls::VarType::OleStr:
            return xls::Variant::FromOleStr(json_form::utf8_to_utf16(text_value(*value, where)));
        case xls::VarType::String: {
            // The byte-string type holds code-page text. A character the code page lacks is
            // refused rather than replaced, and the message points to olestr.
            const auto bytes = json_form::utf8_to_bytes(text_value(*value, where));
            if (!bytes) fail(where, "the text has characters outside the library code page; use type olestr");
            return xls::Variant::FromString(*bytes);
        }
        case xls::VarType::Boolean:
            if (!value->IsBool()) fail(where, "true or false expected");
            return xls::Variant::FromBoolean(value->GetBool());
        // A type that type_of_name names but this switch does not build is reported like an
        // unknown one.
        default:
            fail(path + ".type", "unknown value type \"" + type_text + "\"");
    }
}

// Applies one row or column entry to its record. Record is the row type when row is true. sized is
// true when the entry states its size ("height" for a row; "width" or "width_px" for a column),
// and it also sets the default of "custom_size".
template <class Record>
void apply_row_col(xls::TWorkbook& workbook, Record& record, const Json& item, bool row,
                   const std::string& path) {
    const char* size_key = row ? "height" : "width";
    const bool sized = json_form::member(item, size_key) != nullptr ||
                       (!row && json_form::member(item, "width_px") != nullptr);
    if constexpr (std::is_same_v<Record, xls::TRow>) {
        if (sized) {
            // sized means "height" is present here, so the absent value 0 is never used. The
            // negated range test also refuses a NaN.
            const double height = json_form::number_member(item, "height", path, 0);
            if (!(height >= 0 && height <= 409.5))
                fail(path + ".height", "a height of 0..409.5 points expected");
            record.SetHeight(height);
        }
    } else {
        // "width" in characters wins over "width_px" when both are given; "width_px" is used only
        // without "width".
        if (json_form::member(item, "width") != nullptr) {
            const double width = json_form::number_member(item, "width", path, 0);
            if (!(width >= 0 && width <= 255)) fail(path + ".width", "a width of 0..255 characters expected");
            record.SetWidth(width);
        } else if (sized) {
            record.SetWidthPx(static_cast<std::int32_t>(
                json_form::integer_member(item, "width_px", path, 0, 255 * 9 + 7, 0)));
        }
    }
    // Without "custom_size" the flag follows sized. A sized entry keeps the custom size; an
    // unsized one, or an explicit false, has ClearCustomSize called on it.
    if (!json_form::bool_member(item, "custom_size", path, sized)) record.ClearCustomSize();
    // "hidden" and "collapsed" are only ever switched on. A false or absent key leaves the
    // record's current state as it is.
    if (json_form::bool_member(item, "hidden", path, false)) record.SetHidden(true);
    // The outline level is always written, 0 when absent, within 0..7.
    record.SetOutlineLevel(
        static_cast<std::uint8_t>(json_form::integer_member(item, "outline_level", path, 0, 7, 0)));
    if (json_form::bool_member(item, "collapsed", path, false)) record.SetCollapsed(true);
    // Row and column formats are never treated as inside a merged area; false is passed for
    // merged_cell.
    if (const Json* format = json_form::member(item, "format"))
        record.SetXFIndex(json_form::format_of_json(workbook, *format, false, path + ".format"));
    // The owner is told of the record once all its properties are set; cells go through
    // Cells().Notify the same way.
    record.Owner().Notify(record);
}

// Refuses a second entry for the same cell, row or column: the later one would silently replace the
// earlier.
class SeenOnce {
public:
    // list_path and what only build the message. A duplicate reads like "rows[5]: a second entry
    // for row 3 (the first is rows[1])", with the paths made by at.
    SeenOnce(std::string list_path, std::string what)
        : list_path_(std::move(list_path)), what_(std::move(what)) {}
    void Check(std::uint32_t key, std::size_t index, const std::string& label) {
        // emplace keeps the first index for a key, so found->second always names the earliest
        // entry.
        const auto [found, added] = first_.emplace(key, index);
        if (!added)
            fail(at(list_path_, index), "a second entry for " + what_ + " " + label + " (the first is " +
                                            at(list_path_, found->second) + ")");
    }

private:
    std::string list_path_;
    std::string what_;
    std::unordered_map<std::uint32_t, std::size_t> first_;
};

// A rectangle of that one cell, so area_text gives a single-cell name such as "B3" rather than an
// area.
std::string cell_label(std::uint16_t row, std::uint8_t col) {
    return json_form::area_text({row, row, col, col, 0});
}

// Columns are read before rows. Each entry must have "index": the absent value -1 lies outside the
// accepted range and is turned into the "expected" failure. The duplicate check runs before the
// record is touched.
void read_rows_and_columns(xls::TSheet& sheet, const Json& json, const std::string& path) {
    const Json& columns = json_form::array_member(json, "columns", path);
    SeenOnce seen_columns(path + ".columns", "column");
    for (std::size_t i = 0; i < columns.Size(); ++i) {
        const std::string where = at(path + ".columns", i);
        json_form::check_keys(
            item(columns, i), where,
            {"index", "width", "width_px", "custom_size", "hidden", "outline_level", "collapsed", "format"});
        const auto index = json_form::integer_member(item(columns, i), "index", where, 0, 255, -1);
        if (index < 0) fail(where, "\"index\" expected");
        seen_columns.Check(static_cast<std::uint32_t>(index), i, std::to_string(index));
        // Item(index) gives the column's record, which then receives every property of the entry.
        apply_row_col(sheet.Workbook(), sheet.Columns().Item(index), item(columns, i), false, where);
    }
    const Json& rows = json_form::array_member(json, "rows", path);
    SeenOnce seen_rows(path + ".rows", "row");
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        const std::string where = at(path + ".rows", i);
        json_form::check_keys(
            item(rows, i), where,
            {"index", "height", "custom_size", "hidden", "outline_level", "collapsed", "format"});
        const auto index = json_form::integer_member(item(rows, i), "index", where, 0, 65535, -1);
        if (index < 0) fail(where, "\"index\" expected");
        seen_rows.Check(static_cast<std::uint32_t>(index), i, std::to_string(index));
        apply_row_col(sheet.Workbook(), sheet.Rows().Item(index), item(rows, i), true, where);
    }
}

// A cell whose format stated "extra_flag" itself. read_sheet sets its format position again after
// the ranges are merged, because merging sets the flag on every cell of a merged area.
struct ExplicitMergeFlag {
    std::uint16_t row;
    std::uint8_t col;
    std::uint32_t xf_index;
};

// Reads the raw "ranges" array, because cells are read before read_ranges checks it. Malformed
// entries, non-bool "merged", non-string or invalid rect texts are skipped here; read_ranges
// reports them later.
bool inside_merged_ranges(const Json& ranges, std::uint16_t row, std::uint8_t col) {
    if (!ranges.IsArray()) return false;
    for (const Json& range : ranges.GetArray()) {
        const Json* merged = range.IsObject() ? json_form::member(range, "merged") : nullptr;
        if (merged == nullptr || !merged->IsBool() || !merged->GetBool()) continue;
        const Json* rects = json_form::member(range, "rects");
        if (rects == nullptr || !rects->IsArray()) continue;
        for (const Json& text : rects->GetArray()) {
            if (!text.IsString()) continue;
            const auto rect = json_form::area_of_text(string_of(text));
            // A cell inside any area of any merged range counts, even when several ranges overlap.
            if (rect && rect->Contains(row, col)) return true;
        }
    }
    return false;
}

// Reads the full form of a cell entry. The cell is created even when the value is empty, so an
// entry with only a format or a formula still gives a cell. Notify comes last, after every
// property is set.
void read_cell(xls::TSheet& sheet, const Json& item, const Json& ranges, const std::string& where,
               std::vector<ExplicitMergeFlag>& explicit_flags) {
    const auto [row, col] = position_of(item, where);
    const xls::Variant value = value_of_json(item, where);
    xls::TCell& cell = sheet.Cells().Cell(row, col);
    if (!value.IsEmpty()) cell.SetValue(value);
    if (json_form::member(item, "formula") != nullptr) {
        std::string formula = bytes_member(item, "formula", where);
        // Only one leading '=' is dropped: "=SUM(A1)" is stored as "SUM(A1)".
        if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);
        cell.SetFormula(formula);
    }
    if (json_form::member(item, "hyperlink") != nullptr) {
        cell.SetHyperlink(json_form::utf8_to_utf16(json_form::text_member(item, "hyperlink", where)));
        // "hyperlink_kind" is read only together with "hyperlink", in 0..4. A kind of 0 leaves the
        // cell's kind as the library set it.
        const auto kind = json_form::integer_member(item, "hyperlink_kind", where, 0, 4, 0);
        if (kind != 0) cell.SetHyperlinkKind(static_cast<std::uint8_t>(kind));
    }
    if (json_form::member(item, "rich_text") != nullptr)
        cell.SetRichText(bytes_member(item, "rich_text", where));
    if (const Json* format = json_form::member(item, "format")) {
        // Whether the cell lies in a merged area changes how format_of_json treats the merge flag,
        // so the same format object can give two positions.
        const bool merged = inside_merged_ranges(ranges, row, col);
        const std::uint32_t xf =
            json_form::format_of_json(sheet.Workbook(), *format, merged, where + ".format");
        cell.SetXFIndex(xf);
        // has_key counts a null "extra_flag" too: any stated flag, even null, is put back after
        // merging.
        if (json_form::has_key(*format, "extra_flag")) explicit_flags.push_back({row, col, xf});
    }
    sheet.Cells().Notify(cell);
}

// Where the cells of a sheet are when the document left them in the text.
struct CellsInText {
    // in is a reference, so the JsonInput must live for the whole sheet; json_to_workbook's lives
    // through its sheet loop. offset is where the sheet's cells array starts in the text.
    json_form::JsonInput& in;
    std::size_t offset;
};

// Refuses a second entry for the same cell. One bit per cell of the sheet; the first entry's position
// is looked for again only when a second one comes.
class CellsSeenOnce {
public:
    // One bit for each of the 65536 × 256 cells: 262144 words of 64 bits, allocated once per
    // sheet.
    CellsSeenOnce() : seen_(std::size_t{65536} * 256 / 64) {}
    // True when the cell was seen before.
    bool Check(std::uint16_t row, std::uint8_t col) {
        // Row in the high bits and column in the low 8: row 3, column 5 gives bit 773, that is
        // word 12, bit 5.
        const std::size_t bit = std::size_t{row} << 8 | col;
        std::uint64_t& word = seen_[bit / 64];
        const std::uint64_t mask = std::uint64_t{1} << (bit % 64);
        const bool seen = (word & mask) != 0;
        // Every call marks the cell, so the first call for a cell returns false and later ones
        // return true.
        word |= mask;
        return seen;
    }

private:
    std::vector<std::uint64_t> seen_;
};

// The formats of cells, looked up once per distinct format object. A format's position depends only on
// its properties and the tables it is looked up in, which only grow, except when a number format code
// is given a new text: the positions known so far are then forgotten. The key of a format is its text
// as the document has it, or for a format of the document's tree its values with their types.
class FormatCache {
public:
    // The key of a format of the tree, and of a format's text.
    const std::string& KeyOf(const Json& format, bool merged) {
        // The first letter keeps tree keys ('v') apart from text keys ('t'), and the second keeps
        // merged cells ('m') apart from the others ('-'). The returned reference is the key_
        // buffer, which the next KeyOf overwrites.
        key_.assign(merged ? "vm" : "v-");
        add_key(format);
        return key_;
    }
    const std::string& KeyOf(std::string_view text, bool merged) {
        // Texts that differ only in spacing or member order get different keys. They are only
        // looked up separately and reach the same position.
        key_.assign(merged ? "tm" : "t-");
        key_.append(text);
        return key_;
    }

    // A format's position and whether it states the merge flag.
    struct Known {
        // The position in the XF table.
        std::uint32_t position;
        // True when the format stated "extra_flag", so that the cell is recorded for setting again
        // after the merges.
        bool explicit_flag;
    };

    // The pointer is into the map. It holds until the next Store or Notice changes the map, so
    // callers copy the value before either.
    const Known* Find(const std::string& key) const {
        const auto found = positions_.find(key);
        return found == positions_.end() ? nullptr : &found->second;
    }

    // Forgets the positions known when a format looked up elsewhere gives a number format code
    // another text.
    void Notice(xls::TWorkbook& workbook, const Json& format) {
        // Used for formats that the full reading passes to format_of_json directly, outside Store,
        // so that the cache still learns when a code gets a new text.
        if (format.IsObject() && replaces_number_format(workbook, format)) positions_.clear();
    }

    // Looks the format up in the workbook (adding it when new) and keeps its position under the key.
    Known Store(xls::TWorkbook& workbook, const std::string& key, const Json& format, bool merged,
                const std::string& path) {
        // Checked before format_of_json, because afterwards the code already has the new text and
        // the comparison would no longer show the change.
        const bool replaces = replaces_number_format(workbook, format);
        const Known known{json_form::format_of_json(workbook, format, merged, path),
                          json_form::has_key(format, "extra_flag")};
        // Cleared before the new entry goes in, so the format just stored stays known.
        if (replaces) positions_.clear();
        positions_.emplace(key, known);
        return known;
    }

private:
    // The value with its type, so that two values of one key are the same value.
    void add_key(const Json& value) {
        // Every value carries a type letter, and strings also carry a length prefix. So "ab" then
        // "c" differs from "a" then "bc", and 1 ('i') differs from 1.0 ('d').
        const auto add_bytes = [this](const void* bytes, std::size_t size) {
            key_.append(static_cast<const char*>(bytes), size);
        };
        if (value.IsObject()) {
            key_.push_back('{');
            for (auto entry = value.MemberBegin(); entry != value.MemberEnd(); ++entry) {
                add_key(entry->name);
                add_key(entry->value);
            }
            key_.push_back('}');
        } else if (value.IsArray()) {
            key_.push_back('[');
            for (const Json& element : value.GetArray()) add_key(element);
            key_.push_back(']');
        } else if (value.IsString()) {
            const std::uint32_t size = value.GetStringLength();
            key_.push_back('s');
            add_bytes(&size, sizeof size);
            key_.append(value.GetString(), size);
        } else if (value.IsInt64()) {
            const std::int64_t number = value.GetInt64();
            key_.push_back('i');
            add_bytes(&number, sizeof number);
        } else if (value.IsUint64()) {
            const std::uint64_t number = value.GetUint64();
            key_.push_back('u');
            add_bytes(&number, sizeof number);
        } else if (value.IsDouble()) {
            const double number = value.GetDouble();
            key_.push_back('d');
            add_bytes(&number, sizeof number);
        } else if (value.IsBool()) {
            key_.push_back(value.GetBool() ? 't' : 'f');
        } else {
            key_.push_back('n');
        }
    }

    // True when the format gives a number format code that has another text now.
    static bool replaces_number_format(xls::TWorkbook& workbook, const Json& format) {
        // Only a format with both a "format_code" (as an unsigned 0..65535) and a "number_format"
        // text can rename a code.
        const Json* code = json_form::member(format, "format_code");
        const Json* text = json_form::member(format, "number_format");
        if (code == nullptr || text == nullptr || !code->IsUint() || code->GetUint() > 0xFFFF ||
            !text->IsString())
            return false;  // a code alone finds its format; a wrong one is refused
        // FindCode gives a negative position for a code the table does not have yet, which counts
        // as no replacement.
        const std::int32_t position =
            workbook.NumberFormats().FindCode(static_cast<std::uint16_t>(code->GetUint()));
        return position >= 0 && workbook.NumberFormats().Item(position).FormatString !=
                                    json_form::utf8_to_utf16(json_form::view_of(*text));
    }

    // Reused for every key; its contents are copied into positions_ only when Store keeps them.
    std::string key_;
    // Key to known position; cleared as a whole whenever a number format code is given another
    // text.
    std::unordered_map<std::string, Known> positions_;
};

// A cell entry of the common shape: "row" and "col", a "type" of double, integer, olestr, date or
// boolean with its "value", and a "format" object, each once and none null. The format is a value of
// the tree or a text of the document.
struct QuickCell {
    // Row 0..65535 and column 0..255, taken only from an unsigned "row" and "col"; "ref" sends the
    // entry to the full reading.
    std::uint16_t row = 0;
    std::uint8_t col = 0;
    xls::Variant value;
    // Set for a format of the tree. format_text is set instead when the entry comes from the text,
    // and it is parsed only when its key is not yet known.
    const Json* format = nullptr;
    std::string_view format_text;
};

// The members of an entry of the common shape, each in its place; false for another key, a key given
// twice or a null.
struct QuickMembers {
    const Json* row = nullptr;
    const Json* col = nullptr;
    const Json* type = nullptr;
    const Json* value = nullptr;
    bool format = false;

    // Accepts only the four keys; "format" is handled by the callers. A second occurrence, a null
    // value or any other key returns false, which sends the entry to the full reading.
    bool Take(std::string_view key, const Json* item) {
        const Json** slot = key == "row"     ? &row
                            : key == "col"   ? &col
                            : key == "type"  ? &type
                            : key == "value" ? &value
                                             : nullptr;
        if (slot == nullptr || *slot != nullptr || item->IsNull()) return false;
        *slot = item;
        return true;
    }
};

// The position and value of an entry of the common shape, which the full reading would take without
// a word; false for any other entry, which the full reading then reads (and refuses when it is wrong).
bool read_quick_value(const QuickMembers& members, QuickCell& cell) {
    const Json* row = members.row;
    const Json* col = members.col;
    const Json* type = members.type;
    const Json* value = members.value;
    if (row == nullptr || col == nullptr || type == nullptr || value == nullptr) return false;
    if (!row->IsUint() || row->GetUint() > 65535 || !col->IsUint() || col->GetUint() > 255) return false;
    if (!type->IsString()) return false;
    // row and col are written before the type is checked. After a false return they are stale, but
    // the full reading reads the entry again from the start.
    cell.row = static_cast<std::uint16_t>(row->GetUint());
    cell.col = static_cast<std::uint8_t>(col->GetUint());
    const std::string_view type_text = json_form::view_of(*type);
    if (type_text == "double") {
        if (!value->IsNumber()) return false;
        cell.value = xls::Variant::FromDouble(value->GetDouble());
    } else if (type_text == "integer") {
        if (!value->IsInt()) return false;
        cell.value = xls::Variant::FromInteger(value->GetInt());
    } else if (type_text == "olestr") {
        if (!value->IsString()) return false;
        cell.value = xls::Variant::FromOleStr(json_form::utf8_to_utf16(json_form::view_of(*value)));
    } else if (type_text == "date") {
        if (value->IsNumber()) {
            cell.value = xls::Variant::FromDate(value->GetDouble());
        } else {
            if (!value->IsString()) return false;
            const auto serial = json_form::date_serial(json_form::view_of(*value));
            if (!serial) return false;
            cell.value = xls::Variant::FromDate(*serial);
        }
    } else if (type_text == "boolean") {
        if (!value->IsBool()) return false;
        cell.value = xls::Variant::FromBoolean(value->GetBool());
    } else {
        return false;
    }
    return true;
}

// A cell entry of the tree.
bool read_quick_cell(const Json& entry, QuickCell& cell) {
    cell.format = nullptr;
    cell.format_text = {};
    if (!entry.IsObject()) return false;
    QuickMembers members;
    for (auto member = entry.MemberBegin(); member != entry.MemberEnd(); ++member) {
        const std::string_view key = json_form::view_of(member->name);
        if (key == "format") {
            if (cell.format != nullptr || !member->value.IsObject()) return false;
            cell.format = &member->value;
        } else if (!members.Take(key, &member->value)) {
            return false;
        }
    }
    return read_quick_value(members, cell);
}

// A cell entry read straight from the text.
bool read_quick_cell(const json_form::FlatObject& entry, QuickCell& cell) {
    cell.format = nullptr;
    cell.format_text = {};
    QuickMembers members;
    bool format = false;
    for (const json_form::FlatMember& member : entry) {
        if (member.key == "format") {
            if (format || member.object.empty()) return false;
            format = true;
            cell.format_text = member.object;
        } else if (!member.object.empty() || !members.Take(member.key, &member.value)) {
            return false;
        }
    }
    return read_quick_value(members, cell);
}

// Reads a sheet's cells either from the tree or, when the loader left them in the text, straight
// from the text at in_text's offset. When quick_reading is true, entries of the common shape skip
// the checks and the value and format reading of read_cell. Returns the cells whose format stated
// the merge flag.
std::vector<ExplicitMergeFlag> read_cells(xls::TSheet& sheet, const Json& json, const std::string& path,
                                          const std::optional<CellsInText>& in_text, bool quick_reading) {
    std::vector<ExplicitMergeFlag> explicit_flags;
    const Json& ranges = json_form::array_member(json, "ranges", path);
    const Json& cells = json_form::array_member(json, "cells", path);
    const std::string list_path = path + ".cells";
    // Calls visit for each cell entry, in the document or in the text.
    const auto for_each_cell =
        [&](const std::function<void(std::size_t, const Json&)>& visit,
            const std::function<bool(std::size_t, const json_form::FlatObject&)>& flat = {}) {
            if (in_text) {
                json_form::read_array_at(in_text->in, in_text->offset, visit, flat);
            } else {
                for (std::size_t i = 0; i < cells.Size(); ++i) visit(i, json_form::item(cells, i));
            }
        };
    CellsSeenOnce seen;
    FormatCache formats;
    QuickCell quick;
    // Called only when a cell's bit is already set. It walks the entries again from the start to
    // name the first one with that position, so the walk costs nothing unless a duplicate exists.
    const auto refuse_second = [&](std::size_t i, std::uint16_t row, std::uint8_t col) {
        // The entries before this one all have a position.
        std::size_t first = 0;
        bool found = false;
        try {
            for_each_cell([&](std::size_t k, const Json& earlier) {
                if (!found && position_of(earlier, at(list_path, k)) == std::pair{row, col}) {
                    first = k;
                    found = true;
                    // The throw ends the walk at the first match, since for_each_cell cannot be
                    // stopped otherwise; the catch below takes it.
                    throw std::out_of_range("found");
                }
            });
        } catch (const std::out_of_range&) {
        }
        fail(at(list_path, i), "a second entry for cell " + cell_label(row, col) + " (the first is " +
                                   at(list_path, first) + ")");
    };
    // Gives the cell the quick entry's value and format; the format, when it is a text, is read here.
    rapidjson::Document format_tree;
    // Returns false only when a format text does not parse to an object, and then the full reading
    // takes the entry. The format is resolved before seen.Check, so that a false return leaves the
    // cell unmarked and the full reading does not take its own entry for a second one.
    const auto apply_quick = [&](std::size_t i) {
        bool merged = false;
        const FormatCache::Known* known = nullptr;
        const std::string* key = nullptr;
        if (quick.format != nullptr || !quick.format_text.empty()) {
            merged = inside_merged_ranges(ranges, quick.row, quick.col);
            key = quick.format != nullptr ? &formats.KeyOf(*quick.format, merged)
                                          : &formats.KeyOf(quick.format_text, merged);
            known = formats.Find(*key);
            if (known == nullptr && quick.format == nullptr) {
                // The one format_tree is reused. Each Parse replaces its contents, and
                // quick.format points into it only until the next miss. Full precision keeps
                // doubles as the text gives them, so the parsed values match their keys.
                format_tree.Parse<rapidjson::kParseFullPrecisionFlag>(quick.format_text.data(),
                                                                      quick.format_text.size());
                if (format_tree.HasParseError() || !format_tree.IsObject()) return false;
                quick.format = &format_tree;
            }
        }
        if (seen.Check(quick.row, quick.col)) refuse_second(i, quick.row, quick.col);
        // A library failure while setting the value or format is reported at the entry's path.
        try {
            xls::TCell& target = sheet.Cells().Cell(quick.row, quick.col);
            target.SetValue(quick.value);
            if (key != nullptr) {
                // A known key uses the stored position; a new one is looked up in the workbook
                // (added when new) by Store and kept.
                const FormatCache::Known format = known != nullptr
                                                      ? *known
                                                      : formats.Store(sheet.Workbook(), *key, *quick.format,
                                                                      merged, at(list_path, i) + ".format");
                target.SetXFIndex(format.position);
                if (format.explicit_flag) explicit_flags.push_back({quick.row, quick.col, format.position});
            }
            sheet.Cells().Notify(target);
        } catch (const xls::EXLSError& error) {
            fail(at(list_path, i), json_form::bytes_to_utf8(error.what()));
        }
        return true;
    };
    // True when the entry was taken by the quick reading.
    const auto read_flat = [&](std::size_t i, const json_form::FlatObject& cell) {
        return read_quick_cell(cell, quick) && apply_quick(i);
    };
    for_each_cell(
        [&](std::size_t i, const Json& cell) {
            // The quick attempt comes first; when it declines, the entry gets the full checks
            // below.
            if (quick_reading && read_quick_cell(cell, quick) && apply_quick(i)) return;
            const std::string where = at(list_path, i);
            json_form::check_keys(cell, where,
                                  {"row", "col", "ref", "type", "value", "formula", "hyperlink",
                                   "hyperlink_kind", "rich_text", "format"});
            const auto [row, col] = position_of(cell, where);
            // A duplicate is refused before any of its properties reach the cell.
            if (seen.Check(row, col)) refuse_second(i, row, col);
            // A full-read format that renames a number format code must clear the cache before
            // read_cell applies it; otherwise the cached positions would keep the old text's
            // formats.
            if (const Json* format = json_form::member(cell, "format"))
                formats.Notice(sheet.Workbook(), *format);
            at_place(where, [&] { read_cell(sheet, cell, ranges, where, explicit_flags); });
        },
        quick_reading ? std::function<bool(std::size_t, const json_form::FlatObject&)>(read_flat) : nullptr);
    // read_sheet sets these formats again once the ranges are merged.
    return explicit_flags;
}

// Each range is added, then named, then given its areas. Merge comes last so that it covers the
// areas just added. Failures of the library are reported at the range's path.
void read_ranges(xls::TSheet& sheet, const Json& json, const std::string& path) {
    const Json& ranges = json_form::array_member(json, "ranges", path);
    for (std::size_t i = 0; i < ranges.Size(); ++i) {
        const std::string where = at(path + ".ranges", i);
        json_form::check_keys(item(ranges, i), where, {"name", "merged", "rects"});
        at_place(where, [&] {
            xls::TRange& range = sheet.Ranges().Add();
            range.SetName(json_form::utf8_to_utf16(json_form::text_member(item(ranges, i), "name", where)));
            add_areas(range, json_form::array_member(item(ranges, i), "rects", where), where + ".rects");
            if (json_form::bool_member(item(ranges, i), "merged", where, false)) range.Merge();
        });
    }
}

// Reads one sheet in a fixed order: properties, rows and columns, cells, ranges (then the stated
// merge flags set again), page setup, page breaks, images, comments and validations. Cells come
// before ranges, which is why cells look at the raw ranges for merging.
void read_sheet(xls::TWorkbook& workbook, const Json& json, const std::string& path,
                const std::optional<CellsInText>& cells_in_text, bool quick) {
    json_form::check_keys(json, path,
                          {"name",
                           "visible",
                           "very_hidden",
                           "protected",
                           "show_grid_lines",
                           "right_to_left",
                           "show_headings",
                           "show_zeros",
                           "frozen_rows",
                           "frozen_columns",
                           "zoom",
                           "page_break_preview",
                           "protection_hash",
                           "protection_flags",
                           "default_row_height",
                           "default_row_flags",
                           "default_column_width",
                           "tab_color",
                           "tab_color_rgb",
                           "columns",
                           "rows",
                           "cells",
                           "ranges",
                           "page_setup",
                           "page_breaks",
                           "images",
                           "comments",
                           "validations"});
    if (json_form::member(json, "name") == nullptr) fail(path, "\"name\" expected");
    const std::u16string name = json_form::utf8_to_utf16(json_form::text_member(json, "name", path));
    xls::TSheet* sheet = nullptr;
    try {
        // A name the library refuses is reported at ".name", before any other property is read.
        sheet = &workbook.Sheets().Items(workbook.Sheets().Add(name));
    } catch (const xls::EXLSError& error) {
        fail(path + ".name", json_form::bytes_to_utf8(error.what()));
    }
    sheet->Visible = json_form::bool_member(json, "visible", path, true);
    sheet->VeryHidden = json_form::bool_member(json, "very_hidden", path, false);
    // "visible" defaults to true, so {"very_hidden": true} alone is refused; the document must
    // also give "visible": false.
    if (sheet->VeryHidden && sheet->Visible)
        fail(path + ".very_hidden", "a very hidden sheet is not visible");
    sheet->Protected = json_form::bool_member(json, "protected", path, false);
    sheet->ShowGridLines = json_form::bool_member(json, "show_grid_lines", path, true);
    sheet->RightToLeft = json_form::bool_member(json, "right_to_left", path, false);
    sheet->ShowHeadings = json_form::bool_member(json, "show_headings", path, true);
    sheet->ShowZeros = json_form::bool_member(json, "show_zeros", path, true);
    sheet->FrozenRows =
        static_cast<std::uint16_t>(json_form::integer_member(json, "frozen_rows", path, 0, 65535, 0));
    sheet->FrozenColumns =
        static_cast<std::uint8_t>(json_form::integer_member(json, "frozen_columns", path, 0, 255, 0));
    // "zoom" is 100 when absent, within 0..255.
    sheet->Zoom = static_cast<std::uint8_t>(json_form::integer_member(json, "zoom", path, 0, 255, 100));
    sheet->PageBreakPreview = json_form::bool_member(json, "page_break_preview", path, false);
    sheet->ProtectionHash =
        static_cast<std::uint16_t>(json_form::integer_member(json, "protection_hash", path, 0, 65535, 0));
    sheet->ProtectionFlags = static_cast<std::uint16_t>(
        json_form::integer_member(json, "protection_flags", path, 0, 65535, 0x4400));
    // The same limit of 0..409.5 points as a row's height, with the library's default height when
    // absent.
    const double default_height =
        json_form::number_member(json, "default_row_height", path, xls::kDefaultRowHeightPoints);
    if (!(default_height >= 0 && default_height <= 409.5))
        fail(path + ".default_row_height", "a height of 0..409.5 points expected");
    sheet->DefaultRowHeight = default_height;
    sheet->DefaultRowFlags =
        static_cast<std::uint8_t>(json_form::integer_member(json, "default_row_flags", path, 0, 15, 0));
    sheet->DefaultColumnWidth = static_cast<std::uint16_t>(
        json_form::integer_member(json, "default_column_width", path, 0, 255, xls::kDefaultColumnWidthChars));
    // Accepted only as 1..58; an absent key gives 0, a value the document cannot state.
    sheet->TabColor = static_cast<std::uint8_t>(json_form::integer_member(json, "tab_color", path, 1, 58, 0));
    if (const json_form::Json* rgb = json_form::member(json, "tab_color_rgb")) {
        // A non-string or malformed colour gives nullopt and is refused.
        const auto value = rgb->IsString() ? json_form::rgb_of_text(string_of(*rgb)) : std::nullopt;
        if (!value) fail(path + ".tab_color_rgb", "a colour \"#RRGGBB\" expected");
        sheet->TabColorRGB = *value;
    }

    read_rows_and_columns(*sheet, json, path);
    const std::vector<ExplicitMergeFlag> explicit_flags =
        read_cells(*sheet, json, path, cells_in_text, quick);
    read_ranges(*sheet, json, path);
    // The merge gave every cell of its areas the merge flag; a flag the document states wins.
    for (const ExplicitMergeFlag& flag : explicit_flags)
        sheet->Cells().Cell(flag.row, flag.col).SetXFIndex(flag.xf_index);
    if (const Json* setup = json_form::member(json, "page_setup"))
        json_form::read_page_setup(sheet->PageSetup(), *setup, path + ".page_setup");
    // Each break needs a position; breaks are added in document order, and duplicates are not
    // checked here.
    const Json& breaks = json_form::array_member(json, "page_breaks", path);
    for (std::size_t i = 0; i < breaks.Size(); ++i) {
        const std::string where = at(path + ".page_breaks", i);
        json_form::check_keys(item(breaks, i), where, {"row", "col", "ref"});
        const auto [row, col] = position_of(item(breaks, i), where);
        sheet->PageBreaks().Add(row, col);
    }
    json_form::read_images(*sheet, json, path);
    json_form::read_comments(*sheet, json, path);
    json_form::read_validations(*sheet, json, path);
}

// The defaults are the settings' current values, so an absent key leaves that setting as it was.
void read_calculation(xls::TCalcSettings& calc, const Json& json, const std::string& path) {
    json_form::check_keys(json, path,
                          {"mode", "iterate", "max_iterations", "max_change", "r1c1", "recalc_before_save",
                           "precision_as_displayed"});
    if (const Json* mode = json_form::member(json, "mode")) {
        // A non-string "mode" becomes the empty text and fails like an unknown name.
        const std::string text = mode->IsString() ? string_of(*mode) : std::string();
        if (text == "manual")
            calc.CalcMode = xls::TCalcSettings::kManual;
        else if (text == "automatic")
            calc.CalcMode = xls::TCalcSettings::kAutomatic;
        else if (text == "automatic_except_tables")
            calc.CalcMode = xls::TCalcSettings::kAutomaticExceptTables;
        else
            fail(path + ".mode", "\"manual\", \"automatic\" or \"automatic_except_tables\" expected");
    }
    calc.Iterate = json_form::bool_member(json, "iterate", path, calc.Iterate);
    calc.MaxIterations = static_cast<std::uint16_t>(
        json_form::integer_member(json, "max_iterations", path, 0, 65535, calc.MaxIterations));
    const double change = json_form::number_member(json, "max_change", path, calc.MaxChange);
    // The negated comparison also refuses a NaN.
    if (!(change >= 0)) fail(path + ".max_change", "a number of 0 or more expected");
    calc.MaxChange = change;
    // The document states "r1c1", the opposite of A1References. With A1References true the default
    // is false; "r1c1": true sets A1References to false.
    calc.A1References = !json_form::bool_member(json, "r1c1", path, !calc.A1References);
    calc.RecalcBeforeSave = json_form::bool_member(json, "recalc_before_save", path, calc.RecalcBeforeSave);
    calc.PrecisionAsDisplayed =
        json_form::bool_member(json, "precision_as_displayed", path, calc.PrecisionAsDisplayed);
}

}  // namespace

void json_to_workbook(std::istream& stream, xls::TXLSFile& file, const JsonReadOptions& options) {
    json_form::JsonInput in(stream, options.block_size);
    const std::unique_ptr<json_form::LoadedDocument> loaded = json_form::load_document(in, options.quick);
    const Json& document = loaded->document;
    json_form::check_keys(
        document, "",
        {"date_1904", "protected", "protection_hash", "calculation", "palette", "sheets", "names"});
    // Cleared only after the top-level keys are checked.
    file.Clear();
    xls::TWorkbook& workbook = file.Workbook();
    workbook.Date1904 = json_form::bool_member(document, "date_1904", "", false);
    workbook.Protected = json_form::bool_member(document, "protected", "", false);
    if (const Json* calculation = json_form::member(document, "calculation"))
        read_calculation(workbook.Calculation, *calculation, "calculation");
    if (json_form::member(document, "palette") != nullptr) {
        const Json& palette = json_form::array_member(document, "palette", "");
        // Exactly 56 entries. All are checked before any is set, so a bad entry leaves the process
        // palette unchanged.
        if (palette.Size() != 56) fail("palette", "56 colours \"#RRGGBB\" expected");
        std::array<std::uint32_t, 56> entries{};
        for (std::size_t i = 0; i < palette.Size(); ++i) {
            const auto rgb = item(palette, i).IsString() ? json_form::rgb_of_text(string_of(item(palette, i)))
                                                         : std::nullopt;
            if (!rgb) fail(at("palette", i), "a colour \"#RRGGBB\" expected");
            entries[i] = *rgb;
        }
        // The palette is the process's: it is set before any colour of the document is looked up.
        for (std::size_t i = 0; i < entries.size(); ++i)
            xls::set_palette_entry(static_cast<int>(i + 1), entries[i]);
    }
    workbook.ProtectionHash =
        static_cast<std::uint16_t>(json_form::integer_member(document, "protection_hash", "", 0, 65535, 0));
    // "sheets" is required, even when it is empty.
    if (json_form::member(document, "sheets") == nullptr) fail("", "\"sheets\" expected");
    const Json& sheets = json_form::array_member(document, "sheets", "");
    // The writer gives every sheet an entry of the EXTERNSHEET record (6 bytes each after a count of
    // 2), which cannot be continued: more sheets are refused before any of them is built.
    constexpr std::size_t kMaxSheets = (8224 - 2) / 6;
    if (sheets.Size() > kMaxSheets)
        fail("sheets", std::to_string(sheets.Size()) + " sheets; a workbook holds at most " +
                           std::to_string(kMaxSheets) + ", as many as its EXTERNSHEET record can name");
    for (std::size_t i = 0; i < sheets.Size(); ++i) {
        const std::string path = at("sheets", i);
        try {
            std::optional<CellsInText> cells_in_text;
            // A sheet gets a text position only when the loader recorded one for it; otherwise its
            // cells are read from the tree.
            if (i < loaded->cells_at.size() && loaded->cells_at[i])
                cells_in_text.emplace(CellsInText{in, *loaded->cells_at[i]});
            read_sheet(workbook, json_form::item(sheets, i), path, cells_in_text, options.quick);
        } catch (const xls::EXLSError& error) {
            fail(path, json_form::bytes_to_utf8(error.what()));
        }
    }
    // Names come last, after the sheets they refer to.
    json_form::read_names(workbook, document);
}

}  // namespace xlstool
