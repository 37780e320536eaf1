// The page setup, pictures, comments and data validations of a sheet, and the workbook's names of
// constants and formulas, in the JSON form of docs/xls-json.md (xlstool json2xls).
#include <limits>

#include "model_json_parts.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formula/formula_parser.hpp"
#include "xls/links/link_table.hpp"

namespace xlstool::json_form {

namespace {

// Reads an optional two-element array such as "title_rows": [0, 2] and returns its first index,
// writing the second through last. Both values are checked against -1..high, so title rows accept
// 0..65535 and title columns 0..255. An absent member yields -1 for both.
std::int32_t title_member(const Json& setup, std::string_view key, const std::string& path, std::int64_t high,
                          std::int32_t& last) {
    const Json* value = json_form::member(setup, key);
    // Reset before the early return, so a missing member still leaves last at -1 rather than at
    // its old value.
    last = -1;
    if (value == nullptr) return -1;
    const std::string where = path + "." + std::string(key);
    if (!value->IsArray() || value->Size() != 2) fail(where, "[first, last] expected");
    // The two array elements are deep-copied into a scratch object under the keys "first" and
    // "last", so integer_member can apply its range check to array items as if they were named
    // members.
    rapidjson::Document pair(rapidjson::kObjectType);
    pair.AddMember("first", Json(item(*value, 0), pair.GetAllocator()), pair.GetAllocator());
    pair.AddMember("last", Json(item(*value, 1), pair.GetAllocator()), pair.GetAllocator());
    // "last" is read before "first", so when both are out of range the error reported names
    // "last".
    last = static_cast<std::int32_t>(json_form::integer_member(pair, "last", where, -1, high, -1));
    return static_cast<std::int32_t>(json_form::integer_member(pair, "first", where, -1, high, -1));
}

// A missing object leaves all three strings untouched. A present object must hold only left,
// center and right. Each of the three strings is then overwritten with whatever text_member gives
// for its key, converted to UTF-16.
void read_sections(const Json& setup, std::string_view key, const std::string& path, std::u16string& left,
                   std::u16string& center, std::u16string& right) {
    const Json* parts = json_form::member(setup, key);
    if (parts == nullptr) return;
    const std::string where = path + "." + std::string(key);
    json_form::check_keys(*parts, where, {"left", "center", "right"});
    left = json_form::utf8_to_utf16(json_form::text_member(*parts, "left", where));
    center = json_form::utf8_to_utf16(json_form::text_member(*parts, "center", where));
    right = json_form::utf8_to_utf16(json_form::text_member(*parts, "right", where));
}

}  // namespace

// Nearly every field passes its current value as the default, so a member left out of the JSON
// keeps what setup already held. The title rows and columns are the exception: they fall back to
// -1.
void read_page_setup(xls::TPageSetup& setup, const Json& json, const std::string& path) {
    json_form::check_keys(json, path,
                          {"print_area",
                           "title_rows",
                           "title_cols",
                           "paper_size",
                           "scale_mode",
                           "scale",
                           "first_page_number",
                           "fit_width",
                           "fit_height",
                           "page_order",
                           "orientation",
                           "header_margin",
                           "footer_margin",
                           "top_margin",
                           "bottom_margin",
                           "left_margin",
                           "right_margin",
                           "black_and_white",
                           "draft",
                           "print_grid_lines",
                           "print_headings",
                           "center_horizontally",
                           "center_vertically",
                           "header",
                           "footer",
                           "summary_rows_above",
                           "summary_columns_left"});
    add_areas(setup.PrintArea, json_form::array_member(json, "print_area", path), path + ".print_area");
    // Rows are bounded by 65535 and columns by 255. [0, 2] gives first 0 and last 2; an absent
    // member gives -1 and -1.
    setup.TitleRowFirst = title_member(json, "title_rows", path, 65535, setup.TitleRowLast);
    setup.TitleColFirst = title_member(json, "title_cols", path, 255, setup.TitleColLast);
    // The value is cast to the field's own type, taken from decltype. The low..high range passed
    // in must therefore fit that type.
    const auto small = [&](const char* key, std::int64_t low, std::int64_t high, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        field = static_cast<Field>(json_form::integer_member(json, key, path, low, high, field));
    };
    small("paper_size", 0, 255, setup.PaperSize);
    setup.ScaleMode = json_form::bool_member(json, "scale_mode", path, setup.ScaleMode);
    small("scale", 0, 65535, setup.Scale);
    small("first_page_number", -32768, 32767, setup.FirstPageNumber);
    small("fit_width", 0, 65535, setup.FitWidth);
    small("fit_height", 0, 65535, setup.FitHeight);
    // Page order and orientation accept only 0 or 1.
    small("page_order", 0, 1, setup.PageOrder);
    small("orientation", 0, 1, setup.Orientation);
    // The negated test also rejects NaN, since every comparison with NaN is false. The upper bound
    // is exclusive, so 48.9 passes but 49 fails.
    const auto margin = [&](const char* key, double& field) {
        field = json_form::number_member(json, key, path, field);
        if (!(field >= 0 && field < 49)) fail(path + "." + key, "a margin of 0..49 inches expected");
    };
    margin("header_margin", setup.HeaderMargin);
    margin("footer_margin", setup.FooterMargin);
    margin("top_margin", setup.TopMargin);
    margin("bottom_margin", setup.BottomMargin);
    margin("left_margin", setup.LeftMargin);
    margin("right_margin", setup.RightMargin);
    setup.BlackAndWhite = json_form::bool_member(json, "black_and_white", path, setup.BlackAndWhite);
    setup.Draft = json_form::bool_member(json, "draft", path, setup.Draft);
    setup.PrintGridLines = json_form::bool_member(json, "print_grid_lines", path, setup.PrintGridLines);
    setup.PrintHeadings = json_form::bool_member(json, "print_headings", path, setup.PrintHeadings);
    setup.CenterHorizontally =
        json_form::bool_member(json, "center_horizontally", path, setup.CenterHorizontally);
    setup.CenterVertically = json_form::bool_member(json, "center_vertically", path, setup.CenterVertically);
    // Headers and footers each carry three sections, written into the matching left, center and
    // right strings.
    read_sections(json, "header", path, setup.HeaderLeft, setup.HeaderCenter, setup.HeaderRight);
    read_sections(json, "footer", path, setup.FooterLeft, setup.FooterCenter, setup.FooterRight);
    setup.SummaryRowsAbove = json_form::bool_member(json, "summary_rows_above", path, setup.SummaryRowsAbove);
    setup.SummaryColumnsLeft =
        json_form::bool_member(json, "summary_columns_left", path, setup.SummaryColumnsLeft);
}

// Each entry must carry exactly one of a "file" member or base64 "data". The two branches call
// different Images() methods, which take their arguments in different orders. With a file, the
// last cell is given at creation and the sizes are assigned after. With data, the sizes are given
// at creation and the last cell is assigned after.
void read_images(xls::TSheet& sheet, const Json& json, const std::string& path) {
    const Json& images = json_form::array_member(json, "images", path);
    // The pixel bound is the int32 maximum, so the cast inside the number lambda below cannot
    // overflow.
    constexpr std::int64_t kMaxPixels = std::numeric_limits<std::int32_t>::max();
    for (std::size_t i = 0; i < images.Size(); ++i) {
        const std::string where = at(path + ".images", i);
        const Json& item = json_form::item(images, i);
        json_form::check_keys(item, where,
                              {"row", "col", "last_row", "last_col", "width", "height", "offset_x",
                               "offset_y", "file", "data"});
        // The anchor cell comes first; col and row are passed to both add calls in that order.
        const auto [row, col] = position_of(item, where);
        const auto number = [&](const char* key, std::int64_t low, std::int64_t high, std::int64_t absent) {
            return static_cast<std::int32_t>(json_form::integer_member(item, key, where, low, high, absent));
        };
        const bool has_file = json_form::member(item, "file") != nullptr;
        const bool has_data = json_form::member(item, "data") != nullptr;
        // Equal flags mean either both members are present or neither is; both cases fail.
        if (has_file == has_data) fail(where, "either \"file\" or \"data\" expected");
        xls::TXLSImage* image = nullptr;
        if (has_file) {
            image =
                &sheet.Images().AddFile(bytes_member(item, "file", where), col, row,
                                        number("last_col", -1, 255, -1), number("last_row", -1, 65535, -1));
            // Width and height may be negative down to minus the bound and default to 0. Offsets
            // must be non-negative.
            image->Width = number("width", -kMaxPixels, kMaxPixels, 0);
            image->Height = number("height", -kMaxPixels, kMaxPixels, 0);
            image->OffsetX = number("offset_x", 0, kMaxPixels, 0);
            image->OffsetY = number("offset_y", 0, kMaxPixels, 0);
        } else {
            const auto bytes = json_form::base64_decode(json_form::text_member(item, "data", where));
            // A decode that fails and one that yields no bytes are both rejected, so AddStream
            // never sees an empty picture.
            if (!bytes || bytes->empty()) fail(where + ".data", "the picture's bytes in base64 expected");
            const xls::TEasyStream source(*bytes);
            // The stream is read from offset 0 for the whole decoded length.
            image = &sheet.Images().AddStream(
                source, 0, bytes->size(), col, row, number("width", -kMaxPixels, kMaxPixels, 0),
                number("height", -kMaxPixels, kMaxPixels, 0), number("offset_x", 0, kMaxPixels, 0),
                number("offset_y", 0, kMaxPixels, 0));
            image->LastCol = number("last_col", -1, 255, -1);
            image->LastRow = number("last_row", -1, 65535, -1);
        }
    }
}

// Each entry names a cell by row and col, and a cell may carry at most one comment. Width and
// height fall back to the defaults of TCellComments and must lie in 1..65535.
void read_comments(xls::TSheet& sheet, const Json& json, const std::string& path) {
    const Json& comments = json_form::array_member(json, "comments", path);
    // An empty or absent list returns before comments_of is called.
    if (comments.Empty()) return;
    xls::TCellComments& list = xls::comments_of(sheet);
    for (std::size_t i = 0; i < comments.Size(); ++i) {
        const std::string where = at(path + ".comments", i);
        const Json& item = json_form::item(comments, i);
        json_form::check_keys(item, where,
                              {"row", "col", "ref", "author", "text", "rich_text", "width", "height"});
        const auto [row, col] = position_of(item, where);
        // Find is checked before Comment is called. A second entry at row 3, col 1 therefore fails
        // with a message built from area_text over the single cell {3, 3, 1, 1}.
        if (list.Find(row, col) != nullptr)
            fail(where, "a second comment for the cell " + area_text({row, row, col, col, 0}));
        xls::TCellComment& comment = list.Comment(row, col);
        comment.SetWidth(static_cast<std::uint16_t>(
            json_form::integer_member(item, "width", where, 1, 65535, xls::TCellComments::DefaultWidth())));
        comment.SetHeight(static_cast<std::uint16_t>(
            json_form::integer_member(item, "height", where, 1, 65535, xls::TCellComments::DefaultHeight())));
        comment.SetAuthor(json_form::utf8_to_utf16(json_form::text_member(item, "author", where)));
        comment.SetText(json_form::utf8_to_utf16(json_form::text_member(item, "text", where)));
        // rich_text is stored as the raw bytes bytes_member returns, not converted to UTF-16.
        comment.SetDescriptor(bytes_member(item, "rich_text", where));
    }
}

// Every entry appends one validation to the sheet's list before its members are checked. Each
// entry must name at least one area. type and operator accept 0..8 and error_style 0..2, all
// defaulting to 0. The four flags default to true.
void read_validations(xls::TSheet& sheet, const Json& json, const std::string& path) {
    const Json& validations = json_form::array_member(json, "validations", path);
    // As with comments, an empty list returns before validations_of is called.
    if (validations.Empty()) return;
    xls::TCellValidations& list = xls::validations_of(sheet);
    for (std::size_t i = 0; i < validations.Size(); ++i) {
        const std::string where = at(path + ".validations", i);
        const Json& item = json_form::item(validations, i);
        json_form::check_keys(item, where,
                              {"ranges", "type", "operator", "error_style", "show_input", "show_error",
                               "allow_blank", "show_drop_down", "prompt_title", "prompt_text", "error_title",
                               "error_text", "formula1", "formula2"});
        xls::TCellValidation& v = list.Add();
        const Json& areas = json_form::array_member(item, "ranges", where);
        if (areas.Empty()) fail(where + ".ranges", "at least one area expected");
        for (std::size_t k = 0; k < areas.Size(); ++k) {
            // Each area is parsed with its own path, such as "...validations[0].ranges[1]", so a
            // bad area is reported precisely.
            const xls::TRangeRect r = area_value(json_form::item(areas, k), at(where + ".ranges", k));
            v.Ranges.push_back({r.FirstRow, r.LastRow, r.FirstCol, r.LastCol});
        }
        v.ValidationType = static_cast<std::uint8_t>(json_form::integer_member(item, "type", where, 0, 8, 0));
        v.Operator = static_cast<std::uint8_t>(json_form::integer_member(item, "operator", where, 0, 8, 0));
        v.ErrorStyle =
            static_cast<std::uint8_t>(json_form::integer_member(item, "error_style", where, 0, 2, 0));
        v.ShowInput = json_form::bool_member(item, "show_input", where, true);
        v.ShowError = json_form::bool_member(item, "show_error", where, true);
        v.AllowBlank = json_form::bool_member(item, "allow_blank", where, true);
        v.ShowDropDown = json_form::bool_member(item, "show_drop_down", where, true);
        v.PromptTitle = json_form::utf8_to_utf16(json_form::text_member(item, "prompt_title", where));
        v.PromptText = json_form::utf8_to_utf16(json_form::text_member(item, "prompt_text", where));
        v.ErrorTitle = json_form::utf8_to_utf16(json_form::text_member(item, "error_title", where));
        v.ErrorText = json_form::utf8_to_utf16(json_form::text_member(item, "error_text", where));
        // Both formulas are handled alike, through a pointer to each field. Formulas are stored as
        // text here, not compiled. A leading '=' is dropped, so "=A1>0" is stored as "A1>0", and
        // an empty formula stays empty.
        for (auto [key, field] : {std::pair{"formula1", &v.Formula1}, std::pair{"formula2", &v.Formula2}}) {
            *field = bytes_member(item, key, where);
            if (!field->empty() && (*field)[0] == '=') field->erase(0, 1);
        }
    }
}

// The "names" member is optional but must be an array when present. Each entry needs a name and a
// non-empty formula. An optional "sheet" limits the name's scope to that sheet's index; without
// it, the scope is -1. Errors from the trial compile are reported at ".formula"; errors from
// Names().Add are reported at the entry itself.
void read_names(xls::TWorkbook& workbook, const Json& document) {
    const Json* names = member(document, "names");
    if (names == nullptr) return;
    if (!names->IsArray()) fail("names", "an array expected");
    // The writer compiles the formulas only when it saves; a trial compile here names the entry whose
    // formula it would refuse. Names the trial does not know yet compile as names all the same.
    xls::TXLSLinkTable links;
    // Sheet names are registered in workbook order before PrepareInternalSheets is called. The
    // parser is built only afterwards, so sheet references in a formula can resolve.
    for (std::int32_t s = 0; s < workbook.Sheets().Count(); ++s)
        links.Internal().AddSheetName(workbook.Sheets().Items(s).Name());
    links.PrepareInternalSheets();
    xls::TXLSFormulaParser compiler(links);
    for (std::size_t i = 0; i < names->Size(); ++i) {
        const Json& item = json_form::item((*names), i);
        const std::string where = at("names", i);
        check_keys(item, where, {"name", "formula", "sheet"});
        // The name is required explicitly. The formula is instead checked after stripping its '=',
        // so a formula of "=" alone is also rejected.
        if (member(item, "name") == nullptr) fail(where, "\"name\" expected");
        const std::u16string name = utf8_to_utf16(text_member(item, "name", where));
        std::string formula = bytes_member(item, "formula", where);
        if (!formula.empty() && formula[0] == '=') formula.erase(0, 1);
        if (formula.empty()) fail(where + ".formula", "the name's formula expected");
        std::int32_t sheet = -1;
        if (member(item, "sheet") != nullptr) {
            const std::u16string sheet_name = utf8_to_utf16(text_member(item, "sheet", where));
            // The `sheet < 0` condition stops the search at the first sheet with a matching name.
            for (std::int32_t s = 0; s < workbook.Sheets().Count() && sheet < 0; ++s)
                if (workbook.Sheets().Items(s).Name() == sheet_name) sheet = s;
            if (sheet < 0) fail(where + ".sheet", "no sheet is named \"" + utf16_to_utf8(sheet_name) + "\"");
        }
        try {
            // The compiled result is discarded; only an exception matters here.
            compiler.Compile(formula);
        } catch (const xls::EXLSError& error) {
            fail(where + ".formula", bytes_to_utf8(error.what()));
        }
        try {
            // The stored formula is the stripped text, not the compiled form.
            workbook.Names().Add(name, formula, sheet);
        } catch (const xls::EXLSError& error) {
            fail(where, bytes_to_utf8(error.what()));
        }
    }
}

}  // namespace xlstool::json_form
