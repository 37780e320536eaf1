// Helpers of the format tests: exceptions asserted by type and exact text, byte arrays, and guards
// that restore the process-wide palette, locale settings and screen density.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/locale_settings.hpp"
#include "platform/text_metrics.hpp"
#include "xls/formats/palette.hpp"

// The statement raises exactly this exception type with this text.
#define EXPECT_RAISES(statement, ExceptionType, expected_message)                  \
    do {                                                                           \
        try {                                                                      \
            statement;                                                             \
            ADD_FAILURE() << "no " #ExceptionType " from " #statement;             \
        } catch (const ExceptionType& raised_) {                                   \
            EXPECT_EQ(std::string(raised_.what()), std::string(expected_message)); \
        }                                                                          \
    } while (false)

namespace xls_test {

using Bytes = std::vector<std::uint8_t>;

inline std::string hex(const Bytes& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0xF];
    }
    return out;
}

// Restores the shared palette when a test has changed it.
struct PaletteGuard {
    PaletteGuard() = default;
    PaletteGuard(const PaletteGuard&) = delete;
    PaletteGuard& operator=(const PaletteGuard&) = delete;
    ~PaletteGuard() { xls::reset_palette(); }
};

// Gives the process the posix defaults (a Russian Windows) for the test and restores them afterwards.
struct SettingsGuard {
    SettingsGuard() { platform::reset_process_settings(); }
    SettingsGuard(const SettingsGuard&) = delete;
    SettingsGuard& operator=(const SettingsGuard&) = delete;
    ~SettingsGuard() { platform::reset_process_settings(); }
    platform::LocaleSettings& settings() { return platform::process_settings(); }
};

struct DensityGuard {
    DensityGuard() = default;
    DensityGuard(const DensityGuard&) = delete;
    DensityGuard& operator=(const DensityGuard&) = delete;
    ~DensityGuard() { platform::reset_screen_pixels_per_inch(); }
};

}  // namespace xls_test
