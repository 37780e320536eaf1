// TCustomRowCols, TRows and TColumns: the row and column records of a sheet, with row and column
// deletion and column autofit.
#pragma once

#include <cstdint>

#include "xls/model/row_col.hpp"
#include "xls/model/xls_items.hpp"

namespace xls {

class TCustomRowCols : public TCustomXLSItems {
public:
    using TCustomXLSItems::TCustomXLSItems;

    bool Exists(std::int64_t index) const { return find_record(index) != nullptr; }
    TCustomRowCol& Items(std::int32_t position) const {
        return static_cast<TCustomRowCol&>(TCustomXLSItems::Items(position));
    }

protected:
    TCustomRowCol* find_record(std::int64_t index) const;
};

class TRows : public TCustomRowCols {
public:
    using TCustomRowCols::TCustomRowCols;

    // The registered row, or a transient one with the default height and XF. A row outside 0..65535
    // raises EXLSError 5.
    TRow& Item(std::int64_t index);
    TRow* Find(std::int64_t index) const { return static_cast<TRow*>(find_record(index)); }
    TRow& Items(std::int32_t position) const { return static_cast<TRow&>(TCustomXLSItems::Items(position)); }

    // Removes rows first..last: their records are reset and their cells removed, the rows below move
    // up with their records and cells, and the sheet's ranges follow. Nothing happens when last < first.
    void DeleteRows(std::int64_t first, std::int64_t last);
};

class TColumns : public TCustomRowCols {
public:
    using TCustomRowCols::TCustomRowCols;

    // The registered column, or a transient one with the default width and XF. A column outside 0..255
    // raises EXLSError 5.
    TColumn& Item(std::int64_t index);
    TColumn* Find(std::int64_t index) const { return static_cast<TColumn*>(find_record(index)); }
    TColumn& Items(std::int32_t position) const {
        return static_cast<TColumn&>(TCustomXLSItems::Items(position));
    }

    void DeleteColumns(std::int64_t first, std::int64_t last);

    // Sets every column of first..last that holds text in rows first_row..last_row to the pixel width of
    // its widest displayed text, at most max_width pixels; wrapped texts wider than their column and
    // cells of merged areas do not count.
    void AutoFitColumns(std::int64_t first, std::int64_t last, std::int32_t max_width, std::int64_t first_row,
                        std::int64_t last_row);
};

}  // namespace xls
