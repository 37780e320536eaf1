// The workbook as the JSON document of docs/xls-json.md (xlstool xls2json).
#include "model_json.hpp"

#include <optional>
#include <vector>

#include "json_writer.hpp"
#include "model_json_parts.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formats/palette.hpp"
#include "xls/model/formula_names.hpp"
#include "xls/model/size_units.hpp"

namespace xlstool {

using json_form::OrderedJson;

namespace {

// The entries of the PALETTE record, colour numbers 1..56.
constexpr int kPaletteEntries = 56;

// The format properties of items by XF position and merge flag: a workbook has few formats and many
// cells.
class FormatCache {
public:
    explicit FormatCache(xls::TWorkbook& workbook) : workbook_(workbook) {}

    const OrderedJson& Of(const xls::TCustomXLSItem& item, bool merged_cell) {
        // Each XF position has two slots, one for an ordinary item and one for a cell inside a
        // merged area, because format_to_json writes "extra_flag" by comparing it with
        // merged_cell. For example, XFIndex 15 uses slot 30 when the cell is not merged and slot
        // 31 when it is.
        const std::size_t slot = std::size_t{item.XFIndex()} * 2 + (merged_cell ? 1 : 0);
        // The vector grows only when needed, and the new slots are empty optionals, so a slot is
        // filled only when an item first asks for it.
        if (slot >= formats_.size()) formats_.resize(slot + 1);
        std::optional<OrderedJson>& format = formats_[slot];
        // The properties of a slot are computed once, on first use, and every later item with the
        // same XF and merge flag gets the stored object.
        if (!format) format = json_form::format_to_json(workbook_, item.XF(), item.Font(), merged_cell);
        return *format;
    }

    // The text of a cell's format as JsonWriter::Dom(value, rendered) keeps it: the cells' formats are
    // all at one depth.
    std::string& CellTextOf(const xls::TCustomXLSItem& item, bool merged_cell) {
        // This uses the same slot scheme as Of, so a cell's cached text always matches the JSON
        // object Of gives for that cell. The string starts empty, and Dom fills it the first time
        // the slot is written.
        const std::size_t slot = std::size_t{item.XFIndex()} * 2 + (merged_cell ? 1 : 0);
        if (slot >= cell_texts_.size()) cell_texts_.resize(slot + 1);
        return cell_texts_[slot];
    }

