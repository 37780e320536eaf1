// Where a record the model does not hold goes back when the workbook is saved: the places ("slots") of
// the substreams as the writer writes them, and which records of a file the writer makes again itself.
// A kept record stands after the slot of the last record before it that the model holds, unless its
// type has a place of its own in [MS-XLS] 2.1.7's substream grammar.
#pragma once

#include <cstdint>

namespace xls {

enum class GlobalsSlot : std::uint16_t {
    Head,          // after BOF, FILEPASS and the interface records
    Protection,    // after TABID and the workbook protection
    Window,        // after WINDOW1, HIDEOBJ and DATEMODE
    Fonts,         // after the FONT records
    Formats,       // after the FORMAT records
    XFs,           // after the XF records
    Styles,        // after the STYLE records
    Palette,       // after PALETTE
    Sheets,        // after the BOUNDSHEET records and COUNTRY
    Links,         // after SUPBOOK, EXTERNNAME, EXTERNSHEET and NAME
    DrawingGroup,  // after MSODRAWINGGROUP
    End,           // after SST and EXTSST, before EOF
};

enum class SheetSlot : std::uint16_t {
    Head,        // after BOF, INDEX and the calculation settings
    PageBreaks,  // after the print flags, GUTS, DEFAULTROWHEIGHT, WSBOOL and the page breaks
    Setup,       // after the header, footer, margins and SETUP
    Protection,  // after the sheet protection
    Columns,     // after DEFCOLWIDTH and COLINFO (sorting and filters go here)
    Dimensions,  // after DIMENSIONS
    Rows,        // after the ROW records
    Cells,       // after the cell records
    Drawings,    // after the drawing records
    Window,      // after WINDOW2, SCL and PANE
    Merged,      // after MERGEDCELLS (conditional formats go here)
    Links,       // after the HLINK records
    End,         // after DVAL, DV and SHEETEXT, before EOF
    Whole,       // a sheet that is no worksheet: its whole substream, BOF and EOF included
};

// The slot of a record the globals reader turns into the model or the writer makes again; -1 for
// others.
int globals_model_slot(std::uint16_t type);
// The same for a worksheet substream.
int sheet_model_slot(std::uint16_t type);
// The place a kept record of that type has of its own, or -1 to follow the record before it.
int globals_kept_slot(std::uint16_t type);
int sheet_kept_slot(std::uint16_t type);

}  // namespace xls
