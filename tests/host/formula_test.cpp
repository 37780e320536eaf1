// The host's formula texts and the failures of its tables.
#include <gtest/gtest.h>

#include <map>

#include "host/formula.hpp"
#include "host/host_table.hpp"
#include "support/expect_error.hpp"

namespace {

// The resolver maps each name to an optional number. An empty formula yields no value, but a name
// whose value is absent adds nothing, so "JANVOLUME-EMPTY" still gives 2.5.
TEST(HostFormula, TermsNumbersAndFields) {
    const std::map<std::string, std::optional<double>, std::less<>> fields = {
        {"JANVOLUME", 2.5}, {"MARVOLUME", 1}, {"EMPTY", std::nullopt}};
    // The result of find is dereferenced without a check, so every name used in the cases below
    // must be a key of the map.
    const host::FieldResolver resolve = [&](std::string_view name) { return fields.find(name)->second; };
    struct Case {
        std::string formula;  // the text after "="
        std::optional<double> value;
    };
    // For example, "1,5E-7+1" reads the comma as a decimal point and accepts an exponent:
    // 0.00000015 + 1 = 1.00000015. In "-JANVOLUME-1" the leading minus applies to the field: -2.5
    // - 1 = -3.5.
    for (const Case& c : std::initializer_list<Case>{{"", std::nullopt},
                                                     {"5-2", 3},
                                                     {"-2", -2},
                                                     {"1,5+0.25", 1.75},  // either decimal separator
                                                     {"1,5E-7+1", 1.00000015},
                                                     {"1E15", 1e15},
                                                     {"JANVOLUME+MARVOLUME", 3.5},
                                                     {"JANVOLUME-EMPTY", 2.5},
                                                     {"-JANVOLUME-1", -3.5}}) {
        SCOPED_TRACE(c.formula);
        // Comparing the optionals checks both whether a value exists and its exact double.
        EXPECT_EQ(host::EvaluateFormula(c.formula, resolve), c.value);
    }
}

// Positions count the "=" as character 1. In "=5*2" the "*" is character 3 and in "=SUM(1)" the
// "(" is character 5. In "=1 2" the space is passed over and the "2" at character 4 is reported,
// and "=5+" is reported at character 4, just past its end.
TEST(HostFormula, SyntaxErrors) {
    const host::FieldResolver none = [](std::string_view) { return std::optional<double>(); };
    struct Case {
        std::string formula;
        std::string message;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"5+", "Syntax error in formula \"=5+\" at character 4"},
                                     {"5*2", "Syntax error in formula \"=5*2\" at character 3"},
                                     {"SUM(1)", "Syntax error in formula \"=SUM(1)\" at character 5"},
                                     {"1 2", "Syntax error in formula \"=1 2\" at character 4"}}) {
        SCOPED_TRACE(c.formula);
        // The macro checks both the error code and the full message text.
        EXPECT_HOST_ERROR(host::EvaluateFormula(c.formula, none), estimate::kEFail, c.message);
    }
}

// A KS-6-like table of one position row.
std::shared_ptr<host::HostTable> table_of_one_row() {
    auto table = std::make_shared<host::HostTable>("T", 0);
    // The three lists run in parallel, one entry per column. NAME has type 0 and precision -1,
    // while A, B and C have type 2 with 2, 2 and 0 places.
    table->DefineColumns(0, "NAME,A,B,C", "0,2,2,2", "-1,2,2,0");
    table->DefineColumns(1, "RESULT", "2", "2");
    // The table now has exactly one row, which the bad-index message below reports as "(1 rows)".
    table->AddRow(0, 1);
    return table;
}

