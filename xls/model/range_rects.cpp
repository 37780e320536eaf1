// TRangeRects: the rectangles of a range.
#include "xls/model/range_rects.hpp"

#include <stdexcept>
#include <string>

#include "xls/basics/range_check.hpp"

namespace xls {

namespace {

// Both corners go through check_cell before the narrowing casts, so an out-of-range row or column
// is caught rather than cut to fit; first and last are never compared, so an inverted rectangle is
// stored as given.
TRangeRect make_rect(std::int64_t first_row, std::int64_t last_row, std::int64_t first_col,
                     std::int64_t last_col) {
    check_cell(first_row, first_col);
    check_cell(last_row, last_col);
    return {static_cast<std::uint16_t>(first_row), static_cast<std::uint16_t>(last_row),
            static_cast<std::uint8_t>(first_col), static_cast<std::uint8_t>(last_col), 0};
}

}  // namespace

const TRangeRect& TRangeRects::Rect(std::int32_t i) const {
    if (i < 0 || i >= Count())
        throw std::out_of_range("List index (" + std::to_string(i) + ") out of bounds");
    return rects_[static_cast<std::size_t>(i)];
}

std::int32_t TRangeRects::AddRect(std::int64_t first_row, std::int64_t last_row, std::int64_t first_col,
                                  std::int64_t last_col) {
    rects_.push_back(make_rect(first_row, last_row, first_col, last_col));
    return Count() - 1;
}

void TRangeRects::SetRect(std::int32_t i, std::int64_t first_row, std::int64_t last_row,
                          std::int64_t first_col, std::int64_t last_col) {
    // Called only for its bounds check: a bad position throws before the rectangle is touched.
    Rect(i);
    // Extra is saved first because make_rect builds every rectangle with Extra set to 0.
    const std::uint8_t extra = rects_[static_cast<std::size_t>(i)].Extra;
    rects_[static_cast<std::size_t>(i)] = make_rect(first_row, last_row, first_col, last_col);
    rects_[static_cast<std::size_t>(i)].Extra = extra;
}

void TRangeRects::DeleteRect(std::int32_t i) {
    // Unlike Rect and SetRect, a bad position here raises nothing and changes nothing.
    if (i < 0 || i >= Count()) return;
    rects_.erase(rects_.begin() + i);
}

void TRangeRects::AppendFrom(const TRangeRects& rects) {
    // A list appended to itself is copied first, since inserting a vector's own elements into it
    // would read through iterators that growing the vector invalidates.
    if (&rects == this) {
        const std::vector<TRangeRect> copy = rects_;
        rects_.insert(rects_.end(), copy.begin(), copy.end());
        return;
    }
    rects_.insert(rects_.end(), rects.rects_.begin(), rects.rects_.end());
}

}  // namespace xls
