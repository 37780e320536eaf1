// The formula compiler: token bytes, operator priorities, relative mode and its failures.
#include "xls/formula/formula_parser.hpp"

#include <gtest/gtest.h>

#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/links/test_support.hpp"

namespace {

using test::hex;
using xls::TXLSFormulaParser;
using xls::TXLSLinkTable;

// 1.0, 2.0, 3.0, 1.5 as BIFF doubles.
constexpr const char* kOne = "1F 00 00 00 00 00 00 F0 3F";
constexpr const char* kTwo = "1F 00 00 00 00 00 00 00 40";
constexpr const char* kThree = "1F 00 00 00 00 00 00 08 40";
constexpr const char* kOneAndHalf = "1F 00 00 00 00 00 00 F8 3F";

std::string join(std::initializer_list<std::string> parts) {
    std::string out;
    for (const std::string& part : parts) {
        if (!out.empty()) out += ' ';
        out += part;
    }
    return out;
}

TXLSLinkTable workbook_links() {
    TXLSLinkTable links;
    links.Internal().AddSheetName(u"Sheet1");
    links.Internal().AddSheetName(u"Sheet2");
    links.PrepareInternalSheets();
    return links;
}

TEST(FormulaCompiler, TokenBytes) {
    test::SeparatorsGuard separators(';', ',');
    struct Case {
        const char* text;
        std::string bytes;
    };
    const Case cases[] = {
        // Area with both corners relative, then SUM as a value-class variable-argument function.
        {"SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0 42 01 04 00"},
        {"$A$1+B2", "44 00 00 00 00 44 01 00 01 C0 03"},
        {"=A2", "44 01 00 00 C0"},
        {"-A1", "44 00 00 00 C0 13"},
        {"+A1", "44 00 00 00 C0 12"},
        // "/" binds tighter than "*", "&" as tightly as "+": the library's own priorities.
        {"A1*B1/C1", "44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 06 05"},
        {"A1/B1*C1", "44 00 00 00 C0 44 00 00 01 C0 06 44 00 00 02 C0 05"},
        {"A1&B1+C1", "44 00 00 00 C0 44 00 00 01 C0 08 44 00 00 02 C0 03"},
        {"A1-B1-C1", "44 00 00 00 C0 44 00 00 01 C0 04 44 00 00 02 C0 04"},
        {"A1^B1*C1", "44 00 00 00 C0 44 00 00 01 C0 07 44 00 00 02 C0 05"},  // "^" binds tighter than "/"
        {"A1/B1^C1", "44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 07 06"},
        {"-A1^B1", "44 00 00 00 C0 44 00 00 01 C0 07 13"},      // a sign binds as loosely as "+"
        {"A1%^B1%", "44 00 00 00 C0 14 44 00 00 01 C0 14 07"},  // percent follows its operand at once
        {"(A1+B1)%", "44 00 00 00 C0 44 00 00 01 C0 03 15 14"},
        {"(1+2)*3", join({kOne, kTwo, "03 15", kThree, "05"})},
        {"NOW()", "42 00 4A 00"},
        {"IF(A1;;B1)", "44 00 00 00 C0 16 44 00 00 01 C0 42 03 01 00"},
        {"IF(A1; ;B1)", "44 00 00 00 C0 16 44 00 00 01 C0 42 03 01 00"},
        {"TRUE", "1D 01"},
        {"false", "1D 00"},
        {"\"abc\"", "17 03 01 61 00 62 00 63 00"},
        {"\"\"", "17 00 01"},
        {"\"a;(b)\"", "17 05 01 61 00 3B 00 28 00 62 00 29 00"},
        {"ROUND(A1*1,5;2)", join({"44 00 00 00 C0", kOneAndHalf, "05", kTwo, "42 02 1B 00"})},
        {"A1<>B1", "44 00 00 00 C0 44 00 00 01 C0 0E"},
        {"A1<=B1", "44 00 00 00 C0 44 00 00 01 C0 0A"},
        {"A1>=B1", "44 00 00 00 C0 44 00 00 01 C0 0C"},
        // A one-cell area is written as a cell.
        {"SUM($B$2:$B$2)", "24 01 00 01 00 42 01 04 00"},
        {"Sheet1!A1", "5A 00 00 00 00 00 C0"},
        {"'Sheet2'!$A$1:B3", "3B 01 00 00 00 02 00 00 00 01 C0"},
        {"Sheet1:Sheet2!C3", "3A 02 00 02 00 02 C0"},
        // A range operator: its operands are marked and announced by tMemFunc with their length.
        {"INDEX(A1:C3;1;1):C3",
         join({"29 25 00", "25 00 00 02 00 00 C0 02 C0", kOne, kOne, "22 03 1D 00", "24 02 00 02 C0", "11"})},
        {"1E-7", "1F 48 AF BC 9A F2 D7 7A 3E"},  // a signed exponent stays in the number
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        EXPECT_EQ(hex(compiler.Compile(c.text)), c.bytes);
    }
}

TEST(FormulaCompiler, AddInCallAndExternalReferences) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links;
    TXLSFormulaParser compiler(links);
    // F is not in the table: <UDF>(F; 1), F an external name of the add-in document.
    EXPECT_EQ(hex(compiler.Compile("F(1)")), join({"39 00 00 01 00 00 00", kOne, "42 02 FF 00"}));
    EXPECT_EQ(hex(compiler.Compile("G()")), "39 00 00 02 00 00 00 42 01 FF 00");
    EXPECT_EQ(hex(compiler.Compile("[Book.xls]Sheet1!A1")), "5A 01 00 00 00 00 C0");
    ASSERT_EQ(links.DocumentCount(), 3u);
    EXPECT_TRUE(links.Document(1).AddIn);
    EXPECT_EQ(links.Document(2).FileName, u"Book.xls");
    EXPECT_EQ(links.SheetReferences()[1], (xls::SheetReferenceEntry{2, 0, 0}));
}

