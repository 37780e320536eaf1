// Row and column numbers of a sheet: rows 0..65535, columns 0..255.
#pragma once

#include <cstdint>

namespace xls {

inline constexpr std::int64_t kMaxRow = 65535;
inline constexpr std::int64_t kMaxColumn = 255;

constexpr bool valid_row(std::int64_t row) {
    return row >= 0 && row <= kMaxRow;
}
constexpr bool valid_column(std::int64_t column) {
    return column >= 0 && column <= kMaxColumn;
}
// Raise EXLSError 5 ("Invalid row or column number.") for a number outside its range.
void check_row(std::int64_t row);
void check_column(std::int64_t column);
void check_cell(std::int64_t row, std::int64_t column);

}  // namespace xls
