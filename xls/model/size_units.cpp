// Size conversions of rows and columns.
#include "xls/model/size_units.hpp"

#include <cmath>
#include <limits>
#include <optional>

#include "platform/text_metrics.hpp"

namespace xls {

namespace {

// The cached constants live in a function-local static; it stays empty until size_constants first
// fills it, and reset_size_constants empties it again.
std::optional<SizeConstants>& constants_slot() {
    static std::optional<SizeConstants> constants;
    return constants;
}

SizeConstants constants_for(int dots_per_inch) {
    // Only exactly 96 dots per inch picks the first set; any other density, such as 120 or 72,
    // takes the second.
    if (dots_per_inch == 96) return {64, 17, 7.0, 5.0, 0.0834, 0.75};
    return {80, 22, 9.0, 7.0, 0.0626, 0.6};
}

// Rounds to the nearest pixel count; sizes beyond the 32-bit range saturate.
std::int32_t to_pixels(double value) {
    const double rounded = std::nearbyint(value);
    // Both bounds are tested as negated comparisons, so a NaN fails the first one and returns the
    // 32-bit minimum.
    if (!(rounded > std::numeric_limits<std::int32_t>::min()))
        return std::numeric_limits<std::int32_t>::min();
    if (!(rounded < std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

}  // namespace

const SizeConstants& size_constants() {
    auto& slot = constants_slot();
    if (!slot) slot = constants_for(platform::screen_pixels_per_inch());
    return *slot;
}

void reset_size_constants() {
    constants_slot().reset();
}

double column_px_to_chars(std::int32_t pixels) {
    const SizeConstants& k = size_constants();
    // At 96 dpi, 75 pixels gives (75 - 5) / 7 = 10 characters, and 10 pixels gives 10 * 0.0834 =
    // 0.834.
    return pixels > 11 ? (pixels - k.e) / k.c : pixels * k.f;
}

std::int32_t column_chars_to_px(double characters) {
    const SizeConstants& k = size_constants();
    // This is the inverse of column_px_to_chars: 10 characters gives 10 * 7 + 5 = 75 pixels, and
    // 0.834 gives 0.834 / 0.0834 = 10 pixels.
    return to_pixels(characters >= 1 ? characters * k.c + k.e : characters / k.f);
}

double row_px_to_points(std::int32_t pixels) {
    // At 96 dpi, 20 pixels is 15 points.
    return pixels * size_constants().points_per_pixel;
}

std::int32_t row_points_to_px(double points) {
    // At 96 dpi, 15 points is 20 pixels.
    return to_pixels(points / size_constants().points_per_pixel);
}

}  // namespace xls