TEST(FormulaCompiler, RelativeMode) {
    test::SeparatorsGuard separators(';', ',');
    struct Case {
        const char* text;
        std::uint16_t row;
        std::uint8_t col;
        const char* bytes;
    };
    const Case cases[] = {
        {"A2", 0, 0, "4C 01 00 00 C0"},
        {"$A$2", 0, 0, "44 01 00 00 00"},  // nothing relative: an ordinary cell
        {"A1", 5, 3, "4C FB FF FD C0"},    // offsets -5 and -3
        {"$A1", 5, 3, "4C FB FF 00 80"},   // the absolute column stays
        {"B1:C2", 1, 1, "2D FF FF 00 00 00 C0 01 C0"},
        {"B2:B2", 1, 1, "2C 00 00 00 C0"},            // a one-cell area is a cell
        {"Sheet1!A2", 5, 5, "5A 00 00 01 00 00 C0"},  // 3-D references stay absolute
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        EXPECT_EQ(hex(compiler.CompileRelative(c.text, c.row, c.col)), c.bytes);
    }
    // Compile after CompileRelative is absolute again.
    TXLSLinkTable links;
    TXLSFormulaParser compiler(links);
    compiler.CompileRelative("A2", 0, 0);
    EXPECT_EQ(hex(compiler.Compile("A2")), "44 01 00 00 C0");
}

TEST(FormulaCompiler, StringConstantsUpTo255Characters) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links;
    TXLSFormulaParser compiler(links);
    const std::string longest = "\"" + std::string(255, 'x') + "\"";
    EXPECT_EQ(compiler.Compile(longest).size(), 3u + 510u);
    const std::string too_long = "\"" + std::string(256, 'x') + "\"";
    EXPECT_XLS_ERROR(compiler.Compile(too_long), 8, "Invalid formula. " + too_long);
}

TEST(FormulaCompiler, TextsUpTo8192Characters) {
    // Excel's own limit; a longer text is refused before it is cut into tokens, however it nests.
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links;
    TXLSFormulaParser compiler(links);
    EXPECT_EQ(hex(compiler.Compile("=" + std::string(8191, ' ') + "1")), kOne);
    std::string nested;
    for (int i = 0; i < 2048; ++i) nested += "ABS(";
    nested += "1" + std::string(2048, ')');
    for (const std::string& too_long : {"1" + std::string(8190, ' ') + "+1", nested})
        EXPECT_XLS_ERROR(compiler.Compile(too_long), 8, "Invalid formula. " + too_long);
}

TEST(FormulaCompiler, FailuresNameTheTextPassedIn) {
    test::SeparatorsGuard separators(';', ',');
    const char* texts[] = {
        "SUM(",  // unbalanced parentheses
        "=SUM(A1))",
        "2*-A1",  // a sign after an operator: no well-formed expression
        "A1+",        "*A1",
        "\"abc",       // unterminated string
        "\"a\"\"b\"",  // two strings side by side
        "1.5",         // "." is no decimal separator here
        "12abc",      "",    "   ",
        "1;2",      // a separator outside a function call
        "Sheet1!",  // an empty name
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        EXPECT_XLS_ERROR(compiler.Compile(text), 8, std::string("Invalid formula. ") + text);
    }
}

