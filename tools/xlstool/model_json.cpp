// The workbook as the JSON document of docs/xls-json.md (xlstool xls2json).
#include "model_json.hpp"

#include "model_json_parts.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formats/palette.hpp"
#include "xls/model/size_units.hpp"

namespace xlstool {

using json_form::OrderedJson;

namespace {

// The entries of the PALETTE record, colour numbers 1..56.
constexpr int kPaletteEntries = 56;

OrderedJson value_to_json(const xls::Variant& value) {
    switch (value.Type()) {
        case xls::VarType::Empty:
            return nullptr;
        case xls::VarType::UInt64:
            return value.UnsignedValue();
        case xls::VarType::SmallInt:
        case xls::VarType::Integer:
        case xls::VarType::ShortInt:
        case xls::VarType::Byte:
        case xls::VarType::Word:
        case xls::VarType::LongWord:
        case xls::VarType::Int64:
            return value.IntegerValue();
        case xls::VarType::Currency:
            return static_cast<double>(value.IntegerValue()) / 10000.0;
        case xls::VarType::Date:
            if (const auto text = json_form::date_text(value.RealValue())) return *text;
            return value.RealValue();
        case xls::VarType::OleStr:
            return json_form::utf16_to_utf8(value.OleStrValue());
        case xls::VarType::String:
            return json_form::bytes_to_utf8(value.StringValue());
        case xls::VarType::Boolean:
            return value.BooleanValue();
        default:
            return value.RealValue();
    }
}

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
    for (std::int32_t i = 0; i < rects.Count(); ++i) areas.push_back(json_form::area_text(rects.Rect(i)));
    return areas;
}

template <class Record>
OrderedJson row_col_to_json(xls::TWorkbook& workbook, const Record& record, bool row) {
    OrderedJson item = OrderedJson::object();
    item["index"] = record.Index();
    const double default_size = row ? xls::row_px_to_points(xls::size_constants().default_row_px)
                                    : xls::column_px_to_chars(xls::size_constants().default_column_px);
    const bool sized = record.CustomSize() || record.Size() != default_size;
    if (sized) item[row ? "height" : "width"] = record.Size();
    if (record.CustomSize() != sized) item["custom_size"] = record.CustomSize();
    if (record.Hidden()) item["hidden"] = true;
    if (record.OutlineLevel() != 0) item["outline_level"] = record.OutlineLevel();
    if (OrderedJson format = json_form::format_to_json(workbook, record.XF(), record.Font(), false);
        !format.empty())
        item["format"] = std::move(format);
    return item;
}

// True when a row or column record gives new cells in it a format other than the default.
bool formats_new_cells(xls::TWorkbook& workbook, const xls::TCustomRowCol* record) {
    return record != nullptr &&
           !json_form::format_to_json(workbook, record->XF(), record->Font(), false).empty();
}

OrderedJson cells_to_json(xls::TSheet& sheet) {
    xls::TWorkbook& workbook = sheet.Workbook();
    OrderedJson cells = OrderedJson::array();
    for (std::int32_t i = 0; i < sheet.Cells().Count(); ++i) {
        const xls::TCell& cell = sheet.Cells().Items(i);
        const xls::Variant value = cell.Value();
        const bool merged = in_merged_area(sheet, cell.Row(), cell.Col());
        OrderedJson format = json_form::format_to_json(workbook, cell.XF(), cell.Font(), merged);
        const std::u16string hyperlink = cell.Hyperlink();
        // Without "format" a cell takes what a new cell gets; where that would differ, the format is
        // written even when it has no property.
        const bool natural_differs = value.Type() == xls::VarType::Date || !hyperlink.empty() ||
                                     formats_new_cells(workbook, sheet.Rows().Find(cell.Row())) ||
                                     formats_new_cells(workbook, sheet.Columns().Find(cell.Col()));
        if (value.IsEmpty() && cell.Attributes().empty() && format.empty() && !natural_differs && merged)
            continue;  // a cell of a merged area that the merge alone makes
        OrderedJson item = OrderedJson::object();
        item["row"] = cell.Row();
        item["col"] = cell.Col();
        item["type"] = json_form::type_name(value.Type());
        if (!value.IsEmpty()) item["value"] = value_to_json(value);
        if (const std::string formula = cell.Formula(); !formula.empty())
            item["formula"] = json_form::bytes_to_utf8(formula);
        if (!hyperlink.empty()) {
            item["hyperlink"] = json_form::utf16_to_utf8(hyperlink);
            if (cell.HyperlinkKind() != 0) item["hyperlink_kind"] = cell.HyperlinkKind();
        }
        if (const std::string runs = cell.RichText(); !runs.empty())
            item["rich_text"] = json_form::bytes_to_utf8(runs);
        if (!format.empty() || natural_differs) item["format"] = std::move(format);
        cells.push_back(std::move(item));
    }
    return cells;
}

OrderedJson page_setup_to_json(const xls::TPageSetup& setup) {
    const xls::TPageSetup plain(setup.PrintArea.Sheet());
    OrderedJson json = OrderedJson::object();
    if (setup.PrintArea.Count() > 0) json["print_area"] = rects_to_json(setup.PrintArea);
    if (setup.TitleRowFirst != -1 || setup.TitleRowLast != -1)
        json["title_rows"] = OrderedJson::array({setup.TitleRowFirst, setup.TitleRowLast});
    if (setup.TitleColFirst != -1 || setup.TitleColLast != -1)
        json["title_cols"] = OrderedJson::array({setup.TitleColFirst, setup.TitleColLast});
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

OrderedJson sheet_to_json(xls::TSheet& sheet) {
    xls::TWorkbook& workbook = sheet.Workbook();
    OrderedJson json = OrderedJson::object();
    json["name"] = json_form::utf16_to_utf8(sheet.Name());
    if (!sheet.Visible) json["visible"] = false;
    if (!sheet.Visible && sheet.VeryHidden) json["very_hidden"] = true;
    if (!sheet.ShowGridLines) json["show_grid_lines"] = false;
    if (sheet.RightToLeft) json["right_to_left"] = true;
    if (!sheet.ShowHeadings) json["show_headings"] = false;
    if (!sheet.ShowZeros) json["show_zeros"] = false;
    if (sheet.FrozenRows != 0) json["frozen_rows"] = sheet.FrozenRows;
    if (sheet.FrozenColumns != 0) json["frozen_columns"] = sheet.FrozenColumns;
    if (sheet.Zoom != 100) json["zoom"] = sheet.Zoom;
    if (sheet.PageBreakPreview) json["page_break_preview"] = true;
    // A password hash protects by itself; "protected" tells of a protection without one.
    if (sheet.Protected && sheet.ProtectionHash == 0) json["protected"] = true;
    if (sheet.ProtectionHash != 0) json["protection_hash"] = sheet.ProtectionHash;
    if (sheet.ProtectionFlags != 0x4400) json["protection_flags"] = sheet.ProtectionFlags;

    OrderedJson columns = OrderedJson::array();
    for (std::int32_t i = 0; i < sheet.Columns().Count(); ++i)
        columns.push_back(row_col_to_json(workbook, sheet.Columns().Items(i), false));
    if (!columns.empty()) json["columns"] = std::move(columns);
    OrderedJson rows = OrderedJson::array();
    for (std::int32_t i = 0; i < sheet.Rows().Count(); ++i)
        rows.push_back(row_col_to_json(workbook, sheet.Rows().Items(i), true));
    if (!rows.empty()) json["rows"] = std::move(rows);
    json["cells"] = cells_to_json(sheet);

    OrderedJson ranges = OrderedJson::array();
    for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i) {
        const xls::TRange& range = sheet.Ranges().Items(i);
        OrderedJson item = OrderedJson::object();
        if (!range.Name().empty()) item["name"] = json_form::utf16_to_utf8(range.Name());
        if (range.Merged()) item["merged"] = true;
        item["rects"] = rects_to_json(range);
        ranges.push_back(std::move(item));
    }
    if (!ranges.empty()) json["ranges"] = std::move(ranges);
    if (OrderedJson setup = page_setup_to_json(sheet.PageSetup()); !setup.empty())
        json["page_setup"] = std::move(setup);
    OrderedJson breaks = OrderedJson::array();
    for (std::int32_t i = 0; i < sheet.PageBreaks().Count(); ++i) {
        const xls::TCellCoord& at = sheet.PageBreaks().Item(i);
        breaks.push_back(OrderedJson{{"row", at.Row}, {"col", at.Col}});
    }
    if (!breaks.empty()) json["page_breaks"] = std::move(breaks);
    if (sheet.Images().Count() > 0) json["images"] = images_to_json(sheet.Images());
    if (const xls::TCellComments* comments = xls::find_comments(sheet);
        comments != nullptr && comments->Count() > 0)
        json["comments"] = comments_to_json(*comments);
    if (const xls::TCellValidations* validations = xls::find_validations(sheet);
        validations != nullptr && validations->Count() > 0)
        json["validations"] = validations_to_json(*validations);
    return json;
}

}  // namespace