    // True when a row or column record gives new cells in it a format other than the default.
    bool FormatsNewCells(const xls::TCustomRowCol* record) {
        // A missing row or column record gives false. An empty properties object stands for the
        // default format, so only a record whose format has at least one property counts.
        return record != nullptr && !Of(*record, false).empty();
    }

private:
    xls::TWorkbook& workbook_;
    std::vector<std::optional<OrderedJson>> formats_;
    std::vector<std::string> cell_texts_;
};

// Maps the Variant's type to one JSON value: null for Empty, an unsigned number for UInt64, and a
// signed number for the seven integer types.
void write_value(JsonWriter& out, const xls::Variant& value) {
    switch (value.Type()) {
        case xls::VarType::Empty:
            out.Null();
            return;
        case xls::VarType::UInt64:
            out.Uint(value.UnsignedValue());
            return;
        case xls::VarType::SmallInt:
        case xls::VarType::Integer:
        case xls::VarType::ShortInt:
        case xls::VarType::Byte:
        case xls::VarType::Word:
        case xls::VarType::LongWord:
        case xls::VarType::Int64:
            out.Int(value.IntegerValue());
            return;
        case xls::VarType::Currency:
            // Currency is held as an integer scaled by 10000, so 12345 is written as 1.2345.
            out.Double(static_cast<double>(value.IntegerValue()) / 10000.0);
            return;
        case xls::VarType::Date:
            // date_text gives a text only for some serial values. When it gives none, the raw
            // serial number is written instead, so a Date value never disappears.
            if (const auto text = json_form::date_text(value.RealValue())) {
                out.String(*text);
                return;
            }
            out.Double(value.RealValue());
            return;
        case xls::VarType::OleStr:
            out.Utf16String(value.OleStrValue());
            return;
        case xls::VarType::String:
            // A String value holds bytes, which bytes_to_utf8 turns into UTF-8 before JsonWriter
            // escapes them.
            out.String(json_form::bytes_to_utf8(value.StringValue()));
            return;
        case xls::VarType::Boolean:
            out.Bool(value.BooleanValue());
            return;
        // Every other type is written as its real value.
        default:
            out.Double(value.RealValue());
            return;
    }
}

// Scans every rect of every merged range, so one call costs ranges times rects. write_cells calls
// it only when the sheet has at least one merged range.
bool in_merged_area(const xls::TSheet& sheet, std::int64_t row, std::int64_t column) {
    for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i) {
        const xls::TRange& range = sheet.Ranges().Items(i);
        if (!range.Merged()) continue;
        for (std::int32_t r = 0; r < range.Count(); ++r)
            if (range.Rect(r).Contains(row, column)) return true;
    }
    return false;
}

OrderedJson rects_to_json(const xls::TRangeRects& rects) {
    OrderedJson areas = OrderedJson::array();
    // Each rect becomes one area text, in the order of the range, so an empty range gives [].
    for (std::int32_t i = 0; i < rects.Count(); ++i) areas.push_back(json_form::area_text(rects.Rect(i)));
    return areas;
}

template <class Record>
OrderedJson row_col_to_json(FormatCache& formats, const Record& record, bool row) {
    OrderedJson item = OrderedJson::object();
    item["index"] = record.Index();
    const double default_size = row ? xls::row_px_to_points(xls::size_constants().default_row_px)
                                    : xls::column_px_to_chars(xls::size_constants().default_column_px);
    // A size is written when the record is custom-sized or its size differs from the default.
    const bool sized = record.CustomSize() || record.Size() != default_size;
    if (sized) item[row ? "height" : "width"] = record.Size();
    // "custom_size" appears only when it disagrees with "sized". A custom record is always sized,
    // so this key is only ever written as false, for a record whose size differs from the default
    // without being marked custom.
    if (record.CustomSize() != sized) item["custom_size"] = record.CustomSize();
    if (record.Hidden()) item["hidden"] = true;
    if (record.OutlineLevel() != 0) item["outline_level"] = record.OutlineLevel();
    if (record.Collapsed()) item["collapsed"] = true;
    // Rows and columns use the non-merged slot of the cache. The format is omitted when it has no
    // property.
    if (const OrderedJson& format = formats.Of(record, false); !format.empty()) item["format"] = format;
    return item;
}

void write_cells(JsonWriter& out, xls::TSheet& sheet, FormatCache& formats) {
    // Worked out once per sheet, so a sheet without merged ranges never pays for the scan in
    // in_merged_area on each cell.
    const bool any_merge = [&] {
        for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i)
            if (sheet.Ranges().Items(i).Merged()) return true;
        return false;
    }();
    out.BeginArray();
    for (std::int32_t i = 0; i < sheet.Cells().Count(); ++i) {
        const xls::TCell& cell = sheet.Cells().Items(i);
        const xls::Variant value = cell.Value();
        const bool merged = any_merge && in_merged_area(sheet, cell.Row(), cell.Col());
        const OrderedJson& format = formats.Of(cell, merged);
        const std::string& attributes = cell.Attributes();
        // The hyperlink is looked up only for a cell with attributes; otherwise it stays empty.
        const std::u16string hyperlink = attributes.empty() ? std::u16string() : cell.Hyperlink();
        // Without "format" a cell takes what a new cell gets; where that would differ, the format is
        // written even when it has no property.
        const bool natural_differs = value.Type() == xls::VarType::Date || !hyperlink.empty() ||
                                     formats.FormatsNewCells(sheet.Rows().Find(cell.Row())) ||
                                     formats.FormatsNewCells(sheet.Columns().Find(cell.Col()));
        // All five conditions must hold for a cell to be left out: the merge alone would recreate
        // it exactly as it is.
        if (value.IsEmpty() && attributes.empty() && format.empty() && !natural_differs && merged)
            continue;  // a cell of a merged area that the merge alone makes
        out.BeginObject();
        // The fixed keys and the type name are printable ASCII, so NameKey and NameString write
        // them without escaping. Free text goes through Key and String.
        out.NameKey("row");
        out.Int(cell.Row());
        out.NameKey("col");
        out.Int(cell.Col());
        out.NameKey("type");
        out.NameString(json_form::type_name(value.Type()));
        if (!value.IsEmpty()) {
            out.NameKey("value");
            write_value(out, value);
        }
        if (!attributes.empty()) {
            // Formula, hyperlink and rich-text runs exist only in a cell's attributes. Each one is
            // written only when it is non-empty, and "hyperlink_kind" is written only when it is
            // not 0.
            if (const std::string formula = cell.Formula(); !formula.empty()) {
                out.Key("formula");
                out.String(json_form::bytes_to_utf8(formula));
            }
            if (!hyperlink.empty()) {
                out.Key("hyperlink");
                out.String(json_form::utf16_to_utf8(hyperlink));
                if (cell.HyperlinkKind() != 0) {
                    out.Key("hyperlink_kind");
                    out.Int(cell.HyperlinkKind());
                }
            }
            if (const std::string runs = cell.RichText(); !runs.empty()) {
                out.Key("rich_text");
                out.String(json_form::bytes_to_utf8(runs));
            }
        }
        // A format with no property is still written, as {}, when the cell's natural format would
        // differ. This way the reader does not give the cell the row's, the column's or a date's
        // format.
        if (!format.empty() || natural_differs) {
            out.NameKey("format");
            // The cached text is laid out once per slot and reused for every later cell with the
            // same XF and merge flag. This works because all cell formats sit at the same depth,
            // so the indentation matches.
            out.Dom(format, formats.CellTextOf(cell, merged));
        }
        out.EndObject();
    }
    out.EndArray();
}

