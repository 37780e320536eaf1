// Shared fixture of the model tests: a fresh workbook with one sheet under the default locale, palette
// and 96-dpi screen, restored afterwards.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/locale_settings.hpp"
#include "platform/text_metrics.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/palette.hpp"
#include "xls/model/size_units.hpp"
#include "xls/model/workbook.hpp"

namespace xls::test {

class ModelTest : public ::testing::Test {
protected:
    ModelTest() {
        platform::reset_screen_pixels_per_inch();
        reset_size_constants();
        reset_palette();
        platform::reset_process_settings();
    }
    ~ModelTest() override {
        platform::reset_screen_pixels_per_inch();
        reset_size_constants();
        reset_palette();
        platform::reset_process_settings();
        reset_library_state();
    }

    TSheet& sheet() { return workbook.Sheets().Items(0); }
    TCells& cells() { return sheet().Cells(); }
    std::int32_t xf_count() { return workbook.XFs().Count(); }

    TWorkbook workbook{1};
};

inline std::u16string u16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

}  // namespace xls::test
