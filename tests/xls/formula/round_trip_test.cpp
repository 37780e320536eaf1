// Decoding inverts compiling: formula texts go to token bytes and back unchanged, and data validations
// keep their formulas through the real compiler and decoder.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "platform/byte_order.hpp"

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

// Each text must come back character for character and must also compile again to the same bytes,
// so the decoder's output is a fixed point of the compiler and not only a look-alike.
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
    // A fresh table for each text, so every case starts from the same three sheets and the one
    // defined name.
    for (const char* text : formulas) {
        SCOPED_TRACE(text);
        TXLSLinkTable links = workbook_links();
        TXLSFormulaParser compiler(links);
        TPtgParser decoder(links);
        const std::string tokens = compiler.Compile(text);
        std::string decoded;
        // On a refusal, the message shows the compiled bytes in hex.
        ASSERT_EQ(decoder.Decode(0, 0, 0, tokens, 0, decoded), 0) << test::hex(tokens);
        EXPECT_EQ(decoded, text);
        EXPECT_EQ(compiler.Compile(decoded), tokens);
    }
}

// decode(compile(x)) is x, and compiles back to the very same tokens, for texts whose grouping the
// priorities decide: mixed operators, signs, percent, powers, joins, comparisons and ranges.
TEST(FormulaRoundTrip, TrickyExpressionsCompileBackToTheSameTokens) {
    test::SeparatorsGuard separators(';', ',');
    const char* formulas[] = {
        "A1&(B1+C1)",
        "(A1&B1)+C1",
        "A1&B1+C1",
        "A1-(B1-C1)",
        "A1-B1+C1",
        "(A1*B1)/C1",
        "A1/(B1*C1)",
        "A1*B1/C1",
        "A1/B1/C1",
        "A1/(B1/C1)",
        "-A1^2",
        "(-A1)^2",
        "-(A1^2)",
        "2^3^2",
        "2^(3^2)",
        "2*3^2",
        "(2*3)^2",
        "A1^B1%",
        "50%",
        "-5%",
        "(A1+B1)%",
        "A1%*2",
        "A1%%",
        "SUM(A1:A3)%",
        "A1*(-1)",
        "-(-A1)",
        "+A1-(+B1)",
        "A1=B1",
        "A1=(B1=C1)",
        "A1<>B1&C1",
        "(A1<>B1)&C1",
        "A1+1>=B1*2",
        "-A1<=B1",
        "A1:B2",
        "SUM(A1:B2;C3:D4)",
        "INDEX(A1:C3;1;1):C3",
        "(INDEX(A1:C3;1;1):C3)",
        "'Sheet1'!A1:B2",
        "IF(A1>0;-A1;A1^2)",
        "ROUND(-(A1+B1)*C1%;2)",
        "\"a\"&\"b\"&(1+2)",
        "1E-7*2",
        "0,5^(-1)",
        "TRUE=(1>0)",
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
        // Hex strings are compared here so that a mismatch prints readable bytes rather than raw
        // characters.
        EXPECT_EQ(test::hex(compiler.Compile(decoded)), test::hex(tokens));
    }
}