OrderedJson page_setup_to_json(const xls::TPageSetup& setup) {
    // A page setup built fresh for the same sheet gives the default of every field. Only fields
    // that differ from it are written.
    const xls::TPageSetup plain(setup.PrintArea.Sheet());
    OrderedJson json = OrderedJson::object();
    if (setup.PrintArea.Count() > 0) json["print_area"] = rects_to_json(setup.PrintArea);
    // -1 in both ends means there are no title rows or columns. When either end is set, both are
    // written as a two-element array [first, last].
    if (setup.TitleRowFirst != -1 || setup.TitleRowLast != -1)
        json["title_rows"] = OrderedJson::array({setup.TitleRowFirst, setup.TitleRowLast});
    if (setup.TitleColFirst != -1 || setup.TitleColLast != -1)
        json["title_cols"] = OrderedJson::array({setup.TitleColFirst, setup.TitleColLast});
    // The lambda is generic, so each field is compared and stored with its own type: integers,
    // doubles and flags alike.
    const auto put = [&json](const char* key, auto value, auto plain_value) {
        if (value != plain_value) json[key] = value;
    };
    put("paper_size", setup.PaperSize, plain.PaperSize);
    put("scale_mode", setup.ScaleMode, plain.ScaleMode);
    put("scale", setup.Scale, plain.Scale);
    put("first_page_number", setup.FirstPageNumber, plain.FirstPageNumber);
    put("fit_width", setup.FitWidth, plain.FitWidth);
    put("fit_height", setup.FitHeight, plain.FitHeight);
    put("page_order", setup.PageOrder, plain.PageOrder);
    put("orientation", setup.Orientation, plain.Orientation);
    put("header_margin", setup.HeaderMargin, plain.HeaderMargin);
    put("footer_margin", setup.FooterMargin, plain.FooterMargin);
    put("top_margin", setup.TopMargin, plain.TopMargin);
    put("bottom_margin", setup.BottomMargin, plain.BottomMargin);
    put("left_margin", setup.LeftMargin, plain.LeftMargin);
    put("right_margin", setup.RightMargin, plain.RightMargin);
    put("black_and_white", setup.BlackAndWhite, plain.BlackAndWhite);
    put("draft", setup.Draft, plain.Draft);
    put("print_grid_lines", setup.PrintGridLines, plain.PrintGridLines);
    put("print_headings", setup.PrintHeadings, plain.PrintHeadings);
    put("center_horizontally", setup.CenterHorizontally, plain.CenterHorizontally);
    put("center_vertically", setup.CenterVertically, plain.CenterVertically);
    // Empty sections are left out, and "header" or "footer" is written only when at least one of
    // its three parts has text.
    const auto sections = [](const std::u16string& left, const std::u16string& center,
                             const std::u16string& right) {
        OrderedJson parts = OrderedJson::object();
        if (!left.empty()) parts["left"] = json_form::utf16_to_utf8(left);
        if (!center.empty()) parts["center"] = json_form::utf16_to_utf8(center);
        if (!right.empty()) parts["right"] = json_form::utf16_to_utf8(right);
        return parts;
    };
    if (OrderedJson header = sections(setup.HeaderLeft, setup.HeaderCenter, setup.HeaderRight);
        !header.empty())
        json["header"] = std::move(header);
    if (OrderedJson footer = sections(setup.FooterLeft, setup.FooterCenter, setup.FooterRight);
        !footer.empty())
        json["footer"] = std::move(footer);
    // These two settings come after the header and footer, which fixes their place in the key
    // order.
    put("summary_rows_above", setup.SummaryRowsAbove, plain.SummaryRowsAbove);
    put("summary_columns_left", setup.SummaryColumnsLeft, plain.SummaryColumnsLeft);
    return json;
}

