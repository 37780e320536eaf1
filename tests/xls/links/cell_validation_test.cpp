// The DV body of data validations, with a compiler and a decoder that stand in for the formula layer.
#include "xls/links/cell_validation.hpp"

#include <gtest/gtest.h>

#include <tuple>

#include "test_support.hpp"
#include "xls/links/cell_validations.hpp"

namespace {

using test::from_hex;
using test::hex;
using xls::LinkRect;
using xls::TCellValidation;

const std::string kListText("\"a\0b\0c\"", 7);

// Compiles every text to AA BB and remembers what it was asked.
class RecordingCompiler : public xls::IFormulaCompiler {
public:
    std::string CompileRelative(std::string_view text, std::uint16_t base_row,
                                std::uint8_t base_col) override {
        calls.emplace_back(std::string(text), base_row, base_col);
        return "\xAA\xBB";
    }
    std::vector<std::tuple<std::string, std::uint16_t, std::uint8_t>> calls;
};

// AA BB is the explicit list, 01 the number 10; anything else is not understood.
class TableDecoder : public xls::IFormulaDecoder {
public:
    int Decode(std::int32_t, std::uint16_t row, std::uint8_t col, std::string_view tokens,
               std::uint16_t flags, std::string& text) override {
        bases.emplace_back(row, col);
        EXPECT_EQ(flags, 0);
        if (tokens == "\xAA\xBB") {
            text = kListText;
        } else if (tokens == "\x01") {
            text = "10";
        } else {
            return -1;
        }
        return 0;
    }
    std::vector<std::pair<std::uint16_t, std::uint8_t>> bases;
};

constexpr const char* kListBody =
    "83 01 0C 00 "                                      // list, explicit, blank allowed, input, error
    "01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "  // four empty texts
    "02 00 00 00 AA BB "                                // Formula1
    "00 00 00 00 "                                      // Formula2
    "01 00 01 00 05 00 02 00 02 00";                    // one range: rows 1-5, column 2

TEST(CellValidation, ExplicitListIsOneStringOfItems) {
    test::SeparatorsGuard separators(';', ',');
    TCellValidation validation;
    validation.ValidationType = 4;
    validation.Formula1 = " a;b;c ";
    validation.Ranges = {LinkRect{1, 5, 2, 2}};
    RecordingCompiler compiler;
    EXPECT_EQ(hex(validation.DVBody(compiler)), hex(from_hex(kListBody)));
    ASSERT_EQ(compiler.calls.size(), 1u);
    // Quoted, with the items separated by the character 0 as Excel keeps them, relative to the range.
    EXPECT_EQ(compiler.calls[0], std::make_tuple(kListText, std::uint16_t{1}, std::uint8_t{2}));

    TCellValidation read;
    TableDecoder decoder;
    read.ReadDV(from_hex(kListBody), decoder, true);
    EXPECT_EQ(read.ValidationType, 4);
    EXPECT_EQ(read.Formula1, "a;b;c");
    EXPECT_EQ(read.Formula2, "");
    EXPECT_EQ(read.Ranges, validation.Ranges);
    EXPECT_EQ(decoder.bases, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{1, 2}}));
}

constexpr const char* kNumberBody =
    "21 02 48 00 "              // whole number, information, no drop-down, error, greater
    "01 00 01 54 00 "           // prompt title "T"
    "01 00 00 00 01 00 00 00 "  // error title, prompt text
    "06 00 01 1E 04 48 04 38 04 31 04 3A 04 30 04 "  // error text
    "01 00 00 00 01 "                                // Formula1
    "00 00 00 00 "                                   // Formula2
    "00 00";                                         // no ranges

