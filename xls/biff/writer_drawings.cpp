// TXLSWriter: the drawing data of a save - the pictures and comment boxes of every sheet, anchored to
// cells by walking the row heights and column widths in pixels.
#include <algorithm>
#include <cmath>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/biff/writer.hpp"
#include "xls/drawing/kept_shapes.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/model/size_units.hpp"

namespace xls {

namespace {

// The comment box's corner is this many pixels below and right of the corner of its start row and
// column.
constexpr std::int32_t kCommentOffsetDown = 10;
constexpr std::int32_t kCommentOffsetRight = 15;
// Kept shapes of this object type are reported as a chart when they are dropped.
constexpr std::int32_t kObjectTypeChart = 5;

// Rows without a record use the default height, and columns without one the default width.
std::int32_t row_px(const TSheet& sheet, std::int32_t row) {
    const TRow* record = sheet.Rows().Find(row);
    return record != nullptr ? record->HeightPx() : size_constants().default_row_px;
}

std::int32_t column_px(const TSheet& sheet, std::int32_t column) {
    const TColumn* record = sheet.Columns().Find(column);
    return record != nullptr ? record->WidthPx() : size_constants().default_column_px;
}

// start is clamped to 0..last, and cell sizes are added until the one holding offset_px is
// reached. The pixels into that cell are then scaled to units and rounded. Example with 20 px
// rows, start 2 and offset 30: row 2 reaches only 20, row 3 reaches 40, so the result is {3,
// 10*256/20 = 128}. An offset of exactly 20 gives {2, 256}, the end of row 2. A zero-size cell
// gives offset 0. Running past last gives last with the full units.
template <class SizeOf>
AnchorPoint anchor_walk(std::int32_t start, std::int64_t offset_px, std::int32_t last, std::int32_t units,
                        SizeOf size_of) {
    std::int64_t above = 0;
    std::int32_t index = std::clamp(start, 0, last);
    for (;; ++index) {
        const std::int32_t size = size_of(index);
        if (above + size >= offset_px) {
            if (size == 0) return {index, 0};
            const double in_cell = static_cast<double>(offset_px - above) * units / size;
            return {index, static_cast<std::int32_t>(std::nearbyint(in_cell))};
        }
        if (index == last) return {index, size == 0 ? 0 : units};
        above += size;
    }
}

// The closing entry of text-object runs: the text length, then 6 zero bytes.
std::vector<std::uint8_t> closing_run(std::size_t length) {
    std::vector<std::uint8_t> run;
    platform::append_le16(run, static_cast<std::uint16_t>(length));
    run.resize(8, 0);
    return run;
}

}  // namespace

// Rows end at 65535 with offsets in 1/256 of the height; columns end at 255 with offsets in 1/1024
// of the width.
AnchorPoint anchor_walk_rows(const TSheet& sheet, std::int32_t start_row, std::int64_t offset_px) {
    return anchor_walk(start_row, offset_px, 65535, 256,
                       [&sheet](std::int32_t row) { return row_px(sheet, row); });
}

AnchorPoint anchor_walk_columns(const TSheet& sheet, std::int32_t start_column, std::int64_t offset_px) {
    return anchor_walk(start_column, offset_px, 255, 1024,
                       [&sheet](std::int32_t column) { return column_px(sheet, column); });
}

// Pictures are added first, then comment boxes, then kept shapes. Shape ids are assigned only once
// all of them are present.
void TXLSWriter::prepare_drawings() {
    drawing_data_ = std::make_unique<TMSOData>();
    TSheets& sheets = workbook_.Sheets();
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        const TSheet& sheet = sheets.Items(s);
        const TXLSImages& images = sheet.Images();
        for (std::int32_t i = 0; i < images.Count(); ++i) {
            const TXLSImage& image = images.Item(i);
            // Kind 1, or an image without a stream, is loaded from its file name; otherwise from
            // the stream's bytes.
            const PictureRef picture = image.Kind == 1 || !image.Stream
                                           ? drawing_data_->AddPicture(image.FileName)
                                           : drawing_data_->AddPicture(image.Stream->Bytes());
            ClientAnchor anchor;
            const AnchorPoint top = anchor_walk_rows(sheet, image.Row, image.OffsetY);
            const AnchorPoint left = anchor_walk_columns(sheet, image.Col, image.OffsetX);
            anchor.first_row = top.index;
            anchor.first_row_offset = top.offset;
            anchor.first_column = left.index;
            anchor.first_column_offset = left.offset;
            // When both last indexes are -1, the far corner comes from walking the image's size in
            // pixels from the same start cell. That size is the image's own when positive, else
            // the picture's.
            if (image.LastRow == -1 && image.LastCol == -1) {
                const std::int32_t height = image.Height > 0 ? image.Height : picture.height;
                const std::int32_t width = image.Width > 0 ? image.Width : picture.width;
                const AnchorPoint bottom =
                    anchor_walk_rows(sheet, image.Row, std::int64_t{image.OffsetY} + height);
                const AnchorPoint right =
                    anchor_walk_columns(sheet, image.Col, std::int64_t{image.OffsetX} + width);
                anchor.last_row = bottom.index;
                anchor.last_row_offset = bottom.offset;
                anchor.last_column = right.index;
                anchor.last_column_offset = right.offset;
            } else {
                // Otherwise the far corner is the cell after LastRow and LastCol, with the
                // anchor's default offsets.
                anchor.last_row = image.LastRow + 1;
                anchor.last_column = image.LastCol + 1;
            }
            drawing_data_->AddImageShape(s, picture.position, anchor);
        }
    }

