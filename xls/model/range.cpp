// TRange and TRanges: merging, clearing and the adjustment of rectangles to deleted rows and columns.
#include "xls/model/range.hpp"

#include <stdexcept>
#include <string>

#include "xls/basics/code_page.hpp"
#include "xls/basics/range_check.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/defined_name.hpp"
#include "xls/model/sheet.hpp"

namespace xls {

namespace {

std::int64_t area_of(const TRangeRect& rect) {
    // An inverted rectangle counts as 0 cells; 64 bits hold a full sheet, 65536 rows by 256
    // columns, which is 16777216 cells.
    if (rect.LastRow < rect.FirstRow || rect.LastCol < rect.FirstCol) return 0;
    return (std::int64_t{rect.LastRow} - rect.FirstRow + 1) *
           (std::int64_t{rect.LastCol} - rect.FirstCol + 1);
}

}  // namespace

TRange::TRange(TSheet& sheet) : sheet_(&sheet) {}

void TRange::SetName(std::u16string_view name) {
    // Empty text is tested apart because valid_defined_name rejects it, while here it is allowed
    // and clears the name.
    if (!name.empty() && !valid_defined_name(name))
        throw EXLSError(kErrorInvalidRangeName, ErrorArgument{from_utf16(name)});
    name_ = name;
}

// Visits the registered cells inside the rectangles: by address for small rectangles, through the
// list for ones larger than the sheet's cell count, so a whole-column range costs no 16 million lookups.
template <class Visit>
void TRange::for_each_position(Visit visit) const {
    TCells& cells = sheet_->Cells();
    for (std::int32_t i = 0; i < Count(); ++i) {
        const TRangeRect rect = Rect(i);
        // Picks the cheaper walk by comparing the area with the count of registered cells: a 2x3
        // rectangle on a sheet of 100 cells makes 6 lookups instead of a pass over 100 cells.
        if (area_of(rect) <= cells.Count()) {
            for (std::int64_t row = rect.FirstRow; row <= rect.LastRow; ++row)
                for (std::int64_t column = rect.FirstCol; column <= rect.LastCol; ++column)
                    if (TCell* cell = cells.Find(row, column)) visit(*cell);
        } else {
            // The matches are gathered first, so the pass over the cell list ends before the
            // visitor runs on any of them.
            std::vector<TCell*> inside;
            for (std::int32_t k = 0; k < cells.Count(); ++k)
                if (TCell& cell = cells.Items(k); rect.Contains(cell.Row(), cell.Col()))
                    inside.push_back(&cell);
            for (TCell* cell : inside) visit(*cell);
        }
    }
}

std::int64_t TRange::MergeCreatedCells() const {
    std::int64_t total = 0;
    for (std::int32_t i = 0; i < Count(); ++i) total += area_of(Rect(i));
    // Rows 0..255 by columns 0..255 total 65536 cells, which is not past the bound, so that total
    // is returned; one more row gives 65792, so the result is 0. A range with no rectangles also
    // gives 0.
    return total > kMaxMergeCreatedCells ? 0 : total;
}

void TRange::Merge() {
    merged_ = true;
    // A total of 0 means no rectangles or too many cells; both take the path that only flags cells
    // already registered and creates none.
    if (MergeCreatedCells() == 0) {
        for_each_position([](TCell& cell) { cell.SetExtraFlag(true); });
        return;
    }
    TCells& cells = sheet_->Cells();
    for (std::int32_t i = 0; i < Count(); ++i) {
        const TRangeRect rect = Rect(i);
        // Cell is called at every position, unlike Find on the small path, which yields nothing
        // for an absent cell; the bound keeps this to at most 65536 calls.
        for (std::int64_t row = rect.FirstRow; row <= rect.LastRow; ++row)
            for (std::int64_t column = rect.FirstCol; column <= rect.LastCol; ++column)
                cells.Cell(row, column).SetExtraFlag(true);
    }
}

void TRange::Unmerge() {
    merged_ = false;
    // A transient cell would not keep the change, so only registered cells are visited.
    for_each_position([](TCell& cell) { cell.SetExtraFlag(false); });
}

void TRange::ClearCells() {
    // A range without rectangles returns before the whole cell list is walked.
    if (Count() == 0) return;
    // The predicate casts every item to TCell, so it relies on the sheet's cell list holding only
    // cells; a cell inside any one rectangle is removed once, even where rectangles overlap.
    sheet_->Cells().RemoveIf([&](const TCustomXLSItem& item) {
        const auto& cell = static_cast<const TCell&>(item);
        for (std::int32_t i = 0; i < Count(); ++i)
            if (Rect(i).Contains(cell.Row(), cell.Col())) return true;
        return false;
    });
}

// Name and flag are overwritten but rectangles are appended, so a target that already has some
// keeps them; the name skips SetName's check and no cell is merged or unmerged.
void TRange::AssignFrom(const TRange& source) {
    name_ = source.name_;
    merged_ = source.merged_;
    AppendFrom(source);
}

void TRange::AdjustForDeletedRows(std::int64_t first, std::int64_t last) {
    adjust(first, last, true);
}

void TRange::AdjustForDeletedColumns(std::int64_t first, std::int64_t last) {
    adjust(first, last, false);
}

void TRange::adjust(std::int64_t first, std::int64_t last, bool rows) {
    // An inverted span deletes nothing and leaves every rectangle as it was.
    if (last < first) return;
    const std::int64_t limit = rows ? kMaxRow : kMaxColumn;
    // The block s1..s2 moves up (left) to start at d.
    const std::int64_t s1 = last + 1;
    const std::int64_t s2 = limit;
    const std::int64_t d = first;
    // delta is the shift of every moved line, and e is where the last line of the block lands.
    // Deleting rows 3..5 gives s1 = 6, d = 3, delta = -3 and e = limit - 3.
    const std::int64_t delta = d - s1;
    const std::int64_t e = d + (s2 - s1);
    std::vector<TRangeRect>& list = rects();
    // The walk runs from the end, so erasing a rectangle does not shift the ones still to be
    // visited.
    for (std::size_t n = list.size(); n > 0; --n) {
        TRangeRect& rect = list[n - 1];
        std::int64_t top = rows ? rect.FirstRow : rect.FirstCol;
        std::int64_t bottom = rows ? rect.LastRow : rect.LastCol;
        bool keep = true;
        // A rectangle wholly below the span has both edges moved by delta: rows 8..10 become 5..7.
        const bool top_moves = top >= s1 && top <= s2;
        const bool bottom_moves = bottom >= s1 && bottom <= s2;
        if (top_moves) {
            top += delta;
            if (top < 0) top = 0;
            if (top > limit) keep = false;
        }
        // Rows 4..9 take this branch: bottom 9 becomes 6 and top 4 lies in the span, so it becomes
        // 3, giving 3..6, the old rows 6..9.
        if (bottom_moves) {
            bottom += delta;
            if (bottom < 0) keep = false;
            if (bottom > limit) bottom = limit;
            // A rectangle that starts inside the deleted span and reaches below it keeps its surviving
            // part, which now starts at d.
            if (!top_moves && top >= d && top < s1) top = d;
        }
        // Neither edge moves when the rectangle ends above s1. One that straddles d is cut to end
        // at d - 1 (rows 2..4 become 2..2), and one lying inside d..s1 is dropped (rows 4..5).
        if (!top_moves && !bottom_moves) {
            if (top <= d && d <= bottom) {
                // A cut at d = 0 leaves nothing above the span, so the rectangle is dropped
                // instead of ending at -1.
                if (d == 0) keep = false;
                bottom = d - 1;
            }
            if (keep && top <= e && e <= bottom) {
                if (e + 1 > limit) keep = false;
                top = e + 1;
            }
            if (top >= d && bottom <= s1) keep = false;
        }
        // Any clamp or cut that left the rectangle inverted drops it.
        if (bottom < top) keep = false;
        if (!keep) {
            list.erase(list.begin() + static_cast<std::ptrdiff_t>(n - 1));
            continue;
        }
        // Only the edges of the axis being deleted are written; the other axis and Extra stay as
        // they were.
        if (rows) {
            rect.FirstRow = static_cast<std::uint16_t>(top);
            rect.LastRow = static_cast<std::uint16_t>(bottom);
        } else {
            rect.FirstCol = static_cast<std::uint8_t>(top);
            rect.LastCol = static_cast<std::uint8_t>(bottom);
        }
    }
}

TRange& TRanges::Add() {
    // Each range lives behind its own unique_ptr, so references from Add and Items stay valid as
    // the list grows, until Clear destroys every range.
    ranges_.push_back(std::make_unique<TRange>(*sheet_));
    return *ranges_.back();
}

TRange& TRanges::Items(std::int32_t i) const {
    if (i < 0 || i >= Count())
        throw std::out_of_range("List index (" + std::to_string(i) + ") out of bounds");
    return *ranges_[static_cast<std::size_t>(i)];
}

TRange* TRanges::Find(std::u16string_view name) const {
    // A linear scan in list order: with duplicate names the earliest wins, and an empty name finds
    // the first unnamed range.
    for (const auto& range : ranges_)
        if (range->Name() == name) return range.get();
    return nullptr;
}

}  // namespace xls
