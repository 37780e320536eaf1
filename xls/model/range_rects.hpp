// TRangeRects: an ordered list of cell rectangles, each the 7-byte record of a cell range.
#pragma once

#include <cstdint>
#include <vector>

namespace xls {

struct TRangeRect {
    std::uint16_t FirstRow = 0;
    std::uint16_t LastRow = 0;
    std::uint8_t FirstCol = 0;
    std::uint8_t LastCol = 0;
    std::uint8_t Extra = 0;  // copied with the rectangle, not interpreted; 0 for a rectangle made here

    bool Contains(std::int64_t row, std::int64_t column) const {
        return row >= FirstRow && row <= LastRow && column >= FirstCol && column <= LastCol;
    }
    bool operator==(const TRangeRect&) const = default;
};

class TRangeRects {
public:
    std::int32_t Count() const { return static_cast<std::int32_t>(rects_.size()); }
    // Raises std::out_of_range "List index (<i>) out of bounds" outside the list.
    const TRangeRect& Rect(std::int32_t i) const;
    // Rows outside 0..65535 and columns outside 0..255 raise EXLSError 5. Returns the position.
    std::int32_t AddRect(std::int64_t first_row, std::int64_t last_row, std::int64_t first_col,
                         std::int64_t last_col);
    void SetRect(std::int32_t i, std::int64_t first_row, std::int64_t last_row, std::int64_t first_col,
                 std::int64_t last_col);
    // A position outside the list is ignored.
    void DeleteRect(std::int32_t i);
    // Appends copies of another list's rectangles.
    void AppendFrom(const TRangeRects& rects);
    void ClearRects() { rects_.clear(); }

protected:
    std::vector<TRangeRect>& rects() { return rects_; }

private:
    std::vector<TRangeRect> rects_;
};

}  // namespace xls
