// Column autofit: columns take the pixel width of their widest displayed text.
#include <algorithm>
#include <array>
#include <string>
#include <unordered_map>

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
    // The extent is a function of the font, the rotation and the text: each distinct one is measured once.
    // The key is the font index and the rotation, one character each, then the text.
    std::unordered_map<std::u16string, std::int32_t> extents;
    std::u16string key;
    for (std::int32_t i = 0; i < cells.Count(); ++i) {
        const TCell& cell = cells.Items(i);
        if (cell.Col() < first || cell.Col() > last || cell.Row() < first_row || cell.Row() > last_row)
            continue;
        // An empty cell shows nothing, whatever its format.
        if (cell.IsEmpty()) continue;
        const TXFRecord xf = cell.XF();
        const std::string runs = cell.RichText();
        std::int32_t width = 0;
        if (!runs.empty()) {
            width = fonts.RichTextExtent(cell.DisplayText(), xf.Rotation, runs, xf.FontIndex);
        } else {
            key.assign(1, static_cast<char16_t>(xf.FontIndex));
            key += static_cast<char16_t>(xf.Rotation);
            key += cell.DisplayText();
            const auto found = extents.find(key);
            if (found != extents.end()) {
                width = found->second;
            } else {
                width =
                    fonts.RichTextExtent(std::u16string_view(key).substr(2), xf.Rotation, {}, xf.FontIndex);
                extents.emplace(key, width);
            }
        }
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