OrderedJson images_to_json(const xls::TXLSImages& images) {
    OrderedJson list = OrderedJson::array();
    for (std::int32_t i = 0; i < images.Count(); ++i) {
        const xls::TXLSImage& image = images.Item(i);
        OrderedJson item = OrderedJson::object();
        item["row"] = image.Row;
        item["col"] = image.Col;
        item["last_row"] = image.LastRow;
        item["last_col"] = image.LastCol;
        item["width"] = image.Width;
        item["height"] = image.Height;
        item["offset_x"] = image.OffsetX;
        item["offset_y"] = image.OffsetY;
        // Kind 1 refers to an image file by name. Any other kind embeds its bytes as base64; when
        // Stream is null, an empty byte vector is encoded.
        if (image.Kind == 1)
            item["file"] = json_form::bytes_to_utf8(image.FileName);
        else
            item["data"] =
                json_form::base64_encode(image.Stream ? image.Stream->Data() : std::vector<std::uint8_t>());
        list.push_back(std::move(item));
    }
    return list;
}

OrderedJson comments_to_json(const xls::TCellComments& comments) {
    OrderedJson list = OrderedJson::array();
    for (std::size_t i = 0; i < comments.Count(); ++i) {
        const xls::TCellComment& comment = comments.Item(i);
        OrderedJson item = OrderedJson::object();
        item["row"] = comment.Row();
        item["col"] = comment.Col();
        item["author"] = json_form::utf16_to_utf8(comment.Author());
        item["text"] = json_form::utf16_to_utf8(comment.Text());
        // "rich_text" is written only when the comment has a descriptor. The author, text and size
        // are always written.
        if (!comment.Descriptor().empty()) item["rich_text"] = json_form::bytes_to_utf8(comment.Descriptor());
        item["width"] = comment.Width();
        item["height"] = comment.Height();
        list.push_back(std::move(item));
    }
    return list;
}

