// TCellCoords: a list of cell positions; a sheet's page breaks (a horizontal break at each entry's row,
// a vertical one at its column).
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "xls/basics/range_check.hpp"

namespace xls {

struct TCellCoord {
    std::uint16_t Row = 0;
    std::uint8_t Col = 0;
    bool operator==(const TCellCoord&) const = default;
};

class TCellCoords {
public:
    // A row outside 0..65535 or a column outside 0..255 raises EXLSError 5.
    void Add(std::int64_t row, std::int64_t column) {
        check_cell(row, column);
        coords_.push_back({static_cast<std::uint16_t>(row), static_cast<std::uint8_t>(column)});
    }
    std::int32_t Count() const { return static_cast<std::int32_t>(coords_.size()); }
    // Raises std::out_of_range "List index (<i>) out of bounds" outside the list.
    const TCellCoord& Item(std::int32_t i) const {
        if (i < 0 || i >= Count())
            throw std::out_of_range("List index (" + std::to_string(i) + ") out of bounds");
        return coords_[static_cast<std::size_t>(i)];
    }
    void AssignFrom(const TCellCoords& source) { coords_ = source.coords_; }
    void Clear() { coords_.clear(); }

private:
    std::vector<TCellCoord> coords_;
};

}  // namespace xls