    TVirtualFontTable& fonts = workbook_.Fonts();
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        const TSheet& sheet = sheets.Items(s);
        const TCellComments* comments = find_comments(sheet);
        if (comments == nullptr) continue;
        for (std::size_t c = 0; c < comments->Count(); ++c) {
            const TCellComment& comment = comments->Item(c);
            const std::int32_t row = comment.Row();
            const std::int32_t column = comment.Col();
            // The box starts one row above the comment's cell (row 0 stays 0), or 10 rows above
            // from row 65527 on: row 5 gives 4, row 65530 gives 65520. It starts one column to the
            // right up to column 250 (250 gives 251), else 6 columns to the left (253 gives 247).
            const std::int32_t start_row = row == 0 ? 0 : row < 65527 ? row - 1 : row - 10;
            const std::int32_t start_column = column <= 250 ? column + 1 : column - 6;
            const AnchorPoint top = anchor_walk_rows(sheet, start_row, kCommentOffsetDown);
            const AnchorPoint left = anchor_walk_columns(sheet, start_column, kCommentOffsetRight);
            // The far corner walks from the same start cell, so the box spans the comment's height
            // and width in pixels.
            const AnchorPoint bottom =
                anchor_walk_rows(sheet, start_row, comment.Height() + kCommentOffsetDown);
            const AnchorPoint right =
                anchor_walk_columns(sheet, start_column, comment.Width() + kCommentOffsetRight);
            // Positional order: first column and its offset, first row and its offset, then the
            // same for the far corner.
            const ClientAnchor anchor{left.index,  left.offset,  top.index,    top.offset,
                                      right.index, right.offset, bottom.index, bottom.offset};
            std::vector<std::uint8_t> runs;
            // An empty text gets no runs at all.
            if (!comment.Text().empty()) {
                runs = fonts.DescriptorToTXORuns(comment.Descriptor(), 0);
                const std::vector<std::uint8_t> closing = closing_run(comment.Text().size());
                // The closing run is appended unless the runs already end with it. For a
                // 12-character text it is 0C 00 followed by six zero bytes.
                if (runs.size() < 8 || !std::equal(closing.begin(), closing.end(), runs.end() - 8))
                    runs.insert(runs.end(), closing.begin(), closing.end());
            }
            drawing_data_->AddCommentShape(s, row, column, anchor, comment.Text(), comment.Author(),
                                           std::move(runs));
        }
    }
    // Shapes of a read file that the model does not hold follow the sheet's pictures and comments; one
    // whose cells were all deleted since the read is left out and reported.
    for (std::int32_t s = 0; s < sheets.Count(); ++s) {
        const TSheet& sheet = sheets.Items(s);
        const TKeptShapes* kept = FindSheetKeptShapes(sheet);
        // A sheet that is no worksheet is written back whole, its drawing with it.
        if (kept == nullptr || sheet.SheetType != 0) continue;
        for (const KeptShape& shape : kept->shapes) {
            // When AddKeptShape refuses a shape, the shape is left out and recorded as a loss:
            // object type 5 as a chart, anything else as a drawing object.
            if (drawing_data_->AddKeptShape(s, shape, kept->pictures, sheet.Kept().Edits())) continue;
            workbook_.Losses().Add(shape.object_type == kObjectTypeChart ? "chart" : "drawing object",
                                   "sheet " + from_utf16(sheet.Name()));
        }
    }
    drawing_data_->AssignShapeIds();
}

}  // namespace xls
