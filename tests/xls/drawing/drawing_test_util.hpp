// Helpers of the drawing tests: fixture files; bytes and failures come from tests/support.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/bytes.hpp"
#include "support/expect_error.hpp"

namespace drawing_test {

using test_support::Bytes;
using test_support::cat;
using test_support::le16;

// Reads the whole fixture under KS6_TEST_DATA/drawing as bytes. A file that will not open adds a
// test failure naming it and gives empty bytes.
inline Bytes fixture(const std::string& name) {
    std::ifstream file(std::string(KS6_TEST_DATA) + "/drawing/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The same location as a path, for code that opens the file itself.
inline std::string fixture_path(const std::string& name) {
    return std::string(KS6_TEST_DATA) + "/drawing/" + name;
}

}  // namespace drawing_test
