// Random bytes for encryption salts.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/random.hpp"

namespace {

TEST(Random, FillsTheWholeBufferWithFreshBytes) {
    std::array<std::uint8_t, 16> a{};
    std::array<std::uint8_t, 16> b{};
    platform::random_bytes(a);
    platform::random_bytes(b);
    // Two 128-bit salts are equal or all zero with a chance of 2^-128.
    EXPECT_NE(a, b);
    EXPECT_NE(a, (std::array<std::uint8_t, 16>{}));

    std::vector<std::uint8_t> large(100000, 0);
    platform::random_bytes(large);
    EXPECT_NE(std::vector<std::uint8_t>(large.end() - 16, large.end()), std::vector<std::uint8_t>(16, 0));
    platform::random_bytes(std::span<std::uint8_t>{});
}

}  // namespace