OrderedJson validations_to_json(const xls::TCellValidations& validations) {
    OrderedJson list = OrderedJson::array();
    for (std::size_t i = 0; i < validations.Count(); ++i) {
        const xls::TCellValidation& v = validations.Items(i);
        OrderedJson item = OrderedJson::object();
        OrderedJson areas = OrderedJson::array();
        for (const xls::LinkRect& r : v.Ranges)
            areas.push_back(json_form::area_text({r.first_row, r.last_row, r.first_col, r.last_col, 0}));
        item["ranges"] = std::move(areas);
        // Unlike the page setup, every validation property is written, default or not.
        item["type"] = v.ValidationType;
        item["operator"] = v.Operator;
        item["error_style"] = v.ErrorStyle;
        item["show_input"] = v.ShowInput;
        item["show_error"] = v.ShowError;
        item["allow_blank"] = v.AllowBlank;
        item["show_drop_down"] = v.ShowDropDown;
        item["prompt_title"] = json_form::utf16_to_utf8(v.PromptTitle);
        item["prompt_text"] = json_form::utf16_to_utf8(v.PromptText);
        item["error_title"] = json_form::utf16_to_utf8(v.ErrorTitle);
        item["error_text"] = json_form::utf16_to_utf8(v.ErrorText);
        item["formula1"] = json_form::bytes_to_utf8(v.Formula1);
        item["formula2"] = json_form::bytes_to_utf8(v.Formula2);
        list.push_back(std::move(item));
    }
    return list;
}

