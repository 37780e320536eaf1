// The formula decoder: supported tokens, rendering, shared formulas, and arrays it refuses.
#include "xls/formula/ptg_parser.hpp"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "platform/byte_order.hpp"
#include "xls/links/test_support.hpp"

namespace {

using test::bytes_of_hex;
using xls::TPtgParser;
using xls::TXLSLinkTable;

TXLSLinkTable workbook_links() {
    TXLSLinkTable links;
    links.Internal().AddSheetName(u"Sheet1");
    links.Internal().AddSheetName(u"Sheet2");
    links.PrepareInternalSheets();
    links.AddDefinedName(u"Total", {}, 0, 0);
    return links;
}

// The text, or nothing when the decoder refuses the array.
std::optional<std::string> decode(const char* hex, std::uint16_t row = 0, std::uint8_t col = 0) {
    TXLSLinkTable links = workbook_links();
    TPtgParser decoder(links);
    std::string text = "untouched";
    const int result = decoder.Decode(0, row, col, bytes_of_hex(hex), 0, text);
    EXPECT_TRUE(result == 0 || result == -1);
    if (result != 0) {
        EXPECT_EQ(text, "untouched");
        return std::nullopt;
    }
    return text;
}

std::string number_token(double value) {
    std::array<std::uint8_t, 8> bytes{};
    platform::store_le_double(bytes, value);
    return "\x1F" + std::string(bytes.begin(), bytes.end());
}

TEST(FormulaDecoder, RendersSupportedTokens) {
    test::SeparatorsGuard separators(';', ',');
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"1E 01 00 1E 02 00 21 D4 00", "ROUNDUP(1;2)"},  // a fixed-argument function pops its count
        {"1E 01 00 1E 02 00 41 27 00", "MOD(1;2)"},
        {"42 00 4A 00", "NOW()"},
        {"1E 01 00 42 81 04 00", "SUM(1)"},  // the prompt bit of the count is no count
        {"1E 01 00 19 10 00 00", "SUM(1)"},  // tAttrSum
        {"19 01 00 00 1E 07 00", "7"},       // tAttrVolatile adds nothing
        {"44 00 00 00 C0 19 02 04 00 1E 01 00 19 08 03 00 1E 02 00 19 08 03 00 42 03 01 00", "IF(A1;1;2)"},
        {"44 00 00 00 C0 16 44 00 00 01 C0 42 03 01 00", "IF(A1;;B1)"},
        {"25 00 00 01 00 00 00 01 C0", "$A$1:B2"},
        {"65 00 00 01 00 00 C0 01 C0", "A1:B2"},
        {"24 FF FF FF 00", "$IV$65536"},
        {"1D 01", "TRUE"},
        {"1D 00", "FALSE"},
        {"17 03 00 61 62 63", "\"abc\""},
        {"17 02 01 10 04 11 04", "\"\xC0\xC1\""},  // UTF-16 to code page 1251
        {"17 00 00", "\"\""},
        {"1E 01 00 1E 02 00 03 15 1E 03 00 05", "(1+2)*3"},
        {"44 00 00 00 C0 13", "-A1"},
        {"1E 02 00 44 00 00 00 C0 13 05", "2*(-A1)"},  // a sign after an operator gets parentheses
        {"44 00 00 00 C0 12", "+A1"},
        {"1E 01 00 1E 02 00 08", "1&2"},
        {"1E 01 00 1E 02 00 0E", "1<>2"},
        {"1E 01 00 1E 02 00 0A", "1<=2"},
        {"1E 01 00 1E 02 00 0C", "1>=2"},
        {"5A 00 00 00 00 00 C0", "'Sheet1'!A1"},
        {"3B 01 00 00 00 02 00 00 00 01 C0", "'Sheet2'!$A$1:B3"},
        {"23 01 00 00 00", "Total"},
        {"29 05 00 24 00 00 00 C0 24 01 00 00 C0 11", "A1:A2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(decode(c.hex), std::optional<std::string>(c.text));
    }
}

