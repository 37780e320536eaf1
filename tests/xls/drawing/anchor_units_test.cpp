// Anchor offsets and pixels: rounding halves to even, and sizes of zero.
#include <gtest/gtest.h>

#include "xls/drawing/anchor_units.hpp"

namespace {

// Tests the four conversions between anchor offsets and pixels against a table of value, size and
// expected result. The halves named in the comments show a tie going to the even neighbour: 8 of a
// 64-pixel column is 0.5 pixels and gives 0, and 24 is 1.5 and gives 2. A size of zero gives zero
// rather than a division fault. SCOPED_TRACE prints the value and size, so a failing row names
// itself.
TEST(AnchorUnits, ConversionsRoundHalvesToEven) {
    struct Case {
        std::int32_t (*convert)(std::int32_t, std::int32_t);
        std::int32_t value;
        std::int32_t size;
        std::int32_t expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {xls::column_offset_to_pixels, 512, 64, 32},
             {xls::column_offset_to_pixels, 8, 64, 0},   // 0.5
             {xls::column_offset_to_pixels, 24, 64, 2},  // 1.5
             {xls::column_offset_to_pixels, 1023, 64, 64},
             {xls::pixels_to_column_offset, 10, 64, 160},
             {xls::pixels_to_column_offset, 1, 2048, 0},  // 0.5
             {xls::pixels_to_column_offset, 3, 2048, 2},  // 1.5
             {xls::pixels_to_column_offset, 5, 0, 0},
             {xls::row_offset_to_pixels, 128, 17, 8},   // 8.5
             {xls::row_offset_to_pixels, 384, 17, 26},  // 25.5
             {xls::row_offset_to_pixels, 255, 20, 20},
             {xls::pixels_to_row_offset, 10, 17, 151},  // 150.59
             {xls::pixels_to_row_offset, 1, 512, 0},    // 0.5
             {xls::pixels_to_row_offset, 10, 0, 0},
         }) {
        SCOPED_TRACE(::testing::Message() << c.value << " / " << c.size);
        EXPECT_EQ(c.convert(c.value, c.size), c.expected);
    }
}

}  // namespace
