// Row heights and column widths in two units at once, converted with constants that depend on the
// screen's pixel density; the density is read once, at the first use.
#pragma once

#include <cstdint>

namespace xls {

struct SizeConstants {
    std::int32_t default_column_px;
    std::int32_t default_row_px;
    double c;  // pixels per character of a column width
    double e;  // pixels of padding around a column's characters
    double f;  // characters per pixel of a column narrower than 12 pixels
    double points_per_pixel;
};

// 96 dots per inch gives 64 / 17 pixels, c 7, e 5, f 0.0834, 0.75 points per pixel; any other density
// 80 / 22, 9, 7, 0.0626, 0.6.
const SizeConstants& size_constants();
// Reads the screen density again (for tests that change it).
void reset_size_constants();

double column_px_to_chars(std::int32_t pixels);
std::int32_t column_chars_to_px(double characters);
double row_px_to_points(std::int32_t pixels);
std::int32_t row_points_to_px(double points);

}  // namespace xls
