// TPageSetup: copying a sheet's print settings.
#include "xls/model/page_setup.hpp"

namespace xls {

void TPageSetup::AssignFrom(const TPageSetup& source) {
    // A copy onto itself returns at once; without this the print area would be cleared first and
    // then have nothing left to append.
    if (&source == this) return;
    // AppendFrom only adds, so the old rectangles go first to make the area a replacement, not a
    // union; the print area keeps its own sheet, name and merged flag.
    PrintArea.ClearRects();
    PrintArea.AppendFrom(source.PrintArea);
    // The remaining fields are copied one by one as plain values and strings; a field left out of
    // this list keeps the target's own value.
    TitleRowFirst = source.TitleRowFirst;
    TitleRowLast = source.TitleRowLast;
    TitleColFirst = source.TitleColFirst;
    TitleColLast = source.TitleColLast;
    PaperSize = source.PaperSize;
    ScaleMode = source.ScaleMode;
    Scale = source.Scale;
    FirstPageNumber = source.FirstPageNumber;
    FitWidth = source.FitWidth;
    FitHeight = source.FitHeight;
    PageOrder = source.PageOrder;
    Orientation = source.Orientation;
    HeaderMargin = source.HeaderMargin;
    FooterMargin = source.FooterMargin;
    TopMargin = source.TopMargin;
    BottomMargin = source.BottomMargin;
    LeftMargin = source.LeftMargin;
    RightMargin = source.RightMargin;
    BlackAndWhite = source.BlackAndWhite;
    Draft = source.Draft;
    PrintGridLines = source.PrintGridLines;
    PrintHeadings = source.PrintHeadings;
    CenterHorizontally = source.CenterHorizontally;
    CenterVertically = source.CenterVertically;
    HeaderCenter = source.HeaderCenter;
    HeaderRight = source.HeaderRight;
    HeaderLeft = source.HeaderLeft;
    FooterCenter = source.FooterCenter;
    FooterRight = source.FooterRight;
    FooterLeft = source.FooterLeft;
    SummaryRowsAbove = source.SummaryRowsAbove;
    SummaryColumnsLeft = source.SummaryColumnsLeft;
}

}  // namespace xls