// Postfix token arrays as another writer makes them (no parenthesis tokens, negative constants,
// powers, percent, signs, comparisons) in random shapes: the decoded text compiles, the tokens it gives
// compute exactly the same value, and decoding them gives the same text again.
namespace arithmetic {

// Appends a tNum token: the byte 0x1F, then the double's 8 bytes in little-endian order.
void put_number(std::string& out, double value) {
    std::array<std::uint8_t, 8> bytes{};
    platform::store_le_double(bytes, value);
    out += '\x1F';
    out.append(bytes.begin(), bytes.end());
}

// Builds one well-formed postfix array of at most depth levels: every operator follows exactly the
// operands it takes, so a stack evaluation always ends with one value.
std::string random_tokens(std::mt19937& random, int depth) {
    std::uniform_int_distribution<int> pick(0, 99);
    std::string out;
    // A leaf is forced at depth 0 and otherwise comes with chance 25 in 100.
    if (depth == 0 || pick(random) < 25) {
        // One leaf in four is a tInt; the rest are tNum constants, which can be negative or
        // fractional and cannot be written as tInt.
        const int leaf = pick(random) % 4;
        if (leaf == 0) {
            out += '\x1E';
            // The value is 0 to 9 in the low byte, and the high byte is zero.
            out += static_cast<char>(pick(random) % 10);
            out += '\0';
        } else {
            constexpr double kValues[] = {-2.5, 0.5, -3, 1e-7, 7, 2};
            put_number(out, kValues[static_cast<std::size_t>(pick(random)) % std::size(kValues)]);
        }
        return out;
    }
    const int shape = pick(random);
    // 20 shapes in 100 wrap one subtree in a unary token; the rest join two subtrees with a binary
    // operator.
    if (shape < 20) {
        constexpr char kUnary[] = {'\x12', '\x13', '\x14', '\x15'};  // +, -, %, parenthesis
        return random_tokens(random, depth - 1) + kUnary[pick(random) % 4];
    }
    // +, -, * and / appear twice among the 15 entries, so each has chance 2/15 against 1/15 for ^
    // and for each comparison. There is no & token, so every value stays a number.
    constexpr char kBinary[] = {'\x03', '\x04', '\x05', '\x06', '\x07', '\x09', '\x0A', '\x0B',
                                '\x0C', '\x0D', '\x0E', '\x03', '\x04', '\x05', '\x06'};
    return random_tokens(random, depth - 1) + random_tokens(random, depth - 1) +
           kBinary[static_cast<std::size_t>(pick(random)) % std::size(kBinary)];
}

// The value of a numeric token array; comparisons give 1 or 0, as TRUE and FALSE count in arithmetic.
double evaluate(std::string_view tokens) {
    // A plain stack machine over the tokens random_tokens and the compiler emit; it reads no
    // bounds, so it expects whole tokens.
    std::vector<double> stack;
    for (std::size_t at = 0; at < tokens.size();) {
        const auto ptg = static_cast<std::uint8_t>(tokens[at]);
        if (ptg == 0x1E) {
            // tInt holds an unsigned 16-bit little-endian value; for example 1E 05 00 pushes 5.
            stack.push_back(static_cast<std::uint8_t>(tokens[at + 1]) |
                            static_cast<std::uint8_t>(tokens[at + 2]) << 8);
            at += 3;
            continue;
        }
        if (ptg == 0x1F) {
            std::array<std::uint8_t, 8> bytes{};
            for (std::size_t i = 0; i < 8; ++i) bytes[i] = static_cast<std::uint8_t>(tokens[at + 1 + i]);
            stack.push_back(platform::load_le_double(bytes));
            at += 9;
            continue;
        }
        ++at;
        // Parenthesis and unary plus leave the value as it is. This is why extra parentheses in
        // the recompiled array cannot change the result.
        if (ptg == 0x15 || ptg == 0x12) continue;
        if (ptg == 0x13) {
            stack.back() = -stack.back();
            continue;
        }
        if (ptg == 0x14) {
            stack.back() /= 100;
            continue;
        }
        // b is the top and a the one beneath it, which is replaced in place. For 1E 05 00 1E 02 00
        // 04, the stack is [5, 2], b is 2, and a becomes 5 - 2 = 3.
        const double b = stack.back();
        stack.pop_back();
        double& a = stack.back();
        switch (ptg) {
            case 0x03:
                a = a + b;
                break;
            case 0x04:
                a = a - b;
                break;
            case 0x05:
                a = a * b;
                break;
            case 0x06:
                a = a / b;
                break;
            case 0x07:
                a = std::pow(a, b);
                break;
            case 0x09:
                // The bool converts to 1.0 or 0.0.
                a = a < b;
                break;
            case 0x0A:
                a = a <= b;
                break;
            case 0x0B:
                a = a == b;
                break;
            case 0x0C:
                a = a >= b;
                break;
            case 0x0D:
                a = a > b;
                break;
            case 0x0E:
                a = a != b;
                break;
            default:
                // Any token outside this set fails the test and yields 0.
                ADD_FAILURE() << "token " << int{ptg};
                return 0;
        }
    }
    // A well-formed array leaves exactly one value; the empty check below only keeps back() from
    // running on an empty stack.
    EXPECT_EQ(stack.size(), 1u);
    return stack.empty() ? 0 : stack.back();
}

}  // namespace arithmetic

