// The shared failure assertion itself: the class named, its code and its exact text, and nothing else.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>

#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"

namespace {

// Code 5 goes with the text "Invalid row or column number." in every assertion below, so each
// checks both the code and the exact message.
void raise_xls_error() {
    throw xls::EXLSError(5);
}

TEST(ExpectError, TheNamedClassWithItsCodeAndTextPasses) {
    EXPECT_XLS_ERROR(raise_xls_error(), 5, "Invalid row or column number.");
    EXPECT_RUNTIME_ERROR(throw std::runtime_error("plain"), "plain");
}

// EXPECT_NONFATAL_FAILURE passes only if the inner assertion fails with text containing "not a".
// So an EXLSError is refused where std::runtime_error is named; the assertion is not satisfied by
// catching through a base class.
TEST(ExpectError, ASubclassWhereItsBaseIsExpectedIsRefused) {
    EXPECT_NONFATAL_FAILURE(EXPECT_RUNTIME_ERROR(raise_xls_error(), "Invalid row or column number."),
                            "not a");
}

// Each inner assertion must fail: the wrong code, the text without its final dot, no exception at
// all, and a logic_error where runtime_error is named. An empty substring accepts any failure
// text.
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
            // throw_with_nested throws an object of a type derived from both EXLSError and
            // std::nested_exception. The assertion below still accepts it as EXLSError.
            std::throw_with_nested(xls::EXLSError(5));
        }
    };
    EXPECT_XLS_ERROR(raise_nested(), 5, "Invalid row or column number.");
}

// A failing call of a COM host: its HRESULT beside the message, as the host's own failure class carries it.
class HResultError : public std::runtime_error {
public:
    // Stores the HRESULT next to the message text, so an assertion can read it through HResult().
    HResultError(std::int32_t hresult, const std::string& message)
        : std::runtime_error(message), hresult_(hresult) {}
    std::int32_t HResult() const { return hresult_; }

private:
    std::int32_t hresult_;
};

// 0x80004005 is above the int32 maximum, so it is cast to the negative int32 with the same 32
// bits.
constexpr std::int32_t kEFail = static_cast<std::int32_t>(0x80004005u);

TEST(ExpectError, AnHResultIsCheckedBesideTheText) {
    const auto raise = [] { throw HResultError(kEFail, "Unspecified error"); };
    EXPECT_ERROR_HRESULT(raise(), HResultError, kEFail, "Unspecified error");
    // The unsigned literal 0x80004005 matches kEFail because the comparison is over the same 32
    // bits.
    EXPECT_ERROR_HRESULT(raise(), HResultError, 0x80004005u, "Unspecified error");  // the same 32 bits
    // A different HRESULT makes the assertion fail with text naming "HRESULT of raise()", which
    // EXPECT_NONFATAL_FAILURE requires.
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_HRESULT(raise(), HResultError, 0x80070057u, "Unspecified error"),
                            "HRESULT of raise()");
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_HRESULT(raise(), HResultError, kEFail, "Unspecified"), "");
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_HRESULT(static_cast<void>(0), HResultError, kEFail, "x"), "no ");
    EXPECT_NONFATAL_FAILURE(EXPECT_ERROR_HRESULT(throw std::runtime_error("Unspecified error"), HResultError,
                                                 kEFail, "Unspecified error"),
                            "raised");
}

}  // namespace