nlohmann::ordered_json workbook_to_json(xls::TXLSFile& file) {
    xls::TWorkbook& workbook = file.Workbook();
    OrderedJson json = OrderedJson::object();
    if (workbook.Date1904) json["date_1904"] = true;
    if (workbook.Protected && workbook.ProtectionHash == 0) json["protected"] = true;
    if (workbook.ProtectionHash != 0) json["protection_hash"] = workbook.ProtectionHash;
    // The palette is the process's, which the file read has set: written whole when it is not the default.
    bool custom_palette = false;
    for (int n = 1; n <= kPaletteEntries; ++n)
        custom_palette = custom_palette ||
                         xls::colour_to_rgb(static_cast<std::uint8_t>(n)) != xls::default_palette_entry(n);
    if (custom_palette) {
        OrderedJson palette = OrderedJson::array();
        for (int n = 1; n <= kPaletteEntries; ++n)
            palette.push_back(json_form::rgb_text(xls::colour_to_rgb(static_cast<std::uint8_t>(n))));
        json["palette"] = std::move(palette);
    }
    OrderedJson sheets = OrderedJson::array();
    for (std::int32_t i = 0; i < workbook.Sheets().Count(); ++i)
        sheets.push_back(sheet_to_json(workbook.Sheets().Items(i)));
    json["sheets"] = std::move(sheets);
    return json;
}

}  // namespace xlstool