TEST(CellValidation, OptionsAndTextsBothWays) {
    TCellValidation validation;
    validation.ValidationType = 1;
    validation.Operator = 5;
    validation.ErrorStyle = 2;
    validation.ShowDropDown = false;
    validation.AllowBlank = false;
    validation.ShowInput = false;
    validation.PromptTitle = u"T";
    validation.ErrorText = u"Ошибка";
    validation.Formula1 = "10";

    class OneCompiler : public xls::IFormulaCompiler {
        std::string CompileRelative(std::string_view, std::uint16_t row, std::uint8_t col) override {
            EXPECT_EQ(row, 0);  // no ranges: the base cell is A1
            EXPECT_EQ(col, 0);
            return "\x01";
        }
    } compiler;
    EXPECT_EQ(hex(validation.DVBody(compiler)), hex(from_hex(kNumberBody)));

    TCellValidation read;
    TableDecoder decoder;
    read.ReadDV(from_hex(kNumberBody), decoder, false);
    EXPECT_EQ(read.ValidationType, 1);
    EXPECT_EQ(read.Operator, 5);
    EXPECT_EQ(read.ErrorStyle, 2);
    EXPECT_FALSE(read.ShowDropDown);
    EXPECT_FALSE(read.AllowBlank);
    EXPECT_FALSE(read.ShowInput);
    EXPECT_TRUE(read.ShowError);
    EXPECT_EQ(read.PromptTitle, u"T");
    EXPECT_EQ(read.ErrorTitle, u"");
    EXPECT_EQ(read.ErrorText, u"Ошибка");
    EXPECT_EQ(read.Formula1, "10");
}

TEST(CellValidation, DataTypesMapBothWays) {
    // ValidationType -> DV data type; an explicit list (4) is a list (3) with bit 7.
    const std::uint8_t data_types[] = {0, 1, 2, 3, 3, 4, 5, 6, 7};
    for (std::uint8_t type = 0; type <= 8; ++type) {
        SCOPED_TRACE(static_cast<int>(type));
        TCellValidation validation;
        validation.ValidationType = type;
        validation.Operator = 8;
        RecordingCompiler compiler;
        const auto body = validation.DVBody(compiler);
        EXPECT_EQ(body[0] & 0x0F, data_types[type]);
        EXPECT_EQ((body[0] & 0x80) != 0, type == 4);
        EXPECT_EQ(body[2] >> 4, 7);  // operator 8 - 1 in bits 20-23
        TCellValidation read;
        TableDecoder decoder;
        read.ReadDV(body, decoder, false);
        EXPECT_EQ(read.ValidationType, type);
        EXPECT_EQ(read.Operator, 8);
    }
}

TEST(CellValidation, UndecodableFormula) {
    const auto body = from_hex(
        "01 00 0C 00 01 00 00 00 01 00 00 00 01 00 00 00 01 00 00 00 "
        "01 00 00 00 FF 00 00 00 00 00 00");
    TableDecoder decoder;
    TCellValidation lenient;
    lenient.ReadDV(body, decoder, false);
    EXPECT_EQ(lenient.Formula1, "");
    TCellValidation strict;
    EXPECT_XLS_ERROR(strict.ReadDV(body, decoder, true), 13, "Formula not recognized.");
}

TEST(CellValidation, EightBitTextsAndCutBodies) {
    TableDecoder decoder;
    TCellValidation validation;
    validation.ReadDV(from_hex("00 01 0C 00 03 00 00 61 62 63 01 00 00 00"), decoder, false);
    EXPECT_EQ(validation.PromptTitle, u"abc");
    EXPECT_EQ(validation.ErrorTitle, u"");
    // Every prefix of a full body reads without reading past it.
    const auto full = from_hex(kNumberBody);
    for (std::size_t size = 0; size < full.size(); ++size) {
        TCellValidation cut;
        cut.ReadDV(std::span<const std::uint8_t>(full.data(), size), decoder, false);
    }
}

TEST(CellValidations, OwnsItsValidationsInOrder) {
    xls::TCellValidations validations;
    validations.Add().Formula1 = "1";
    validations.Add().Formula1 = "2";
    ASSERT_EQ(validations.Count(), 2u);
    EXPECT_EQ(validations.Items(1).Formula1, "2");
    try {
        validations.Items(2);
        ADD_FAILURE() << "no range error";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "List index (2) out of bounds");
    }
}

}  // namespace
