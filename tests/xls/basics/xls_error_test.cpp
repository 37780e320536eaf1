// EXLSError: the sixteen messages and the three ways of construction.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "support/expect_error.hpp"
#include "xls/basics/range_check.hpp"
#include "xls/basics/xls_error.hpp"

namespace {

using xls::EXLSError;

TEST(XLSError, EveryCodeCarriesItsMessage) {
    const char* const messages[] = {
        "",
        "Buffer size is too small.",
        "Stream not found: %s. File format is not Excel 97 or higher.",
        "Invalid cell value or type.",
        "Invalid cell property value.",
        "Invalid row or column number.",
        "Invalid or duplicated sheet name.",
        "Sheet name must have a length 1..255.",
        "Invalid formula.",
        "Invalid function in formula: %s.",
        "String constants in formula must have a length 0..255.",
        "Invalid range name: %s.",
        "There are no sheets in the workbook.",
        "Formula not recognized.",
        "Invalid data. Error in link table.",
        "Invalid data. Error in drawing stream.",
        "Invalid data. Error in hyperlink.",
    };
    for (std::uint8_t code = 0; code <= 16; ++code) {
        SCOPED_TRACE(static_cast<int>(code));
        EXPECT_EQ(EXLSError::MessageOf(code), messages[code]);
        const EXLSError e(code);
        EXPECT_EQ(e.Code(), code);
        EXPECT_STREQ(e.what(), messages[code]);
    }
    EXPECT_EQ(EXLSError::MessageOf(17), "");
    EXPECT_EQ(EXLSError::MessageOf(255), "");
}

TEST(XLSError, ArgumentFillsThePlaceholder) {
    struct Case {
        std::uint8_t code;
        std::string argument;
        std::string message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {2, "Workbook", "Stream not found: Workbook. File format is not Excel 97 or higher."},
             {9, "SUMM", "Invalid function in formula: SUMM."},
             {11, "1abc", "Invalid range name: 1abc."},
             {11, "%s", "Invalid range name: %s."},  // the argument is not scanned again
             {8, "ignored", "Invalid formula."},     // a message without placeholder stays as it is
         }) {
        EXPECT_XLS_ERROR(throw EXLSError(c.code, xls::ErrorArgument{c.argument}), c.code, c.message);
    }
}

// The string_view constructor appends the extra text after one space, and the space stays even
// when the text is empty: code 13 with "" gives "Formula not recognized. " with a trailing space.
TEST(XLSError, ExtraTextFollowsAfterASpace) {
    EXPECT_XLS_ERROR(throw EXLSError(8, std::string_view("=SUM(")), 8, "Invalid formula. =SUM(");
    EXPECT_XLS_ERROR(throw EXLSError(13, std::string_view("")), 13, "Formula not recognized. ");
}

// Rows 0..65535 and columns 0..255 are the valid range. The inputs are 64-bit, so -1 and 2^40
// reach the checks without being cut to a smaller type.
TEST(RangeCheck, RowsAndColumnsAtTheirLimits) {
    struct Case {
        std::int64_t row, column;
        bool valid;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 0, true},
                                                     {65535, 255, true},
                                                     {65536, 0, false},
                                                     {0, 256, false},
                                                     {-1, 0, false},
                                                     {0, -1, false},
                                                     {std::int64_t{1} << 40, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.row << ", " << c.column);
        // The predicates and check_cell must agree: a cell is valid exactly when check_cell does
        // not throw, and an invalid cell throws code 5.
        EXPECT_EQ(xls::valid_row(c.row) && xls::valid_column(c.column), c.valid);
        if (c.valid) {
            EXPECT_NO_THROW(xls::check_cell(c.row, c.column));
        } else {
            EXPECT_XLS_ERROR(xls::check_cell(c.row, c.column), 5, "Invalid row or column number.");
        }
    }
    EXPECT_XLS_ERROR(xls::check_row(65536), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(xls::check_column(256), 5, "Invalid row or column number.");
    EXPECT_NO_THROW(xls::check_column(255));
    EXPECT_NO_THROW(xls::check_row(65535));
}

// Each named constant is the table's index for its message: kErrorNoSheets is 12, kErrorLinkTable
// 14, kErrorDrawingStream 15 and kErrorInvalidRowColumn 5.
TEST(XLSError, NamedCodesAreTheTablesPlaces) {
    EXPECT_EQ(EXLSError::MessageOf(xls::kErrorNoSheets), "There are no sheets in the workbook.");
    EXPECT_EQ(EXLSError::MessageOf(xls::kErrorDrawingStream), "Invalid data. Error in drawing stream.");
    EXPECT_EQ(EXLSError::MessageOf(xls::kErrorLinkTable), "Invalid data. Error in link table.");
    EXPECT_EQ(EXLSError::MessageOf(xls::kErrorInvalidRowColumn), "Invalid row or column number.");
}

// The causes follow the message outermost first; an exception without causes is its message alone.
TEST(XLSError, MessageWithCauses) {
    // With no nested cause the separator is never used, so "\r" does not show up in the result.
    EXPECT_EQ(xls::message_with_causes(EXLSError(xls::kErrorNoSheets), "\r"),
              "There are no sheets in the workbook.");
    // Three levels of nesting: the device error is innermost, a runtime_error wraps it, and an
    // EXLSError wraps that.
    try {
        try {
            try {
                throw std::runtime_error("No space left on device");
            } catch (const std::exception&) {
                std::throw_with_nested(std::runtime_error("writing \"a.xls\" at offset 4096 failed"));
            }
        } catch (const std::exception&) {
            std::throw_with_nested(EXLSError(xls::kErrorInvalidFormula));
        }
    } catch (const EXLSError& e) {
        // The caught EXLSError keeps its own code, and what() holds only its own message; the
        // causes appear only through message_with_causes.
        EXPECT_EQ(e.Code(), xls::kErrorInvalidFormula);
        EXPECT_STREQ(e.what(), "Invalid formula.");
        EXPECT_EQ(xls::message_with_causes(e, "\r"),
                  "Invalid formula.\rwriting \"a.xls\" at offset 4096 failed\rNo space left on device");
    }
    // A nested cause that is not a std::exception, here the int 42, stands in the chain as the
    // fixed text "an exception that carries no text".
    try {
        try {
            throw 42;
        } catch (...) {
            std::throw_with_nested(EXLSError(xls::kErrorInvalidValue));
        }
    } catch (const EXLSError& e) {
        EXPECT_EQ(xls::message_with_causes(e, " / "),
                  "Invalid cell value or type. / an exception that carries no text");
    }
}

}  // namespace
