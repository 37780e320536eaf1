// EXPECT_CFILE_ERROR(statement, code, "message"): the statement raises ECFileError with that code and text.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "xls/storage/cfile.hpp"

// Runs the statement inside a try block. If it returns without throwing, the test records a
// failure that quotes the statement's text. If it throws ECFileError, the code (compared as int,
// so an enum or an integer expectation both work) and the what() text are each checked. Any other
// exception passes out of the macro.
#define EXPECT_CFILE_ERROR(statement, expected_code, expected_message)                         \
    do {                                                                                       \
        try {                                                                                  \
            statement;                                                                         \
            ADD_FAILURE() << "no ECFileError from " #statement;                                \
        } catch (const ::xls::ECFileError& cfile_error_) {                                     \
            EXPECT_EQ(static_cast<int>(cfile_error_.Code()), static_cast<int>(expected_code)); \
            EXPECT_EQ(std::string(cfile_error_.what()), std::string(expected_message));        \
        }                                                                                      \
    } while (false)
