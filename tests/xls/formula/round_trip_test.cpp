// Decoding inverts compiling: formula texts go to token bytes and back unchanged, and data validations
// keep their formulas through the real compiler and decoder.
#include <gtest/gtest.h>

#include "xls/formula/formula_parser.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/links/cell_validation.hpp"
#include "xls/links/test_support.hpp"

namespace {

using xls::TPtgParser;
using xls::TXLSFormulaParser;
using xls::TXLSLinkTable;

TXLSLinkTable workbook_links() {
    TXLSLinkTable links;
    for (const char16_t* sheet : {u"Sheet1", u"Sheet2", u"My sheet"}) links.Internal().AddSheetName(sheet);
    links.PrepareInternalSheets();
    links.AddDefinedName(u"Total", {}, 0, 0);
    return links;
}

TEST(FormulaRoundTrip, TextToBytesToText) {
    test::SeparatorsGuard separators(';', ',');
    const char* formulas[] = {
        "SUM(A1:B2)",
        "$A$1+B2",
        "-A1",
        "+A1",
        "-(A1+B1)",
        "-A1*B1",
        "2*(-A1)",
        "A1*B1/C1",
        "A1/B1*C1",
        "A1&B1+C1",
        "(1+2)*3",
        "((A1))",
        "NOW()",
        "TODAY()-DATE(2024;1;31)",
        "IF(A1;;B1)",
        "IF(AND(A1>0;B1<>\"\");A1;FALSE)",
        "TRUE",
        "FALSE",
        "\"abc\"",
        "\"a;b(c)\"&\"\"",
        "ROUND(A1*1,5;2)",
        "0,5+1E-7+1,25E+20",
        "123456789012345",
        "A1<=B1",
        "A1>=B1",
        "A1<>B1",
        "A1=B1",
        "A1<B1",
        "A1>B1",
        "COUNTA(A1;B2:C3;D4)",
        "SUBTOTAL(9;$A$1:A10)",
        "VLOOKUP(A1;'Sheet2'!$A$1:$C$100;3;FALSE)",
        "'Sheet1'!A1",
        "'My sheet'!A1:IV65536",
        "'Sheet1:Sheet2'!C3",
        "'[Book.xls]Sheet1'!A1",
        "'C:\\dir\\[Book.xls]Sheet1'!$A$1:B5",
        "'Book.xls'!Total",
        "Total*2",
        "MYFUNC(1;2)",
        "MYFUNC()",
        "INDEX(A1:C3;1;1):C3",
        "SUM(INDEX(A1:C3;1;1):C3)",
        "\"\xC0\xC1\xC2\"",
    };
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        TPtgParser decoder(links);
        const std::string tokens = compiler.Compile(text);
        std::string decoded;
        ASSERT_EQ(decoder.Decode(0, 0, 0, tokens, 0, decoded), 0) << test::hex(tokens);
        EXPECT_EQ(decoded, text);
        EXPECT_EQ(compiler.Compile(decoded), tokens);
    }
}

TEST(FormulaRoundTrip, RelativeTextsComeBackAtTheirBaseCell) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links = workbook_links();
    TXLSFormulaParser compiler(links);
    TPtgParser decoder(links);
    for (const char* text : {"A2>0", "SUM($A1:B$2)*C10", "ISBLANK(IV65536)"}) {
        SCOPED_TRACE(text);
        const std::string tokens = compiler.CompileRelative(text, 7, 3);
        std::string decoded;
        ASSERT_EQ(decoder.Decode(0, 7, 3, tokens, 0, decoded), 0);
        EXPECT_EQ(decoded, text);
    }
}

TEST(FormulaRoundTrip, ListValidationThroughCompilerAndDecoder) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links = workbook_links();
    TXLSFormulaParser compiler(links);
    TPtgParser decoder(links);
    xls::TCellValidation list;
    list.ValidationType = 4;
    list.Formula1 = "a;b;c";
    list.Ranges = {xls::LinkRect{4, 9, 2, 2}};
    const auto body = list.DVBody(compiler);
    // One string constant, its items separated by the character 0.
    const std::string formula1(body.begin() + 20, body.begin() + 24 + 3 + 10);
    EXPECT_EQ(test::hex(formula1), "0D 00 00 00 17 05 01 61 00 00 00 62 00 00 00 63 00");
    xls::TCellValidation read;
    read.ReadDV(body, decoder, true);
    EXPECT_EQ(read.Formula1, "a;b;c");

    xls::TCellValidation custom;
    custom.ValidationType = 8;
    custom.Formula1 = "AND(C5>0;C5<=$A$1)";
    custom.Ranges = {xls::LinkRect{4, 9, 2, 2}};
    xls::TCellValidation custom_read;
    custom_read.ReadDV(custom.DVBody(compiler), decoder, true);
    EXPECT_EQ(custom_read.Formula1, custom.Formula1);

    xls::TCellValidation bad;
    bad.ValidationType = 8;
    bad.Formula1 = "SUM(";
    EXPECT_XLS_ERROR(bad.DVBody(compiler), 8, "Invalid formula. SUM(");
}

}  // namespace