TEST(HostTable, FieldValuesAndFailures) {
    auto table = table_of_one_row();
    auto cursor = table->Cursor();
    // A new cursor stands on no row, so field access fails until GoTo places it.
    EXPECT_HOST_ERROR(cursor->FieldText("A"), estimate::kEFail, "The cursor of table \"T\" stands on no row");
    cursor->GoTo(0);
    // FieldText returns the stored text unchanged, while FieldValue evaluates a text that starts
    // with "=".
    cursor->SetField("A", xls::Variant::FromString("=1,005+B"));
    cursor->SetField("B", xls::Variant::FromDouble(2));
    cursor->SetField("C", xls::Variant::FromString("=A+A"));
    EXPECT_EQ(cursor->FieldText("A").ToText(), "=1,005+B");
    // A = 1.005 + B = 1.005 + 2 = 3.005, which rounds to column A's 2 places as 3.01.
    EXPECT_EQ(cursor->FieldValue("A").ToNumber(), 3.01);  // rounded to the column's 2 places
    // C = A + A is rounded to column C's 0 places, giving 6 whether A enters as 3.005 or as 3.01.
    EXPECT_EQ(cursor->FieldValue("C").ToNumber(), 6.0);   // 6.01 rounded to 0 places
    // SetFields gives every column in the comma list the same value. The empty text makes A read
    // as empty, not as zero.
    cursor->SetFields("A,B", xls::Variant::FromString(""));
    EXPECT_TRUE(cursor->FieldValue("A").IsEmpty());
    // As the message shows, this row's columns are looked up in part 0, so RESULT, which is
    // defined in part 1, is unknown here.
    EXPECT_HOST_ERROR(cursor->FieldValue("RESULT"), estimate::kDispEUnknownName,
                      "Unknown column \"RESULT\" in part 0 of table \"T\"");
    // An unknown name inside a formula fails with the same code and message as a direct lookup.
    cursor->SetField("A", xls::Variant::FromString("=B+NOPE"));
    EXPECT_HOST_ERROR(cursor->FieldValue("A"), estimate::kDispEUnknownName,
                      "Unknown column \"NOPE\" in part 0 of table \"T\"");
    // A now refers to C, whose formula refers back to A, so evaluation reports the cycle instead
    // of giving a value.
    cursor->SetField("A", xls::Variant::FromString("=C"));
    EXPECT_HOST_ERROR(cursor->FieldValue("A"), estimate::kEFail,
                      "Circular reference through column A of table \"T\"");
    // A plain text that is not a formula must parse as a number; otherwise reading its value is a
    // type mismatch.
    cursor->SetField("B", xls::Variant::FromString("abc"));
    EXPECT_HOST_ERROR(cursor->FieldValue("B"), estimate::kDispETypeMismatch,
                      "\"abc\" in column B of table \"T\" is not a number");
    // Rows and columns beyond their counts give kDispEBadIndex. A part number beyond the defined
    // parts gives kEInvalidArg, and each part may be defined only once.
    EXPECT_HOST_ERROR(cursor->GoTo(1), estimate::kDispEBadIndex, "Row 1 is outside table \"T\" (1 rows)");
    EXPECT_HOST_ERROR(table->ColumnName(1, 1), estimate::kDispEBadIndex,
                      "Column 1 is outside part 1 of table \"T\" (1 columns)");
    EXPECT_HOST_ERROR(table->ColumnCount(2), estimate::kEInvalidArg, "Table \"T\" has no part 2");
    EXPECT_HOST_ERROR(table->DefineColumns(1, "X", "2", "2"), estimate::kEFail,
                      "DefineColumns: part 1 of table \"T\" is defined already");
}

// The three lists must have equal counts. Each column needs a valid type and precision and a
// non-empty name, and no name may repeat. The column index in the message counts from 0, so "B" is
// column 1.
TEST(HostTable, DefineColumnsChecksItsLists) {
    struct Case {
        std::string names, types, precisions, message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"A,B", "0", "0,0", "DefineColumns: 2 names, 1 types, 2 precisions"},
             {"A,B", "0,1", "0,0",
              "DefineColumns: column 1 (\"B\", type \"1\", precision \"0\") is not valid"},
             {"A,A", "0,0", "0,0", "DefineColumns: column \"A\" twice"},
             {"A,", "0,0", "0,0",
              "DefineColumns: column 1 (\"\", type \"0\", precision \"0\") is not valid"}}) {
        // Each case starts from a fresh table, so part 0 is still undefined.
        auto table = std::make_shared<host::HostTable>("T", 0);
        EXPECT_HOST_ERROR(table->DefineColumns(0, c.names, c.types, c.precisions), estimate::kEInvalidArg,
                          c.message);
    }
}

// The appended row lands at the index given to CommitRow. The indices between the old last row 0
// and index 3 are filled with rows of kind kRowOther, so the count goes from 1 to 4.
TEST(HostTable, CommitRowPlacesTheRowAtItsSourceIndex) {
    auto table = table_of_one_row();
    auto cursor = table->Cursor();
    cursor->AppendRow(1);
    cursor->CommitRow(3);  // row 1 and 2 become rows of the other kind
    ASSERT_EQ(table->RowCount(), 4);
    cursor->GoTo(2);
    EXPECT_EQ(cursor->RowKind(), host::kRowOther);
    cursor->GoTo(3);
    // The committed row keeps the kind that was given to AppendRow.
    EXPECT_EQ(cursor->RowKind(), 1);
    // The first CommitRow used up the pending row, so a second commit has nothing to place.
    EXPECT_HOST_ERROR(cursor->CommitRow(5), estimate::kEFail, "CommitRow without AppendRow in table \"T\"");
}

// LAST reads RESULT from the last result line, and the second argument of Evaluate acts as the
// number of places: 100.126 gives 100.13 with 2 and 100 with 0.
TEST(HostTable, EvaluateLastResult) {
    auto table = table_of_one_row();
    auto cursor = table->Cursor();
    cursor->AppendRow(1);
    cursor->SetField("RESULT", xls::Variant::FromString("=100,126"));
    cursor->CommitRow(1);
    cursor->AppendRow(0);
    cursor->CommitRow(2);  // a position after the last result line does not count
    EXPECT_EQ(table->Evaluate("=LAST(RESULT)", 2).ToNumber(), 100.13);
    EXPECT_EQ(table->Evaluate("=LAST(RESULT)", 0).ToNumber(), 100.0);
    EXPECT_EQ(table->Evaluate("=2+3", 0).ToNumber(), 5.0);
    // An unknown name inside LAST is reported against the table as a whole, with no part named.
    EXPECT_HOST_ERROR(table->Evaluate("=LAST(NOPE)", 0), estimate::kDispEUnknownName,
                      "Unknown column \"NOPE\" in table \"T\"");
}

}  // namespace
