// Asserting a failure by its class and exact message.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "xls/basics/xls_error.hpp"

// statement must raise exactly a std::runtime_error (not EXLSError) whose text is message.
#define EXPECT_PLAIN_ERROR(statement, message)                                  \
    do {                                                                        \
        try {                                                                   \
            statement;                                                          \
            ADD_FAILURE() << "no exception from " #statement;                   \
        } catch (const ::xls::EXLSError& e) {                                   \
            ADD_FAILURE() << "EXLSError " << int(e.Code()) << ": " << e.what(); \
        } catch (const std::runtime_error& e) {                                 \
            EXPECT_EQ(std::string(e.what()), message);                          \
        }                                                                       \
    } while (false)
