// After the last record: defined names into print areas, print titles and named ranges; formula tokens
// into formula texts; the XF and link tables finished; pictures and comments into the sheets.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/kept_slots.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/drawing/anchor_units.hpp"
#include "xls/drawing/comment_runs.hpp"
#include "xls/drawing/kept_shapes.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/model/defined_name.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/size_units.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

namespace {

bool spans_all_columns(const LinkRect& rect) {
    return rect.first_col == 0 && rect.last_col == 255;
}
bool spans_all_rows(const LinkRect& rect) {
    return rect.first_row == 0 && rect.last_row == 65535;
}

void set_print_titles(TPageSetup& setup, const std::vector<LinkRect>& rects) {
    // Excel names the title columns first when a sheet has both ("$A:$B,$1:$2"); a rectangle over
    // every column gives the rows and one over every row the columns, whatever their order.
    bool rows_set = false;
    bool columns_set = false;
    for (std::size_t i = 0; i < rects.size() && i < 2; ++i) {
        const LinkRect& rect = rects[i];
        const bool as_rows = spans_all_columns(rect) ? true : spans_all_rows(rect) ? false : i == 0;
        if (as_rows && !rows_set) {
            setup.TitleRowFirst = rect.first_row;
            setup.TitleRowLast = rect.last_row;
            rows_set = true;
        } else if (!as_rows && !columns_set) {
            setup.TitleColFirst = rect.first_col;
            setup.TitleColLast = rect.last_col;
            columns_set = true;
        }
    }
}

// The pixel offsets of every row and column edge of a sheet, made once per sheet from its registered
// records, so that an anchor's extent costs no walk over the rows it spans.
struct SheetEdges {
    std::vector<std::int64_t> rows;     // rows[i]: pixels above row i; 65537 entries
    std::vector<std::int64_t> columns;  // columns[i]: pixels left of column i; 257 entries
};

SheetEdges edges_of(const TSheet& sheet) {
    const SizeConstants& k = size_constants();
    std::vector<std::int64_t> row_px(65536, k.default_row_px);
    for (std::int32_t i = 0; i < sheet.Rows().Count(); ++i) {
        const TRow& row = sheet.Rows().Items(i);
        row_px[row.Index()] = row.HeightPx();
    }
    std::vector<std::int64_t> column_px(256, k.default_column_px);
    for (std::int32_t i = 0; i < sheet.Columns().Count(); ++i) {
        const TColumn& column = sheet.Columns().Items(i);
        column_px[column.Index()] = column.WidthPx();
    }
    SheetEdges edges;
    edges.rows.assign(65537, 0);
    for (std::size_t i = 0; i < row_px.size(); ++i) edges.rows[i + 1] = edges.rows[i] + row_px[i];
    edges.columns.assign(257, 0);
    for (std::size_t i = 0; i < column_px.size(); ++i) edges.columns[i + 1] = edges.columns[i] + column_px[i];
    return edges;
}

bool anchor_in_sheet(const ClientAnchor& anchor) {
    return anchor.first_column >= 0 && anchor.first_column <= 255 && anchor.last_column >= 0 &&
           anchor.last_column <= 255 && anchor.first_row >= 0 && anchor.first_row <= 65535 &&
           anchor.last_row >= 0 && anchor.last_row <= 65535;
}

struct PixelBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t width = 1;
    std::int32_t height = 1;
};

std::int32_t clamp_px(std::int64_t pixels) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(pixels, 1, 0x7FFFFFFF));
}

PixelBox anchor_to_pixels(const SheetEdges& edges, const ClientAnchor& anchor) {
    if (!anchor_in_sheet(anchor)) throw EXLSError(kErrorDrawingStream);
    const auto width_of = [&](std::int32_t column) {
        const auto c = static_cast<std::size_t>(column);
        return static_cast<std::int32_t>(edges.columns[c + 1] - edges.columns[c]);
    };
    const auto height_of = [&](std::int32_t row) {
        const auto r = static_cast<std::size_t>(row);
        return static_cast<std::int32_t>(edges.rows[r + 1] - edges.rows[r]);
    };
    PixelBox box;
    box.x = column_offset_to_pixels(anchor.first_column_offset, width_of(anchor.first_column));
    box.y = row_offset_to_pixels(anchor.first_row_offset, height_of(anchor.first_row));
    const std::int32_t last_x =
        column_offset_to_pixels(anchor.last_column_offset, width_of(anchor.last_column));
    const std::int32_t last_y = row_offset_to_pixels(anchor.last_row_offset, height_of(anchor.last_row));
    box.width = clamp_px(edges.columns[static_cast<std::size_t>(anchor.last_column)] -
                         edges.columns[static_cast<std::size_t>(anchor.first_column)] + last_x - box.x);
    box.height = clamp_px(edges.rows[static_cast<std::size_t>(anchor.last_row)] -
                          edges.rows[static_cast<std::size_t>(anchor.first_row)] + last_y - box.y);
    return box;
}

}  // namespace