// Other writers give the grouping by the order of the tokens alone, without parenthesis tokens. The
// text gets parentheses wherever this library's priorities would group it otherwise ("/" above "*",
// "&" with "+" and "-", a sign as loose as "+"), and nowhere else.
TEST(FormulaDecoder, ParenthesesWhereThePrioritiesGroupOtherwise) {
    test::SeparatorsGuard separators(';', ',');
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 03 08", "A1&(B1+C1)"},  // xlwt's A1&(B1+C1)
        {"44 00 00 00 C0 44 00 00 01 C0 08 44 00 00 02 C0 03", "A1&B1+C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 04 04", "A1-(B1-C1)"},
        {"44 00 00 00 C0 44 00 00 01 C0 04 44 00 00 02 C0 04", "A1-B1-C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 05 44 00 00 02 C0 06", "(A1*B1)/C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 06 05", "A1*B1/C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 05 06", "A1/(B1*C1)"},
        {"44 00 00 00 C0 44 00 00 01 C0 06 44 00 00 02 C0 05", "A1/B1*C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 03 44 00 00 02 C0 05", "(A1+B1)*C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 0B 44 00 00 02 C0 0B", "A1=B1=C1"},
        {"44 00 00 00 C0 44 00 00 01 C0 44 00 00 02 C0 0B 0B", "A1=(B1=C1)"},
        {"44 00 00 00 C0 44 00 00 01 C0 09 1E 01 00 03", "(A1<B1)+1"},
        {"44 00 00 00 C0 13 44 00 00 01 C0 05", "(-A1)*B1"},
        {"44 00 00 00 C0 13 44 00 00 01 C0 03", "-A1+B1"},
        {"44 00 00 00 C0 44 00 00 01 C0 03 13", "-(A1+B1)"},
        {"44 00 00 00 C0 13 13", "-(-A1)"},
        {"44 00 00 00 C0 44 00 00 01 C0 13 03", "A1+(-B1)"},
        {"44 00 00 00 C0 44 00 00 01 C0 13 0B", "A1=(-B1)"},
        {"1E 02 00 1E 03 00 07", "2^3"},
        {"1E 02 00 1E 03 00 07 1E 02 00 07", "2^3^2"},
        {"1E 02 00 1E 03 00 1E 02 00 07 07", "2^(3^2)"},
        {"1E 02 00 13 1E 02 00 07", "(-2)^2"},
        {"1E 02 00 1E 02 00 07 13", "-2^2"},
        {"1E 02 00 1E 03 00 05 1E 02 00 07", "(2*3)^2"},
        {"1E 02 00 1E 03 00 1E 02 00 07 06", "2/3^2"},
        {"1E 32 00 14", "50%"},
        {"44 00 00 00 C0 14 14", "A1%%"},
        {"44 00 00 00 C0 44 00 00 01 C0 03 14", "(A1+B1)%"},
        {"44 00 00 00 C0 13 14", "(-A1)%"},
        {"44 00 00 00 C0 14 13", "-A1%"},
        {"1E 02 00 1E 0A 00 14 07", "2^10%"},
        {"42 00 4A 00 1E 01 00 03 14", "(NOW()+1)%"},
        {"29 07 00 24 00 00 00 C0 24 01 00 00 C0 11 1E 01 00 03", "(A1:A2)+1"},
        {"44 00 00 00 C0 44 00 00 01 C0 03 44 00 00 02 C0 42 02 04 00", "SUM(A1+B1;C1)"},
        {"44 00 00 00 C0 44 00 00 01 C0 03 15 44 00 00 02 C0 08", "(A1+B1)&C1"},  // a parenthesis token
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(decode(c.hex), std::optional<std::string>(c.text));
    }
}

// A negative number constant reads back as a sign and its digits, so it is enclosed where a sign is.
TEST(FormulaDecoder, NegativeNumbersAsOperands) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links;
    TPtgParser decoder(links);
    struct Case {
        std::string tokens;
        const char* text;
    };
    const Case cases[] = {
        {number_token(-2) + test::bytes_of_hex("1E 02 00 07"), "(-2)^2"},
        {test::bytes_of_hex("1E 02 00") + number_token(-2.5) + test::bytes_of_hex("05"), "2*(-2,5)"},
        {number_token(-2.5) + test::bytes_of_hex("1E 02 00 03"), "-2,5+2"},
        {number_token(-2.5) + test::bytes_of_hex("42 01 04 00"), "SUM(-2,5)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::string text;
        ASSERT_EQ(decoder.Decode(0, 0, 0, c.tokens, 0, text), 0);
        EXPECT_EQ(text, c.text);
    }
}

