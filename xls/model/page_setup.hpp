// TPageSetup: how a sheet prints: print area, print titles, paper, scaling, margins, header and footer.
#pragma once

#include <cstdint>
#include <string>

#include "xls/model/range.hpp"

namespace xls {

class TPageSetup {
public:
    explicit TPageSetup(TSheet& sheet) : PrintArea(sheet) {}

    // Copies every field and replaces the print area's rectangles by the source's.
    void AssignFrom(const TPageSetup& source);

    TRange PrintArea;                 // no rectangle: no print area
    std::int32_t TitleRowFirst = -1;  // rows repeated on every page; -1: none
    std::int32_t TitleRowLast = -1;
    std::int32_t TitleColFirst = -1;  // columns repeated on every page; -1: none
    std::int32_t TitleColLast = -1;
    std::uint8_t PaperSize = 0;
    bool ScaleMode = true;  // true: print at Scale; false: fit to FitWidth x FitHeight pages
    std::uint16_t Scale = 100;
    std::int16_t FirstPageNumber = -1;  // -1: automatic
    std::uint16_t FitWidth = 1;
    std::uint16_t FitHeight = 1;
    std::uint8_t PageOrder = 0;    // 1: over, then down
    std::uint8_t Orientation = 1;  // 1 portrait, 0 landscape
    double HeaderMargin = 0.5;     // inches
    double FooterMargin = 0.5;
    double TopMargin = 1.0;
    double BottomMargin = 1.0;
    double LeftMargin = 0.8;
    double RightMargin = 0.8;
    bool BlackAndWhite = false;
    bool Draft = false;
    bool PrintGridLines = false;
    bool PrintHeadings = false;
    bool CenterHorizontally = false;
    bool CenterVertically = false;
    // The three sections of the page header and footer, in Excel's header code language.
    std::u16string HeaderCenter;
    std::u16string HeaderRight;
    std::u16string HeaderLeft;
    std::u16string FooterCenter;
    std::u16string FooterRight;
    std::u16string FooterLeft;
    bool SummaryRowsAbove = false;
    bool SummaryColumnsLeft = false;
};

}  // namespace xls
