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
    const TFormatContext& context = Context();
    const TVirtualFontTable& fonts = *context.Fonts;
    const TCells& cells = Sheet().Cells();
    // What a cell's XF decides, looked up once for each XF the cells use: a sheet has few formats
    // over many cells.
    struct Style {
        TXFRecord xf;
        TNumberFormat format;
        platform::FontSpec font;
    };
    std::unordered_map<std::uint32_t, Style> styles;
    for (std::int32_t i = 0; i < cells.Count(); ++i) {
        const TCell& cell = cells.Items(i);
        if (cell.Col() < first || cell.Col() > last || cell.Row() < first_row || cell.Row() > last_row)
            continue;
        // An empty cell shows nothing, whatever its format; a merged cell spans columns.
        if (cell.IsEmpty()) continue;
        auto [found_style, added] = styles.try_emplace(cell.XFIndex());
        Style& style = found_style->second;
        if (added) {
            style.xf = cell.XF();
            style.format = context.NumberFormats->Item(style.xf.FormatIndex);
            style.font = TVirtualFontTable::SpecOf(fonts.Item(style.xf.FontIndex));
        }
        const TXFRecord& xf = style.xf;
        if (xf.ExtraFlag != 0) continue;
        const std::string runs = cell.Attributes().empty() ? std::string() : cell.RichText();
        const Variant value = cell.Value();
        const std::u16string text = TCell::DisplayTextOf(value, style.format, context);
        // Measuring a text in one font costs about as much as looking it up would: the measurer keeps
        // each glyph's advance, or on Windows each text's extent, so nothing is kept here.
        const std::int32_t width = runs.empty() ? fonts.PlainTextExtent(text, xf.Rotation, style.font)
                                                : fonts.RichTextExtent(text, xf.Rotation, runs, xf.FontIndex);
        // A wrapped text breaks into lines rather than widen its column.
        if (xf.WrapText != 0 && current[cell.Col()] < width) continue;
        if (width > 0) candidate[cell.Col()] = std::max(candidate[cell.Col()], std::min(width, max_width));
    }
    for (std::size_t column = 0; column < kColumns; ++column)
        if (candidate[column] > 0) Item(static_cast<std::int64_t>(column)).SetWidthPx(candidate[column]);
}

}  // namespace xls
