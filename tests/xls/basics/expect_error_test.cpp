// The shared failure assertion itself: the class named, its code and its exact text, and nothing else.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>

#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"

namespace {

void raise_xls_error() {
    throw xls::EXLSError(5);
}

TEST(ExpectError, TheNamedClassWithItsCodeAndTextPasses) {
    EXPECT_XLS_ERROR(raise_xls_error(), 5, "Invalid row or column number.");
    EXPECT_RUNTIME_ERROR(throw std::runtime_error("plain"), "plain");
}

TEST(ExpectError, ASubclassWhereItsBaseIsExpectedIsRefused) {
    EXPECT_NONFATAL_FAILURE(EXPECT_RUNTIME_ERROR(raise_xls_error(), "Invalid row or column number."),
                            "not a");
}

TEST(ExpectError, AnotherCodeOrTextOrNoExceptionFails) {
    EXPECT_NONFATAL_FAILURE(EXPECT_XLS_ERROR(raise_xls_error(), 6, "Invalid row or column number."), "");
    EXPECT_NONFATAL_FAILURE(EXPECT_XLS_ERROR(raise_xls_error(), 5, "Invalid row or column number"), "");
    EXPECT_NONFATAL_FAILURE(EXPECT_RUNTIME_ERROR(static_cast<void>(0), "plain"), "no ");
    EXPECT_NONFATAL_FAILURE(EXPECT_RUNTIME_ERROR(throw std::logic_error("plain"), "plain"), "raised");
}

TEST(ExpectError, TheClassWithANestedCauseStillCounts) {
    const auto raise_nested = [] {
        try {
            throw std::runtime_error("the cause");
        } catch (const std::exception&) {
            std::throw_with_nested(xls::EXLSError(5));
        }
    };
    EXPECT_XLS_ERROR(raise_nested(), 5, "Invalid row or column number.");
}

}  // namespace