// Other writers put a function of fixed argument count in tFunc, also where this library's table
// takes it as variable: SUMXMY2, SUMX2MY2 and SUMX2PY2 take two arrays.
TEST(FormulaDecoder, FixedArgumentTokensOfFunctionsTheTableTakesAsVariable) {
    test::SeparatorsGuard separators(';', ',');
    struct Case {
        const char* hex;
        const char* text;
    };
    const Case cases[] = {
        {"25 00 00 01 00 00 C0 00 C0 25 00 00 01 00 01 C0 01 C0 41 30 01", "SUMX2MY2(A1:A2;B1:B2)"},
        {"25 00 00 01 00 00 C0 00 C0 25 00 00 01 00 01 C0 01 C0 41 31 01", "SUMX2PY2(A1:A2;B1:B2)"},
        {"25 00 00 01 00 00 C0 00 C0 25 00 00 01 00 01 C0 01 C0 21 2F 01", "SUMXMY2(A1:A2;B1:B2)"},
        {"25 00 00 01 00 00 C0 00 C0 25 00 00 01 00 01 C0 01 C0 42 02 2F 01", "SUMXMY2(A1:A2;B1:B2)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(decode(c.hex), std::optional<std::string>(c.text));
    }
}

TEST(FormulaDecoder, NumbersInShortestFormWithTheDecimalSeparator) {
    test::SeparatorsGuard separators(';', ',');
    struct Case {
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {1, "1"},
        {0.5, "0,5"},
        {-2.5, "-2,5"},
        {100000, "100000"},
        {1e-5, "0,00001"},
        {1e-7, "1E-7"},
        {1.25e-9, "1,25E-9"},
        {1e15, "1E+15"},
        {123456789012345, "123456789012345"},
        {0.1 + 0.2, "0,30000000000000004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TXLSLinkTable links;
        TPtgParser decoder(links);
        std::string text;
        ASSERT_EQ(decoder.Decode(0, 0, 0, number_token(c.value), 0, text), 0);
        EXPECT_EQ(text, c.text);
    }
}

TEST(FormulaDecoder, RelativeTokensAreOffsetsFromTheBaseCell) {
    struct Case {
        const char* hex;
        std::uint16_t row;
        std::uint8_t col;
        const char* text;
    };
    const Case cases[] = {
        {"4C FF FF 01 C0", 5, 5, "G5"},
        {"2C 00 00 00 80", 3, 7, "$A4"},      // the column is absolute
        {"2C FF FF FF C0", 0, 0, "IV65536"},  // offsets wrap around the sheet
        {"2D 00 00 01 00 00 C0 01 C0", 2, 1, "B3:C4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        EXPECT_EQ(decode(c.hex, c.row, c.col), std::optional<std::string>(c.text));
    }
}

TEST(FormulaDecoder, RefusesWhatItDoesNotRender) {
    const char* arrays[] = {
        "24 00 00 00 C0 24 00 00 01 C0 10",  // union
        "24 00 00 00 C0 24 00 00 01 C0 0F",  // intersection
        "01 00 00 00 00",                    // tExp: a shared or array formula link
        "02 00 00 00 00",                    // tTbl
        "1C 07",                             // error constant
        "20 00 00 00 00 00 00 00",           // array constant
        "2A 00 00 00 00",                    // tRefErr
        "49 00 00",                          // tMemFunc of the value class
        "1E 01 00 19 04 00 00",              // tAttrChoose
        "1E 01 00 21 04 00",                 // SUM as a fixed-argument token: its count is "var"
        "21 FE 00",                          // a function number the table lacks
        "1E 01 00 42 01 FE 00",
        "44 00 00 00 C1",              // column 256
        "17 03 01 61 00 22 00 62 00",  // a quotation mark inside a string
        "",
        "03",                 // an operator without operands
        "1E 01 00 1E 02 00",  // two values, no operator
        "42 00 FF 00",        // an add-in call without the name
        "1E 01 00 1E 02 00 21 D4 00 21 D4 00",
    };
    for (const char* hex : arrays) {
        SCOPED_TRACE(hex);
        EXPECT_EQ(decode(hex), std::nullopt);
    }
}

TEST(FormulaDecoder, LinkTableIndexesOutsideTheListsRaise) {
    TXLSLinkTable links = workbook_links();
    TPtgParser decoder(links);
    std::string text;
    const char* kError = "Invalid data. Error in link table.";
    EXPECT_XLS_ERROR(decoder.Decode(0, 0, 0, bytes_of_hex("5A 07 00 00 00 00 C0"), 0, text), 14, kError);
    EXPECT_XLS_ERROR(decoder.Decode(0, 0, 0, bytes_of_hex("23 02 00 00 00"), 0, text), 14, kError);
    EXPECT_XLS_ERROR(decoder.Decode(0, 0, 0, bytes_of_hex("39 00 00 05 00 00 00"), 0, text), 14, kError);
}

// Every prefix of good arrays: a refusal or a shorter formula, never a read past the end.
TEST(FormulaDecoder, TruncatedArraysNeverReadOutOfBounds) {
    const char* arrays[] = {
        "29 05 00 24 00 00 00 C0 24 01 00 00 C0 11",
        "1F 00 00 00 00 00 00 F0 3F 17 03 01 61 00 62 00 63 00 08",
        "3B 01 00 00 00 02 00 00 00 01 C0 42 01 04 00",
        "2D 00 00 01 00 00 C0 01 C0 19 10 00 00",
        "39 02 00 01 00 00 00 1E 01 00 42 02 FF 00",
    };
    TXLSLinkTable links = workbook_links();
    links.ReadSupBook(test::from_hex("01 00 01 3A"));
    links.ReadExternName(test::from_hex("00 00 00 00 00 00 01 00 46"));
    links.SheetReference(1, 0xFFFE, 0xFFFE, true);
    TPtgParser decoder(links);
    for (const char* hex : arrays) {
        const std::string full = bytes_of_hex(hex);
        std::string text;
        ASSERT_EQ(decoder.Decode(0, 0, 0, full, 0, text), 0) << hex;
        for (std::size_t size = 0; size < full.size(); ++size) {
            SCOPED_TRACE(testing::Message() << hex << " cut to " << size);
            const int result = decoder.Decode(0, 0, 0, full.substr(0, size), 0, text);
            EXPECT_TRUE(result == 0 || result == -1);
        }
    }
    std::string text;
    EXPECT_EQ(decoder.Decode(0, 0, 0, bytes_of_hex("1F 00 00 00"), 0, text), -1);
    EXPECT_EQ(decoder.Decode(0, 0, 0, bytes_of_hex("17 05 01 61 00"), 0, text), -1);
    EXPECT_EQ(decoder.Decode(0, 0, 0, bytes_of_hex("25 00 00 01 00"), 0, text), -1);
}

TEST(FormulaDecoder, SharedFormulasDecodeRelativeToTheirCell) {
    TXLSLinkTable links;
    TPtgParser decoder(links);
    // Rows 1-3, columns 0-1: =B<row+1> in every cell (the cell to the right, same row).
    decoder.AddSharedFormula(0, test::from_hex("01 00 03 00 00 01 00 03 05 00 4C 00 00 01 C0 FF FF"));
    const std::string exp = bytes_of_hex("01 01 00 00 00");  // tExp: the FORMULA record's pointer
    std::string text;
    ASSERT_EQ(decoder.Decode(0, 2, 0, exp, 0x0008, text), 0);
    EXPECT_EQ(text, "B3");
    ASSERT_EQ(decoder.Decode(0, 3, 1, exp, 0x0008, text), 0);
    EXPECT_EQ(text, "C4");
    // Outside the range, on another sheet, or without the shared bit the tokens are the cell's own.
    EXPECT_EQ(decoder.Decode(0, 4, 0, exp, 0x0008, text), -1);
    EXPECT_EQ(decoder.Decode(1, 2, 0, exp, 0x0008, text), -1);
    EXPECT_EQ(decoder.Decode(0, 2, 0, exp, 0, text), -1);
    EXPECT_FALSE(decoder.FindSharedFormula(0, 0, 0));
    EXPECT_EQ(decoder.FindSharedFormula(0, 1, 1), bytes_of_hex("4C 00 00 01 C0"));
    // A body too short for its header is not kept.
    decoder.AddSharedFormula(0, test::from_hex("00 00 00 00 00 00 00 00"));
    EXPECT_FALSE(decoder.FindSharedFormula(0, 0, 0));
}

}  // namespace