void write_sheet(JsonWriter& out, xls::TSheet& sheet, FormatCache& formats) {
    out.BeginObject();
    out.Key("name");
    // The key order is fixed: name, sheet flags, columns, rows, cells, ranges, page setup, page
    // breaks, images, comments, validations. Every key except "name" and "cells" is omitted when
    // it holds its default or is empty.
    out.String(json_form::utf16_to_utf8(sheet.Name()));
    const auto flag = [&out](const char* key, bool value) {
        out.Key(key);
        out.Bool(value);
    };
    const auto number = [&out](const char* key, std::int64_t value) {
        out.Key(key);
        out.Int(value);
    };
    if (!sheet.Visible) flag("visible", false);
    // very_hidden is meaningful only for a sheet that is not visible, so it is never written for a
    // visible sheet.
    if (!sheet.Visible && sheet.VeryHidden) flag("very_hidden", true);
    if (!sheet.ShowGridLines) flag("show_grid_lines", false);
    if (sheet.RightToLeft) flag("right_to_left", true);
    if (!sheet.ShowHeadings) flag("show_headings", false);
    if (!sheet.ShowZeros) flag("show_zeros", false);
    if (sheet.FrozenRows != 0) number("frozen_rows", sheet.FrozenRows);
    if (sheet.FrozenColumns != 0) number("frozen_columns", sheet.FrozenColumns);
    if (sheet.Zoom != 100) number("zoom", sheet.Zoom);
    if (sheet.PageBreakPreview) flag("page_break_preview", true);
    // A password hash protects by itself; "protected" tells of a protection without one.
    if (sheet.Protected && sheet.ProtectionHash == 0) flag("protected", true);
    // Without a hash, "protected" is the only sign of protection. With a hash, the hash alone is
    // written.
    if (sheet.ProtectionHash != 0) number("protection_hash", sheet.ProtectionHash);
    // The flags are written whenever they are not 0x4400.
    if (sheet.ProtectionFlags != 0x4400) number("protection_flags", sheet.ProtectionFlags);
    // The default row height is a double in points, so it goes through Double rather than Int.
    if (sheet.DefaultRowHeight != xls::kDefaultRowHeightPoints) {
        out.Key("default_row_height");
        out.Double(sheet.DefaultRowHeight);
    }
    if (sheet.DefaultRowFlags != 0) number("default_row_flags", sheet.DefaultRowFlags);
    if (sheet.DefaultColumnWidth != xls::kDefaultColumnWidthChars)
        number("default_column_width", sheet.DefaultColumnWidth);
    if (sheet.TabColor != 0) number("tab_color", sheet.TabColor);
    if (sheet.TabColorRGB) {
        out.Key("tab_color_rgb");
        out.String(json_form::rgb_text(*sheet.TabColorRGB));
    }

    if (sheet.Columns().Count() > 0) {
        out.Key("columns");
        out.BeginArray();
        // Each column, and each row below, is built as a small DOM and written at once. There is
        // no cached text here, because every record's object differs by at least its index.
        for (std::int32_t i = 0; i < sheet.Columns().Count(); ++i)
            out.Dom(row_col_to_json(formats, sheet.Columns().Items(i), false));
        out.EndArray();
    }
    if (sheet.Rows().Count() > 0) {
        out.Key("rows");
        out.BeginArray();
        for (std::int32_t i = 0; i < sheet.Rows().Count(); ++i)
            out.Dom(row_col_to_json(formats, sheet.Rows().Items(i), true));
        out.EndArray();
    }
    // "cells" is written even when the sheet has no cells, as an empty array.
    out.Key("cells");
    write_cells(out, sheet, formats);

    if (sheet.Ranges().Count() > 0) {
        out.Key("ranges");
        out.BeginArray();
        for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i) {
            const xls::TRange& range = sheet.Ranges().Items(i);
            OrderedJson item = OrderedJson::object();
            if (!range.Name().empty()) item["name"] = json_form::utf16_to_utf8(range.Name());
            if (range.Merged()) item["merged"] = true;
            // "rects" is always written; "name" and "merged" only when set.
            item["rects"] = rects_to_json(range);
            out.Dom(item);
        }
        out.EndArray();
    }
    if (OrderedJson setup = page_setup_to_json(sheet.PageSetup()); !setup.empty()) {
        out.Key("page_setup");
        out.Dom(setup);
    }
    if (sheet.PageBreaks().Count() > 0) {
        out.Key("page_breaks");
        out.BeginArray();
        for (std::int32_t i = 0; i < sheet.PageBreaks().Count(); ++i) {
            const xls::TCellCoord& at = sheet.PageBreaks().Item(i);
            // A page break is a row and column pair, written as one object.
            out.Dom(OrderedJson{{"row", at.Row}, {"col", at.Col}});
        }
        out.EndArray();
    }
    if (sheet.Images().Count() > 0) {
        out.Key("images");
        out.Dom(images_to_json(sheet.Images()));
    }
    // Comments and validations may have no list at all (nullptr), and an empty list is treated the
    // same way.
    if (const xls::TCellComments* comments = xls::find_comments(sheet);
        comments != nullptr && comments->Count() > 0) {
        out.Key("comments");
        out.Dom(comments_to_json(*comments));
    }
    if (const xls::TCellValidations* validations = xls::find_validations(sheet);
        validations != nullptr && validations->Count() > 0) {
        out.Key("validations");
        out.Dom(validations_to_json(*validations));
    }
    out.EndObject();
}

