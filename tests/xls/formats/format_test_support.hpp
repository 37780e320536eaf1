// Helpers of the format tests: byte arrays (tests/support), and guards
// that restore the process-wide palette, locale settings and screen density.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/locale_settings.hpp"
#include "platform/text_metrics.hpp"
#include "support/bytes.hpp"
#include "support/expect_error.hpp"
#include "xls/formats/palette.hpp"

namespace xls_test {

using test_support::Bytes;
using test_support::hex;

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