// What a spreadsheet would refuse is refused with its place: the message stays "Invalid formula." and
// the text, and the cause nested in it names the token and its character (from 1, "=" counted).
TEST(FormulaCompiler, RefusalsNameTheTokenAndItsCharacter) {
    struct Case {
        char list_separator;
        const char* text;
        const char* cause;
    };
    const Case cases[] = {
        {';', "ROUND(A1,2)", "\"A1,2\" at character 7 is not a name (the argument separator is \";\")"},
        {',', "=SUM(A1;B1)", "\"A1;B1\" at character 6 is not a name (the argument separator is \",\")"},
        {';', "My Name+1", "\"My Name\" at character 1 is not a name"},
        {';', "1+#total", "\"#total\" at character 3 is not a name"},
        {';', "  ROUND(A1)", "ROUND at character 3 takes 2 arguments, not 1"},
        {';', "ROUND(1;2;3)", "ROUND at character 1 takes 2 arguments, not 3"},
        {';', "=A1+IF(A1;1;2;3)", "IF at character 5 takes 2 or 3 arguments, not 4"},
        {';', "IF(A1)", "IF at character 1 takes 2 or 3 arguments, not 1"},
        {';', "NOW(1)", "NOW at character 1 takes 0 arguments, not 1"},
        {';', "SUM()", "SUM at character 1 takes 1 to 255 arguments, not 0"},
        {';', "INDEX(A1:B2;1;1;1;1)", "INDEX at character 1 takes 2 to 4 arguments, not 5"},
        {';', "ABS(ROUND(A1))", "ROUND at character 5 takes 2 arguments, not 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        test::SeparatorsGuard separators(c.list_separator, c.list_separator == ',' ? '.' : ',');
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        try {
            compiler.Compile(c.text);
            ADD_FAILURE() << "compiled";
        } catch (const xls::EXLSError& error) {
            EXPECT_EQ(error.Code(), 8);
            EXPECT_EQ(xls::message_with_causes(error, " | "),
                      std::string("Invalid formula. ") + c.text + " | " + c.cause);
        }
    }
}

// The argument counts of the functions with optional arguments, and names as a spreadsheet writes them.
TEST(FormulaCompiler, AcceptedArgumentCountsAndNames) {
    test::SeparatorsGuard separators(';', ',');
    const char* texts[] = {
        "IF(A1;1)",
        "IF(A1;1;2)",
        "IF(A1;;B1)",
        "VLOOKUP(1;A1:B2;2)",
        "VLOOKUP(1;A1:B2;2;0)",
        "LEFT(A1)",
        "LEFT(A1;2)",
        "ROW()",
        "ROW(A1)",
        "WEEKDAY(A1;2)",
        "TRUNC(A1;2)",
        "SUBTOTAL(9;A1;B1)",
        "NOW()",
        "SUM(A1)",
        "F(1;2;3)",
        "F()",
        "_total+1",
        "\\path+Итого.сумма",
        "name.v2?+1",
        "Sheet1!A1",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        EXPECT_NO_THROW(compiler.Compile(xls::from_utf16(platform::utf8_to_utf16(text))));
    }
}

TEST(FormulaCompiler, SeparatorsComeFromTheProcessSettings) {
    const std::string text = "ROUND(A1*1,5;2)";
    {
        test::SeparatorsGuard separators(';', ',');
        TXLSLinkTable links;
        TXLSFormulaParser compiler(links);
        EXPECT_NO_THROW(compiler.Compile(text));
    }
    {
        test::SeparatorsGuard separators(',', ',');
        TXLSLinkTable links;
        TXLSFormulaParser compiler(links);
        EXPECT_XLS_ERROR(compiler.Compile(text), 8, "Invalid formula. " + text);
        EXPECT_EQ(hex(compiler.Compile("ROUND(A1,2)")), join({"44 00 00 00 C0", kTwo, "42 02 1B 00"}));
    }
    {
        test::SeparatorsGuard separators(',', '.');
        TXLSLinkTable links;
        TXLSFormulaParser compiler(links);
        EXPECT_EQ(hex(compiler.Compile("ROUND(A1*1.5,2)")),
                  join({"44 00 00 00 C0", kOneAndHalf, "05", kTwo, "42 02 1B 00"}));
    }
}

}  // namespace
