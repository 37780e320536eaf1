// EXPECT_XLS_ERROR(statement, code, "message"): the statement raises EXLSError with that code and text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "xls/basics/xls_error.hpp"

// do/while(false) turns the macro into one statement that takes a trailing semicolon and can
// follow an unbraced if. Both codes are cast to int before comparing, so an enum code and a plain
// integer compare equal. Only EXLSError is caught, so any other exception leaves the test. A
// statement that throws nothing records a failure naming the statement.
#define EXPECT_XLS_ERROR(statement, expected_code, expected_message)                         \
    do {                                                                                     \
        try {                                                                                \
            statement;                                                                       \
            ADD_FAILURE() << "no EXLSError from " #statement;                                \
        } catch (const ::xls::EXLSError& xls_error_) {                                       \
            EXPECT_EQ(static_cast<int>(xls_error_.Code()), static_cast<int>(expected_code)); \
            EXPECT_EQ(std::string(xls_error_.what()), std::string(expected_message));        \
        }                                                                                    \
    } while (false)