// The fixed seed makes every run draw the same 3000 arrays, so a failing array can be reproduced.
// Every one must decode, because the generator makes only valid shapes.
TEST(FormulaRoundTrip, ForeignPostfixArraysComputeTheSameAfterARoundTrip) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links = workbook_links();
    TXLSFormulaParser compiler(links);
    TPtgParser decoder(links);
    std::mt19937 random(20240531);
    for (int i = 0; i < 3000; ++i) {
        const std::string tokens = arithmetic::random_tokens(random, 4);
        SCOPED_TRACE(test::hex(tokens));
        std::string text;
        ASSERT_EQ(decoder.Decode(0, 0, 0, tokens, 0, text), 0);
        SCOPED_TRACE(text);
        // The values can match exactly only if the text keeps the grouping and each number's text
        // reads back to the same double, as in -2.5 written "-2,5".
        const std::string compiled = compiler.Compile(text);
        const double expected = arithmetic::evaluate(tokens);
        const double actual = arithmetic::evaluate(compiled);
        // pow of a negative base and a fractional exponent, such as (-2.5)^0.5, gives NaN. NaN
        // never equals itself, so that case is checked with isnan instead.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(actual));
        } else {
            EXPECT_EQ(actual, expected);
        }
        // Decoding the recompiled tokens must give the first text again, so the text is stable
        // after one round.
        std::string again;
        ASSERT_EQ(decoder.Decode(0, 0, 0, compiled, 0, again), 0);
        EXPECT_EQ(again, text);
    }
}

TEST(FormulaRoundTrip, RelativeTextsComeBackAtTheirBaseCell) {
    test::SeparatorsGuard separators(';', ',');
    TXLSLinkTable links = workbook_links();
    TXLSFormulaParser compiler(links);
    TPtgParser decoder(links);
    for (const char* text : {"A2>0", "SUM($A1:B$2)*C10", "ISBLANK(IV65536)"}) {
        SCOPED_TRACE(text);
        // The tokens are compiled against base cell row 7, column 3, and decoded at the same base.
        // A mixed reference like $A1 keeps its absolute part, and IV65536 reaches the sheet's last
        // cell from that base.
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
    // Type 4 is the list kind; its items are given with the list separator set above.
    list.ValidationType = 4;
    list.Formula1 = "a;b;c";
    list.Ranges = {xls::LinkRect{4, 9, 2, 2}};
    const auto body = list.DVBody(compiler);
    // One string constant, its items separated by the character 0.
    const std::string formula1(body.begin() + 20, body.begin() + 24 + 3 + 10);
    EXPECT_EQ(test::hex(formula1), "0D 00 00 00 17 05 01 61 00 00 00 62 00 00 00 63 00");
    xls::TCellValidation read;
    read.ReadDV(body, decoder, true);
    // Reading back turns the zero characters into the list separator again.
    EXPECT_EQ(read.Formula1, "a;b;c");

    xls::TCellValidation custom;
    // Type 8 carries an ordinary formula, which must survive compiling inside DVBody and decoding
    // inside ReadDV.
    custom.ValidationType = 8;
    custom.Formula1 = "AND(C5>0;C5<=$A$1)";
    custom.Ranges = {xls::LinkRect{4, 9, 2, 2}};
    xls::TCellValidation custom_read;
    custom_read.ReadDV(custom.DVBody(compiler), decoder, true);
    EXPECT_EQ(custom_read.Formula1, custom.Formula1);

    xls::TCellValidation bad;
    bad.ValidationType = 8;
    bad.Formula1 = "SUM(";
    // DVBody compiles Formula1 itself, so an unbalanced formula raises error 8 there, with the
    // text in the message.
    EXPECT_XLS_ERROR(bad.DVBody(compiler), 8, "Invalid formula. SUM(");
}

}  // namespace