void TXLSReader::post_process() {
    post_names();
    post_formulas();
    workbook().XFs().FindDefault();
    links().ResetInternal();
    if (options_.ReadDrawings) {
        post_drawings();
        const std::vector<std::uint32_t>& dropped = drawings_->DroppedShapes();
        for (std::size_t s = 0; s < dropped.size(); ++s) {
            if (dropped[s] == 0 || s >= static_cast<std::size_t>(workbook().Sheets().Count())) continue;
            workbook().Losses().Add(
                "drawing object",
                "sheet " + from_utf16(workbook().Sheets().Items(static_cast<std::int32_t>(s)).Name()),
                dropped[s]);
        }
    }
}

void TXLSReader::post_names() {
    TSheets& sheets = workbook().Sheets();
    std::vector<TXLSLinkName>& names = links().Internal().Names;
    // A name that breaks the naming rules (another program's name) is made valid before any formula is
    // decoded, so that formulas using it name it as the model does; one that cannot be made valid is
    // left out.
    std::vector<bool> usable(names.size(), true);
    for (std::size_t i = 0; i < names.size(); ++i) {
        TXLSLinkName& name = names[i];
        if (name.BuiltIn != 0 || valid_defined_name(name.Text)) continue;
        std::u16string repaired = usable_defined_name(name.Text);
        usable[i] = !repaired.empty();
        if (usable[i]) name.Text = std::move(repaired);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TXLSLinkName& name = names[i];
        if (!usable[i]) continue;
        if (name.Computed) {
            if (name.BuiltIn != 0) continue;
            std::string text;
            int result = -1;
            try {
                const std::string tokens(name.Tokens.begin(), name.Tokens.end());
                result = decoder().Decode(0, 0, 0, tokens, 0, text);
            } catch (const EXLSError& failure) {
                if (failure.Code() != 14) throw;
            }
            // A value the compiler cannot write back (an error constant, an array) stays behind.
            if (result == 0) {
                const std::int32_t scope = name.Scope < sheets.Count() ? name.Scope : -1;
                workbook().Names().Add(name.Text, text, scope);
            }
            continue;
        }
        if (name.SheetIndex < 0 || name.SheetIndex >= sheets.Count()) continue;
        TSheet& sheet = sheets.Items(name.SheetIndex);
        if (name.BuiltIn == kBuiltInPrintArea) {
            for (const LinkRect& rect : name.Rects)
                sheet.PageSetup().PrintArea.AddRect(rect.first_row, rect.last_row, rect.first_col,
                                                    rect.last_col);
        } else if (name.BuiltIn == kBuiltInPrintTitles) {
            set_print_titles(sheet.PageSetup(), name.Rects);
        } else {
            TRange& range = sheet.Ranges().Add();
            if (name.BuiltIn == 0) range.SetName(name.Text);
            range.BuiltIn = name.BuiltIn;
            range.Scope = name.Scope < sheets.Count() ? name.Scope : -1;
            range.HiddenName = name.Hidden;
            for (const LinkRect& rect : name.Rects)
                range.AddRect(rect.first_row, rect.last_row, rect.first_col, rect.last_col);
        }
    }
}

void TXLSReader::post_formulas() {
    if (formulas_.empty()) return;
    TSheets& sheets = workbook().Sheets();
    // Names the code page cannot hold come out of the decoder with "?" in their place, and a formula
    // that names them would name another sheet or book when compiled again: such formulas are kept
    // whole, as are those that cannot be decoded.
    std::vector<std::string> lossy_names;
    const auto note_lossy = [&](const std::u16string& name) {
        std::string bytes = from_utf16(name);
        if (to_utf16(bytes) != name) lossy_names.push_back(std::move(bytes));
    };
    for (std::int32_t s = 0; s < sheets.Count(); ++s) note_lossy(sheets.Items(s).Name());
    for (const TXLSLinkName& name : links().Internal().Names) note_lossy(name.Text);
    const auto names_lossy = [&](const std::string& text) {
        return std::any_of(lossy_names.begin(), lossy_names.end(),
                           [&](const std::string& name) { return text.find(name) != std::string::npos; });
    };
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        TCells& cells = sheets.Items(s).Cells();
        for (std::int32_t i = 0; i < cells.Count(); ++i) {
            TCell& cell = cells.Items(i);
            const std::string index_text = cell.Formula();
            if (index_text.empty()) continue;
            std::size_t index = 0;
            const auto [end, error] =
                std::from_chars(index_text.data(), index_text.data() + index_text.size(), index);
            int result = -1;
            std::string text;
            if (error == std::errc() && end == index_text.data() + index_text.size() &&
                index < formulas_.size()) {
                const std::string& entry = formulas_[index];
                const auto flags = static_cast<std::uint16_t>(static_cast<std::uint8_t>(entry[8]) |
                                                              static_cast<std::uint8_t>(entry[9]) << 8);
                try {
                    result = decoder().Decode(s, cell.Row(), static_cast<std::uint8_t>(cell.Col()),
                                              std::string_view(entry).substr(10), flags, text);
                } catch (const EXLSError& failure) {
                    // A name or sheet outside the link table: the formula is not recognised.
                    if (failure.Code() != kErrorLinkTable) throw;
                    result = -1;
                }
            }
            if (result == 0 && !names_lossy(text)) {
                cell.SetFormula(text);
                continue;
            }
            if (options_.StrictFormulas) throw EXLSError(kErrorFormulaNotRecognized);
            cell.SetFormula({});
            if (index < formulas_.size()) keep_formula(sheets.Items(s), cell, formulas_[index]);
        }
    }
}

