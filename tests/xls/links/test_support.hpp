// Helpers of the link and formula tests: EXLSError assertions, hex byte texts and a guard for the
// process-wide separators.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"

// The statement raises EXLSError with exactly this code and message.
#define EXPECT_XLS_ERROR(statement, code, text)                      \
    do {                                                             \
        try {                                                        \
            statement;                                               \
            ADD_FAILURE() << "no EXLSError from " #statement;        \
        } catch (const xls::EXLSError& error) {                      \
            EXPECT_EQ(error.Code(), code);                           \
            EXPECT_EQ(std::string(error.what()), std::string(text)); \
        }                                                            \
    } while (0)

namespace test {

// "25 00 0A" (spaces optional) to bytes.
inline std::vector<std::uint8_t> from_hex(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    int high = -1;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}

inline std::string bytes_of_hex(std::string_view text) {
    const auto bytes = from_hex(text);
    return std::string(bytes.begin(), bytes.end());
}

inline std::string hex(std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}

inline std::string hex(std::string_view bytes) {
    const std::vector<std::uint8_t> v(bytes.begin(), bytes.end());
    return hex(std::span<const std::uint8_t>(v));
}

// Sets the formula argument separator and the process decimal separator, and puts both back.
class SeparatorsGuard {
public:
    SeparatorsGuard(char list, char decimal)
        : list_(xls::library_argument_separator()), decimal_(platform::process_settings().decimal_separator) {
        xls::set_library_argument_separator(list);
        platform::process_settings().decimal_separator = decimal;
    }
    ~SeparatorsGuard() {
        xls::set_library_argument_separator(list_);
        platform::process_settings().decimal_separator = decimal_;
    }
    SeparatorsGuard(const SeparatorsGuard&) = delete;
    SeparatorsGuard& operator=(const SeparatorsGuard&) = delete;

private:
    char list_;
    char decimal_;
};

}  // namespace test