// The calculation settings that differ from a new workbook's.
OrderedJson calculation_to_json(const xls::TCalcSettings& calc) {
    // The calculation settings are compared with a default-constructed TCalcSettings, field by
    // field.
    const xls::TCalcSettings plain;
    OrderedJson json = OrderedJson::object();
    if (calc.CalcMode != plain.CalcMode)
        json["mode"] = calc.CalcMode == xls::TCalcSettings::kManual ? "manual" : "automatic_except_tables";
    if (calc.Iterate != plain.Iterate) json["iterate"] = calc.Iterate;
    if (calc.MaxIterations != plain.MaxIterations) json["max_iterations"] = calc.MaxIterations;
    if (calc.MaxChange != plain.MaxChange) json["max_change"] = calc.MaxChange;
    // The JSON key holds the inverse of A1References, so true means R1C1 references.
    if (calc.A1References != plain.A1References) json["r1c1"] = !calc.A1References;
    if (calc.RecalcBeforeSave != plain.RecalcBeforeSave) json["recalc_before_save"] = calc.RecalcBeforeSave;
    if (calc.PrecisionAsDisplayed != plain.PrecisionAsDisplayed)
        json["precision_as_displayed"] = calc.PrecisionAsDisplayed;
    return json;
}

// The names of constants and formulas; a local name tells its sheet by name.
OrderedJson names_to_json(const xls::TWorkbook& workbook) {
    OrderedJson list = OrderedJson::array();
    const xls::FormulaNames& names = workbook.Names();
    for (std::int32_t i = 0; i < names.Count(); ++i) {
        const xls::FormulaName& name = names.Items(i);
        OrderedJson item = OrderedJson::object();
        item["name"] = json_form::utf16_to_utf8(name.Name);
        item["formula"] = json_form::bytes_to_utf8(name.Formula);
        // A sheet index outside 0..sheet count, including a negative one, leaves out "sheet", so
        // the name reads as global.
        if (name.Sheet >= 0 && name.Sheet < workbook.Sheets().Count())
            item["sheet"] = json_form::utf16_to_utf8(workbook.Sheets().Items(name.Sheet).Name());
        list.push_back(std::move(item));
    }
    return list;
}

}  // namespace

void write_workbook_json(xls::TXLSFile& file, std::ostream& stream) {
    xls::TWorkbook& workbook = file.Workbook();
    JsonWriter out(stream);
    // The top-level key order is: date_1904, protected, protection_hash, calculation, palette,
    // sheets, names. Only "sheets" is always present.
    out.BeginObject();
    if (workbook.Date1904) {
        out.Key("date_1904");
        out.Bool(true);
    }
    if (workbook.Protected && workbook.ProtectionHash == 0) {
        out.Key("protected");
        out.Bool(true);
    }
    if (workbook.ProtectionHash != 0) {
        out.Key("protection_hash");
        out.Int(workbook.ProtectionHash);
    }
    if (OrderedJson calculation = calculation_to_json(workbook.Calculation); !calculation.empty()) {
        out.Key("calculation");
        out.Dom(calculation);
    }
    // The palette is the process's, which the file read has set: written whole when it is not the default.
    bool custom_palette = false;
    // One differing entry is enough; after that, the || skips the remaining comparisons. For
    // example, if entry 3 alone differs, all 56 entries are still written below.
    for (int n = 1; n <= kPaletteEntries; ++n)
        custom_palette = custom_palette ||
                         xls::colour_to_rgb(static_cast<std::uint8_t>(n)) != xls::default_palette_entry(n);
    if (custom_palette) {
        out.Key("palette");
        out.BeginArray();
        for (int n = 1; n <= kPaletteEntries; ++n)
            out.String(json_form::rgb_text(xls::colour_to_rgb(static_cast<std::uint8_t>(n))));
        out.EndArray();
    }
    // A single cache serves all sheets, because XF positions belong to the workbook, not to a
    // sheet.
    FormatCache formats(workbook);
    out.Key("sheets");
    out.BeginArray();
    for (std::int32_t i = 0; i < workbook.Sheets().Count(); ++i)
        write_sheet(out, workbook.Sheets().Items(i), formats);
    out.EndArray();
    if (workbook.Names().Count() > 0) {
        out.Key("names");
        out.Dom(names_to_json(workbook));
    }
    out.EndObject();
    // JsonWriter declares no destructor, so text still in its buffer reaches the stream only
    // through this call.
    out.Flush();
}

}  // namespace xlstool
