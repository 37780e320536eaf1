// TSheet: one worksheet: its cells, rows, columns, ranges, page setup, page breaks, pictures and view
// settings.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "xls/model/attachment.hpp"
#include "xls/model/cell_coords.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/format_context.hpp"
#include "xls/model/kept_records.hpp"
#include "xls/model/page_setup.hpp"
#include "xls/model/range.hpp"
#include "xls/model/row_cols.hpp"
#include "xls/model/xls_images.hpp"

namespace xls {

class TWorkbook;

// A new sheet's DEFAULTROWHEIGHT (255 twips) and DEFCOLWIDTH, as Excel writes them for Arial 10.
inline constexpr double kDefaultRowHeightPoints = 12.75;
inline constexpr std::uint16_t kDefaultColumnWidthChars = 8;

class TSheet {
public:
    explicit TSheet(TWorkbook& workbook);
    TSheet(const TSheet&) = delete;
    TSheet& operator=(const TSheet&) = delete;
    ~TSheet();

    TWorkbook& Workbook() const { return *workbook_; }
    TFormatContext& Context() const;
    TCells& Cells() { return cells_; }
    const TCells& Cells() const { return cells_; }
    TRows& Rows() { return rows_; }
    const TRows& Rows() const { return rows_; }
    TColumns& Columns() { return columns_; }
    const TColumns& Columns() const { return columns_; }
    TRanges& Ranges() { return ranges_; }
    const TRanges& Ranges() const { return ranges_; }
    TPageSetup& PageSetup() { return page_setup_; }
    const TPageSetup& PageSetup() const { return page_setup_; }
    TCellCoords& PageBreaks() { return page_breaks_; }
    const TCellCoords& PageBreaks() const { return page_breaks_; }
    TXLSImages& Images() { return images_; }
    const TXLSImages& Images() const { return images_; }

    // The sheet's cell comments and data validations, set by the layers that define them.
    ModelAttachment* Comments() const { return comments_.get(); }
    void SetComments(std::unique_ptr<ModelAttachment> comments) { comments_ = std::move(comments); }
    // The shapes of the sheet's drawing that the model does not hold, kept by the drawing layer.
    ModelAttachment* Drawing() const { return drawing_.get(); }
    void SetDrawing(std::unique_ptr<ModelAttachment> drawing) { drawing_ = std::move(drawing); }
    ModelAttachment* Validations() const { return validations_.get(); }
    void SetValidations(std::unique_ptr<ModelAttachment> validations) {
        validations_ = std::move(validations);
    }

    // The records of the sheet's substream that the model does not hold, as read; a sheet that is no
    // worksheet (SheetType not 0) is kept whole there.
    KeptRecords& Kept() { return kept_; }
    const KeptRecords& Kept() const { return kept_; }

    // The position in the workbook's sheet list.
    std::int32_t Index() const { return index_; }
    const std::u16string& Name() const { return name_; }
    // Checked against every sheet of the workbook, this one included: EXLSError 7 for an empty name or
    // one of 256 characters or more, 6 for a name of blanks and control characters or one in use.
    void SetName(std::u16string_view name);

    // Adds the content of another sheet: registered cells, row and column records (without outline
    // levels), ranges, page setup, page breaks, images, the view fields, the default row height and
    // column width and the tab colour. Visibility, protection, comments and validations are not copied.
    void CopyFrom(const TSheet& source);
    // The smallest rectangle holding every registered cell; none for a sheet without cells.
    std::optional<TRangeRect> UsedRange() const;
    bool IsProtected() const { return Protected || ProtectionHash != 0; }
    // BOUNDSHEET's hidden state: 0 visible, 1 hidden, 2 very hidden.
    std::uint8_t VisibilityState() const { return Visible ? 0 : VeryHidden ? 2 : 1; }
    // One outline level deeper for every row (column) of the span, registering the records.
    void GroupRows(std::int64_t first, std::int64_t last);
    void GroupColumns(std::int64_t first, std::int64_t last);

    std::uint16_t ProtectionHash = 0;  // sheet protection password hash; 0: no password
    std::uint16_t ProtectionFlags = 0x4400;
    // The sheet is protected: set by a protection without a password too. A non-zero ProtectionHash
    // protects the sheet whatever this says.
    bool Protected = false;
    bool Visible = true;
    // A hidden sheet that the spreadsheet's user interface cannot show again (BOUNDSHEET state 2);
    // meaningful only while Visible is false.
    bool VeryHidden = false;
    bool ShowGridLines = true;
    bool RightToLeft = false;
    bool ShowHeadings = true;
    bool ShowZeros = true;
    std::uint16_t FrozenRows = 0;
    std::uint8_t FrozenColumns = 0;
    std::uint8_t Zoom = 100;
    bool PageBreakPreview = false;
    // BOUNDSHEET's sheet type: 0 worksheet or dialog sheet, 1 macro sheet, 2 chart sheet, 6 VBA module.
    // Only a worksheet has its content in the model; the others are written back as they were read.
    std::uint8_t SheetType = 0;
    // DEFAULTROWHEIGHT ([MS-XLS] 2.4.87): the height of rows without a row record, in points, and its
    // flags: 1 the height differs from the default font's, 2 such rows are hidden (the height is then
    // the one they get when shown), 4 a thick top border, 8 a thick bottom border.
    double DefaultRowHeight = kDefaultRowHeightPoints;
    std::uint8_t DefaultRowFlags = 0;
    // DEFCOLWIDTH: the width of columns without a column record, in characters of the normal font.
    std::uint16_t DefaultColumnWidth = kDefaultColumnWidthChars;
    // The colour of the sheet's tab (SHEETEXT, [MS-XLS] 2.4.269): a colour number 1..58, 0 for none;
    // and the RGB value of the record's extended colour, where it gives one (red in the low byte).
    std::uint8_t TabColor = 0;
    std::optional<std::uint32_t> TabColorRGB;

private:
    friend class TSheets;

    TWorkbook* workbook_;
    std::int32_t index_ = 0;
    std::u16string name_;
    TCells cells_;
    TColumns columns_;
    TRows rows_;
    TRanges ranges_;
    TPageSetup page_setup_;
    TCellCoords page_breaks_;
    TXLSImages images_;
    KeptRecords kept_;
    std::unique_ptr<ModelAttachment> validations_;
    std::unique_ptr<ModelAttachment> comments_;
    std::unique_ptr<ModelAttachment> drawing_;
};

}  // namespace xls