void TXLSReader::post_drawings() {
    TMSOData& data = *drawings_;
    data.FinishRead();
    TSheets& sheets = workbook().Sheets();
    // Shapes the model does not hold stay with their sheet, to be written back; the sheet then notes
    // the rows and columns deleted from it, which move their anchors.
    for (auto& [index, kept] : data.KeptShapes()) {
        if (index < 0 || index >= sheets.Count()) continue;
        TSheet& sheet = sheets.Items(index);
        TKeptShapes& held = SheetKeptShapes(sheet);
        held.shapes = std::move(kept.shapes);
        held.pictures = std::move(kept.pictures);
        sheet.Kept().KeepEdits();
    }
    std::map<std::int32_t, SheetEdges> edges;
    const auto edges_for = [&](std::int32_t sheet) -> const SheetEdges& {
        auto found = edges.find(sheet);
        if (found == edges.end()) found = edges.emplace(sheet, edges_of(sheets.Items(sheet))).first;
        return found->second;
    };
    for (std::size_t i = 0; i < data.ShapeCount(); ++i) {
        const TMSOShape& shape = data.Shape(i);
        if (shape.Kind() == ShapeKind::Image) {
            const auto& image = static_cast<const TMSOShapeImage&>(shape);
            if (image.BlipNumber < 1 || static_cast<std::size_t>(image.BlipNumber) > data.BlipCount() ||
                image.Sheet < 0 || image.Sheet >= sheets.Count())
                throw EXLSError(kErrorDrawingStream);
            TSheet& sheet = sheets.Items(image.Sheet);
            const PixelBox box = anchor_to_pixels(edges_for(image.Sheet), image.Anchor);
            const TMSOBLIP& blip = data.Blip(static_cast<std::size_t>(image.BlipNumber - 1));
            const TEasyStream bytes(blip.Data);
            sheet.Images().AddStream(bytes, 0, bytes.Size(), image.Anchor.first_column,
                                     image.Anchor.first_row, box.width, box.height, box.x, box.y);
        } else if (shape.Kind() == ShapeKind::Comment) {
            const auto& note = static_cast<const TMSOShapeComment&>(shape);
            if (!note.HasNote) continue;  // a text box without a NOTE is no comment
            if (note.Sheet < 0 || note.Sheet >= sheets.Count() || note.Row < 0 || note.Row > 65535 ||
                note.Col < 0 || note.Col > 255)
                throw EXLSError(kErrorDrawingStream);
            TSheet& sheet = sheets.Items(note.Sheet);
            const PixelBox box = anchor_to_pixels(edges_for(note.Sheet), note.Anchor);
            TCellComment& comment = comments_of(sheet).Comment(note.Row, note.Col);
            comment.SetAuthor(note.Author);
            comment.SetText(note.Text);
            comment.SetWidth(static_cast<std::uint16_t>(std::min(box.width, 0xFFFF)));
            comment.SetHeight(static_cast<std::uint16_t>(std::min(box.height, 0xFFFF)));
            comment.SetDescriptor(
                comment_runs_to_descriptor(note.Runs, note.Text.size(), workbook().Fonts()));
        }
    }
}

void TXLSReader::keep_formula(TSheet& sheet, const TCell& cell, const std::string& entry) {
    // [MS-XLS] 2.4.127 Formula: cell (the writer puts the cell's place and XF in), the cached result,
    // flags, chn, then the token length and the tokens.
    const std::size_t token_bytes = entry.size() - 10;
    std::vector<std::uint8_t> data(22 + token_bytes, 0);
    std::copy(entry.begin(), entry.begin() + 10, data.begin() + 6);
    platform::store_le16(std::span(data).subspan(20), static_cast<std::uint16_t>(token_bytes));
    std::copy(entry.begin() + 10, entry.end(), data.begin() + 22);
    sheet.Kept().Add({static_cast<std::uint16_t>(SheetSlot::Cells), kFORMULA, std::move(data),
                      std::uint32_t{cell.Row()} << 8 | cell.Col()});
}

}  // namespace xls
