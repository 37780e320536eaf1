// Failures asserted by class, code and exact text, for every test folder:
//   EXPECT_ERROR(statement, ExceptionType, "message")
//   EXPECT_ERROR_CODE(statement, ExceptionType, code, "message")   (classes with a Code())
//   EXPECT_ERROR_HRESULT(statement, ExceptionType, hresult, "message")   (classes with an HResult())
//   EXPECT_XLS_ERROR(statement, code, "message"), EXPECT_CFILE_ERROR(statement, code, "message"),
//   EXPECT_RUNTIME_ERROR(statement, "message"), EXPECT_HOST_ERROR(statement, hresult, "message"): the
//   shorthands of the classes most tests expect
// The class must be the one named: a subclass where its base is expected is refused, so a test that
// expects std::runtime_error does not pass on an EXLSError. A class wrapped by std::throw_with_nested
// (which adds its cause) still counts as itself.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>

namespace test_support {

// Runs the statement; reports a failure unless it raises exactly Expected with that text, then calls
// check(raised) for further checks.
template <class Expected, class Statement, class Check>
void expect_error(const char* statement_text, Statement&& statement, const std::string& message,
                  Check&& check) {
    try {
        statement();
    } catch (const Expected& raised) {
        const bool exact = typeid(raised) == typeid(Expected) ||
                           (dynamic_cast<const std::nested_exception*>(&raised) != nullptr &&
                            !std::is_base_of_v<std::nested_exception, Expected>);
        EXPECT_TRUE(exact) << statement_text << " raised a " << typeid(raised).name() << ", not a "
                           << typeid(Expected).name() << ": " << raised.what();
        EXPECT_EQ(std::string(raised.what()), message) << statement_text;
        check(raised);
        return;
    } catch (const std::exception& other) {
        ADD_FAILURE() << statement_text << " raised " << typeid(other).name() << ": " << other.what();
        return;
    } catch (...) {
        ADD_FAILURE() << statement_text << " raised something that is no std::exception";
        return;
    }
    ADD_FAILURE() << "no " << typeid(Expected).name() << " from " << statement_text;
}

}  // namespace test_support

#define EXPECT_ERROR(statement, ExceptionType, message) \
    ::test_support::expect_error<ExceptionType>(        \
        #statement, [&] { statement; }, std::string(message), [](const ExceptionType&) {})

#define EXPECT_ERROR_CODE(statement, ExceptionType, code, message)                                 \
    ::test_support::expect_error<ExceptionType>(                                                   \
        #statement, [&] { statement; }, std::string(message),                                      \
        [&](const ExceptionType& raised_error_) {                                                  \
            EXPECT_EQ(static_cast<long long>(raised_error_.Code()), static_cast<long long>(code)); \
        })

// An HRESULT compares as its 32 bits, written signed (the host's constants) or unsigned (0x80004005u).
#define EXPECT_ERROR_HRESULT(statement, ExceptionType, hresult, message)   \
    ::test_support::expect_error<ExceptionType>(                           \
        #statement, [&] { statement; }, std::string(message),              \
        [&](const ExceptionType& raised_error_) {                          \
            EXPECT_EQ(static_cast<std::uint32_t>(raised_error_.HResult()), \
                      static_cast<std::uint32_t>(hresult))                 \
                << "HRESULT of " #statement;                               \
        })

#define EXPECT_XLS_ERROR(statement, code, message) \
    EXPECT_ERROR_CODE(statement, ::xls::EXLSError, code, message)
#define EXPECT_CFILE_ERROR(statement, code, message) \
    EXPECT_ERROR_CODE(statement, ::xls::ECFileError, code, message)
#define EXPECT_RUNTIME_ERROR(statement, message) EXPECT_ERROR(statement, std::runtime_error, message)
#define EXPECT_HOST_ERROR(statement, hresult, message) \
    EXPECT_ERROR_HRESULT(statement, ::estimate::EHostError, hresult, message)
