// Conversions between the in-cell offsets of a client anchor (1/1024 of a column width, 1/256 of a row
// height) and pixels, rounded to the nearest integer with halves to even.
#pragma once

#include <cstdint>

namespace xls {

std::int32_t column_offset_to_pixels(std::int32_t offset, std::int32_t column_width_px);
// 0 for a column of width 0.
std::int32_t pixels_to_column_offset(std::int32_t pixels, std::int32_t column_width_px);
std::int32_t row_offset_to_pixels(std::int32_t offset, std::int32_t row_height_px);
// 0 for a row of height 0.
std::int32_t pixels_to_row_offset(std::int32_t pixels, std::int32_t row_height_px);

}  // namespace xls
