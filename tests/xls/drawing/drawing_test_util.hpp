// Helpers of the drawing tests: byte arrays, fixture files and exceptions asserted by their text.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace drawing_test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

inline Bytes fixture(const std::string& name) {
    std::ifstream file(std::string(KS6_TEST_DATA) + "/drawing/" + name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

inline std::string fixture_path(const std::string& name) {
    return std::string(KS6_TEST_DATA) + "/drawing/" + name;
}

}  // namespace drawing_test

// The statement raises std::runtime_error (and nothing more specific) with exactly that message.
#define EXPECT_RUNTIME_ERROR(statement, expected_message)                      \
    do {                                                                       \
        try {                                                                  \
            statement;                                                         \
            ADD_FAILURE() << "no exception from " #statement;                  \
        } catch (const std::runtime_error& runtime_error_) {                   \
            EXPECT_EQ(std::string(runtime_error_.what()), (expected_message)); \
        }                                                                      \
    } while (false)
