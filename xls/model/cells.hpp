// TCells: the cells of a sheet, found by (row, column) in constant time. Strings are kept once per
// collection, so cells repeating a few texts cost no more than numeric ones.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "xls/model/cell.hpp"
#include "xls/model/xls_items.hpp"

namespace xls {

// The distinct texts of a sheet's cells; a cell holds the id of its text. Texts stay until the
// collection is cleared.
class CellStringPool {
public:
    std::uint32_t Intern(std::u16string_view text);
    std::uint32_t InternBytes(std::string_view bytes);
    const std::u16string& Text(std::uint32_t id) const { return texts_[id]; }
    const std::string& Bytes(std::uint32_t id) const { return bytes_[id]; }
    std::size_t TextCount() const { return texts_.size(); }
    std::size_t BytesCount() const { return bytes_.size(); }
    void Clear();
    std::size_t MemoryBytes() const;

private:
    std::deque<std::u16string> texts_;
    std::unordered_map<std::u16string_view, std::uint32_t> text_ids_;
    std::deque<std::string> bytes_;
    std::unordered_map<std::string_view, std::uint32_t> byte_ids_;
};

class TCells : public TCustomXLSItems {
public:
    TCells(TSheet& sheet, TFormatContext& context);
    ~TCells() override;

    // The registered cell, or a transient one that takes its format from its row and column (unless a
    // file is being read). A row outside 0..65535 or a column outside 0..255 raises EXLSError 5.
    TCell& Cell(std::int64_t row, std::int64_t column);
    // The registered cell, or none; never makes a transient cell.
    TCell* Find(std::int64_t row, std::int64_t column) const;
    TCell& Items(std::int32_t position) const {
        return static_cast<TCell&>(TCustomXLSItems::Items(position));
    }

    // The registered cells of one row or one column, in no particular order.
    void ForEachInRow(std::uint16_t row, const std::function<void(TCell&)>& visit) const;
    void ForEachInColumn(std::uint8_t column, const std::function<void(TCell&)>& visit) const;

    // Moves the registered cells of rows first_row..last_row and columns first_column..last_column so
    // that the block's top-left cell lands at (to_row, to_column). Every moved cell gives its value,
    // attributes and XF index to the cell at its new position, as if all were read before any was
    // written; a source that no moved cell replaced is removed, and so is a cell whose new position lies
    // outside the sheet.
    void MoveBlock(std::int64_t first_row, std::int64_t last_row, std::int64_t first_column,
                   std::int64_t last_column, std::int64_t to_row, std::int64_t to_column);

    CellStringPool& Strings() { return strings_; }
    const CellStringPool& Strings() const { return strings_; }

private:
    void take_row_column_format(TCell& cell);
    TCell& registered_cell(std::uint32_t key);

    CellStringPool strings_;
};

}  // namespace xls
