// Column autofit: columns take the pixel width of their widest displayed text.
#include <algorithm>
#include <array>

#include "xls/formats/virtual_font_table.hpp"
#include "xls/model/row_cols.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/size_units.hpp"

namespace xls {

void TColumns::AutoFitColumns(std::int64_t first, std::int64_t last, std::int32_t max_width,
                              std::int64_t first_row, std::int64_t last_row) {
    constexpr std::size_t kColumns = kMaxColumn + 1;
    std::array<std::int32_t, kColumns> current{};
    std::array<std::int32_t, kColumns> candidate{};
    for (std::size_t column = 0; column < kColumns; ++column) {
        const TColumn* record = Find(static_cast<std::int64_t>(column));
        current[column] = record ? record->SizePx() : size_constants().default_column_px;
    }
    const TVirtualFontTable& fonts = *Context().Fonts;
    const TCells& cells = Sheet().Cells();
    for (std::int32_t i = 0; i < cells.Count(); ++i) {
        const TCell& cell = cells.Items(i);
        if (cell.Col() < first || cell.Col() > last || cell.Row() < first_row || cell.Row() > last_row)
            continue;
        const TXFRecord xf = cell.XF();
        std::int32_t width =
            fonts.RichTextExtent(cell.DisplayText(), xf.Rotation, cell.RichText(), xf.FontIndex);
        // A wrapped text breaks into lines rather than widen its column; a merged cell spans columns.
        if (xf.WrapText != 0 && current[cell.Col()] < width) width = 0;
        if (xf.ExtraFlag != 0) width = 0;
        if (width > 0) {
            width = std::min(width, max_width);
            candidate[cell.Col()] = std::max(candidate[cell.Col()], width);
        }
    }
    for (std::size_t column = 0; column < kColumns; ++column)
        if (candidate[column] > 0) Item(static_cast<std::int64_t>(column)).SetWidthPx(candidate[column]);
}

}  // namespace xls
