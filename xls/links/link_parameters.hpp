// TXLSLinkParameters: one reference as the link table resolves it for the formula compiler and renders
// it for the decoder.
#pragma once

#include <cstdint>
#include <string>

namespace xls {

enum class ReferenceType : std::uint8_t {
    None = 0,
    Cell = 1,            // $A$1
    Area = 2,            // A1:B5
    SheetCell = 3,       // Sheet1!A1
    SheetRangeCell = 4,  // Sheet1:Sheet3!A1
    SheetArea = 5,       // 'My sheet'!A1:B5, also over a range of sheets
    SheetPrefix = 6,     // rendering only: the sheet part of a 3-D reference
    DefinedName = 7,     // Total
    ExternalName = 8,    // MYFUNC, [Book.xls]Total
    ExternalCell = 9,    // [Book.xls]Sheet1!A1
    ExternalArea = 10,   // 'C:\dir\[Book.xls]Sheet1'!A1:B5
};

struct TXLSLinkParameters {
    std::u16string Text;
    ReferenceType Type = ReferenceType::None;
    std::uint16_t SheetReference = 0;
    std::uint16_t FirstRow = 0;
    std::uint16_t LastRow = 0;
    std::uint8_t FirstCol = 0;
    std::uint8_t LastCol = 0;
    bool FirstRowAbsolute = false;
    bool LastRowAbsolute = false;
    bool FirstColAbsolute = false;
    bool LastColAbsolute = false;
    std::uint16_t NameIndex = 0;  // position + 1 in the document's names
};

}  // namespace xls
