// TSheet: naming, copying, the used range and outline grouping.
#include "xls/model/sheet.hpp"

#include <algorithm>

#include "xls/basics/xls_error.hpp"
#include "xls/model/sheets.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

TSheet::TSheet(TWorkbook& workbook)
    : workbook_(&workbook),
      cells_(*this, workbook.FormatContext()),
      columns_(*this, workbook.FormatContext()),
      rows_(*this, workbook.FormatContext()),
      ranges_(*this),
      page_setup_(*this) {}

TSheet::~TSheet() = default;

TFormatContext& TSheet::Context() const {
    return workbook_->FormatContext();
}

void TSheet::SetName(std::u16string_view name) {
    if (const std::uint8_t code = workbook_->Sheets().CheckName(name); code != 0) throw EXLSError(code);
    name_ = name;
}

// Copying a sheet onto itself does nothing; without this return, the range and page-break loops
// would append to the very lists they are reading, and those lists would grow while being
// iterated.
void TSheet::CopyFrom(const TSheet& source) {
    if (&source == this) return;
    for (std::int32_t i = 0; i < source.cells_.Count(); ++i) {
        const TCell& from = source.cells_.Items(i);
        cells_.Cell(from.Row(), from.Col()).AssignFrom(from);
    }
    // Rows and columns are looked up by index, and AssignFrom carries only size, hidden flag and
    // XF index, so the copy does not keep the source's outline grouping.
    for (std::int32_t i = 0; i < source.rows_.Count(); ++i) {
        const TRow& from = source.rows_.Items(i);
        rows_.Item(from.Index()).AssignFrom(from);
    }
    for (std::int32_t i = 0; i < source.columns_.Count(); ++i) {
        const TColumn& from = source.columns_.Items(i);
        columns_.Item(from.Index()).AssignFrom(from);
    }
    // Ranges and page breaks are appended, so those the sheet already holds stay next to the
    // copied ones.
    for (std::int32_t i = 0; i < source.ranges_.Count(); ++i)
        ranges_.Add().AssignFrom(source.ranges_.Items(i));
    page_setup_.AssignFrom(source.page_setup_);
    for (std::int32_t i = 0; i < source.page_breaks_.Count(); ++i)
        page_breaks_.Add(source.page_breaks_.Item(i).Row, source.page_breaks_.Item(i).Col);
    // Pictures read from a file live only in their bytes, so those travel with the copy.
    images_.AppendFrom(source.images_);
    ShowGridLines = source.ShowGridLines;
    RightToLeft = source.RightToLeft;
    ShowHeadings = source.ShowHeadings;
    ShowZeros = source.ShowZeros;
    FrozenRows = source.FrozenRows;
    FrozenColumns = source.FrozenColumns;
    Zoom = source.Zoom;
    PageBreakPreview = source.PageBreakPreview;
    DefaultRowHeight = source.DefaultRowHeight;
    DefaultRowFlags = source.DefaultRowFlags;
    DefaultColumnWidth = source.DefaultColumnWidth;
    TabColor = source.TabColor;
    TabColorRGB = source.TabColorRGB;
}

std::optional<TRangeRect> TSheet::UsedRange() const {
    if (cells_.Count() == 0) return std::nullopt;
    // The first row and column start at their largest values and the last ones at 0, so the first
    // cell sets all four; for cells at (3,2) and (7,0) the result is rows 3..7, columns 0..2.
    TRangeRect used{0xFFFF, 0, 0xFF, 0, 0};
    for (std::int32_t i = 0; i < cells_.Count(); ++i) {
        const TCell& cell = cells_.Items(i);
        used.FirstRow = std::min(used.FirstRow, cell.Row());
        used.LastRow = std::max(used.LastRow, cell.Row());
        used.FirstCol = std::min<std::uint8_t>(used.FirstCol, static_cast<std::uint8_t>(cell.Col()));
        used.LastCol = std::max<std::uint8_t>(used.LastCol, static_cast<std::uint8_t>(cell.Col()));
    }
    return used;
}

void TSheet::GroupRows(std::int64_t first, std::int64_t last) {
    // Each row goes through Item, which raises EXLSError 5 outside 0..65535, so a span that runs
    // past the limit stops partway and the rows already grouped stay one level deeper; last <
    // first does nothing.
    for (std::int64_t row = first; row <= last; ++row) rows_.Item(row).Group();
}

void TSheet::GroupColumns(std::int64_t first, std::int64_t last) {
    for (std::int64_t column = first; column <= last; ++column) columns_.Item(column).Group();
}

}  // namespace xls
