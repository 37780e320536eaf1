// Row and column collections: lookup, and the deletion of rows and columns with their records, cells
// and ranges.
#include "xls/model/row_cols.hpp"

#include <type_traits>
#include <unordered_set>
#include <vector>

#include "xls/basics/range_check.hpp"
#include "xls/model/sheet.hpp"

namespace xls {

namespace {

template <class Record>
auto record_index() {
    if constexpr (std::is_same_v<Record, TRow>)
        return std::uint16_t{};
    else
        return std::uint8_t{};
}

// Moves the registered records of first..limit up to start at `to`: each target takes the source's
// size, hidden flag and XF index; a source that no moved record replaced is removed.
template <class Records, class Record>
void move_records(Records& records, std::int64_t first, std::int64_t limit, std::int64_t to) {
    struct Snapshot {
        std::uint16_t from;
        std::int64_t to;
        std::unique_ptr<Record> copy;
    };
    std::vector<Snapshot> moved;
    for (std::int32_t i = 0; i < records.Count(); ++i) {
        const Record& record = records.Items(i);
        if (record.Index() < first || record.Index() > limit) continue;
        // A detached copy: it belongs to no list, so all sources are read before any target is written.
        auto copy =
            std::make_unique<Record>(records, static_cast<decltype(record_index<Record>())>(record.Index()));
        copy->AssignFrom(record);
        moved.push_back({record.Index(), record.Index() - first + to, std::move(copy)});
    }
    std::unordered_set<std::uint16_t> targets;
    for (Snapshot& m : moved) {
        if (m.to < 0 || m.to > limit) continue;
        records.Item(m.to).AssignFrom(*m.copy);
        targets.insert(static_cast<std::uint16_t>(m.to));
    }
    std::unordered_set<std::uint16_t> vacated;
    for (const Snapshot& m : moved)
        if (!targets.contains(m.from)) vacated.insert(m.from);
    if (!vacated.empty()) {
        records.RemoveIf([&](const TCustomXLSItem& item) {
            return vacated.contains(static_cast<std::uint16_t>(records.KeyOf(item)));
        });
    }
}

// Merged areas are unmerged while rows or columns are deleted and merged again at their new place.
// All are unmerged before any cell moves, so that clearing one area's old cells never clears the
// flags of cells that moved into them from another area.
class MergedAreas {
public:
    explicit MergedAreas(TRanges& ranges) {
        for (std::int32_t i = 0; i < ranges.Count(); ++i)
            if (TRange& range = ranges.Items(i); range.Merged()) {
                range.Unmerge();
                merged_.push_back(&range);
            }
    }
    void Remerge() {
        for (TRange* range : merged_) range->Merge();
    }

private:
    std::vector<TRange*> merged_;
};

}  // namespace

TCustomRowCol* TCustomRowCols::find_record(std::int64_t index) const {
    if (index < 0 || index > kMaxRow) return nullptr;
    return static_cast<TCustomRowCol*>(find(static_cast<std::uint32_t>(index)));
}

TRow& TRows::Item(std::int64_t index) {
    check_row(index);
    if (TRow* found = Find(index)) return *found;
    return make_transient<TRow>(*this, static_cast<std::uint16_t>(index));
}

TColumn& TColumns::Item(std::int64_t index) {
    check_column(index);
    if (TColumn* found = Find(index)) return *found;
    return make_transient<TColumn>(*this, static_cast<std::uint8_t>(index));
}

void TRows::DeleteRows(std::int64_t first, std::int64_t last) {
    if (last < first) return;
    check_row(first);
    check_row(last);
    TSheet& sheet = Sheet();
    MergedAreas merged(sheet.Ranges());
    for (std::int32_t i = 0; i < Count(); ++i)
        if (TRow& row = Items(i); row.Index() >= first && row.Index() <= last) row.Reset();
    sheet.Cells().RemoveIf([&](const TCustomXLSItem& item) {
        const std::int64_t row = static_cast<const TCell&>(item).Row();
        return row >= first && row <= last;
    });
    sheet.Kept().NoteEdit({true, first, last});
    move_records<TRows, TRow>(*this, last + 1, kMaxRow, first);
    sheet.Cells().MoveBlock(last + 1, kMaxRow, 0, kMaxColumn, first, 0);
    for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i)
        sheet.Ranges().Items(i).AdjustForDeletedRows(first, last);
    merged.Remerge();
}

void TColumns::DeleteColumns(std::int64_t first, std::int64_t last) {
    if (last < first) return;
    check_column(first);
    check_column(last);
    TSheet& sheet = Sheet();
    MergedAreas merged(sheet.Ranges());
    for (std::int32_t i = 0; i < Count(); ++i)
        if (TColumn& column = Items(i); column.Index() >= first && column.Index() <= last) column.Reset();
    sheet.Cells().RemoveIf([&](const TCustomXLSItem& item) {
        const std::int64_t column = static_cast<const TCell&>(item).Col();
        return column >= first && column <= last;
    });
    sheet.Kept().NoteEdit({false, first, last});
    move_records<TColumns, TColumn>(*this, last + 1, kMaxColumn, first);
    sheet.Cells().MoveBlock(0, kMaxRow, last + 1, kMaxColumn, 0, first);
    for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i)
        sheet.Ranges().Items(i).AdjustForDeletedColumns(first, last);
    merged.Remerge();
}

}  // namespace xls
