// Anchor offsets and pixels, computed exactly in integers so that halves round to even.
#include "xls/drawing/anchor_units.hpp"

#include <cstdlib>

namespace xls {

namespace {

constexpr std::int64_t kColumnUnits = 1024;
constexpr std::int64_t kRowUnits = 256;

// numerator / denominator to the nearest integer, halves to even; 0 for a denominator of 0.
std::int32_t round_ratio(std::int64_t numerator, std::int64_t denominator) {
    if (denominator == 0) return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    std::int64_t quotient = numerator / denominator;
    std::int64_t remainder = numerator % denominator;
    if (remainder < 0) {  // floor division
        --quotient;
        remainder += denominator;
    }
    if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1) != 0)) ++quotient;
    return static_cast<std::int32_t>(quotient);
}

}  // namespace

std::int32_t column_offset_to_pixels(std::int32_t offset, std::int32_t column_width_px) {
    return round_ratio(std::int64_t{offset} * column_width_px, kColumnUnits);
}

std::int32_t pixels_to_column_offset(std::int32_t pixels, std::int32_t column_width_px) {
    return round_ratio(std::int64_t{pixels} * kColumnUnits, column_width_px);
}

std::int32_t row_offset_to_pixels(std::int32_t offset, std::int32_t row_height_px) {
    return round_ratio(std::int64_t{offset} * row_height_px, kRowUnits);
}

std::int32_t pixels_to_row_offset(std::int32_t pixels, std::int32_t row_height_px) {
    return round_ratio(std::int64_t{pixels} * kRowUnits, row_height_px);
}

}  // namespace xls
