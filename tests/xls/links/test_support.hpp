// Helpers of the link and formula tests: hex byte texts (tests/support) and a guard for the process-wide
// separators.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/locale_settings.hpp"
#include "support/bytes.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"

namespace test {

using test_support::bytes_of_hex;
using test_support::from_hex;
using test_support::hex;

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
