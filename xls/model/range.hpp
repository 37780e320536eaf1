// TRange and TRanges: the merged and named areas of a sheet. A named range becomes a defined name of
// its sheet when the workbook is written; a merged range becomes a merged-cell area.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "xls/model/range_rects.hpp"

namespace xls {

class TSheet;

// A merged range of more cells than this flags the cells its sheet has inside it and creates none:
// Excel writes such an area as its MERGEDCELLS entry alone, and a whole sheet would be 16 million cells.
inline constexpr std::int64_t kMaxMergeCreatedCells = 65536;

class TRange : public TRangeRects {
public:
    explicit TRange(TSheet& sheet);

    TSheet& Sheet() const { return *sheet_; }
    const std::u16string& Name() const { return name_; }
    // A name that breaks the naming rules of defined names (defined_name.hpp) raises EXLSError 11 with
    // the name; an empty name makes the range unnamed.
    void SetName(std::u16string_view name);
    bool Merged() const { return merged_; }

    // Sets Merged and ExtraFlag on every cell inside the rectangles, creating the cells; beyond
    // kMaxMergeCreatedCells cells in all, on the registered cells inside only.
    void Merge();
    // The number of cells Merge would create at most: the cells of the rectangles, or 0 past the bound.
    std::int64_t MergeCreatedCells() const;
    // Clears Merged and ExtraFlag on every cell inside the rectangles.
    void Unmerge();
    // Removes every registered cell inside the rectangles.
    void ClearCells();
    // Copies name and merged flag and appends the source's rectangles.
    void AssignFrom(const TRange& source);

    // Moves the rectangles as rows (columns) first..last are deleted; rectangles that vanish are
    // dropped. The caller unmerges a merged range before the cells move and merges it afterwards.
    void AdjustForDeletedRows(std::int64_t first, std::int64_t last);
    void AdjustForDeletedColumns(std::int64_t first, std::int64_t last);

private:
    template <class Visit>
    void for_each_position(Visit visit) const;
    void adjust(std::int64_t first, std::int64_t last, bool rows);

    TSheet* sheet_;
    std::u16string name_;
    bool merged_ = false;

public:
    // A named range that is local to a sheet: that sheet's index; -1 for a workbook-wide name.
    std::int32_t Scope = -1;
    // A built-in name other than the print area and titles (such as an autofilter's _FilterDatabase),
    // kept with its rectangles: its code (1-14, as the links layer numbers them); 0 for others.
    std::uint8_t BuiltIn = 0;
    bool HiddenName = false;
};

class TRanges {
public:
    explicit TRanges(TSheet& sheet) : sheet_(&sheet) {}

    TSheet& Sheet() const { return *sheet_; }
    // A new unnamed, unmerged, empty range at the end of the list.
    TRange& Add();
    std::int32_t Count() const { return static_cast<std::int32_t>(ranges_.size()); }
    // Raises std::out_of_range "List index (<i>) out of bounds" outside the list.
    TRange& Items(std::int32_t i) const;
    // The first range of exactly that name (letter case counts), or none.
    TRange* Find(std::u16string_view name) const;
    void Clear() { ranges_.clear(); }

private:
    TSheet* sheet_;
    std::vector<std::unique_ptr<TRange>> ranges_;
};

}  // namespace xls
