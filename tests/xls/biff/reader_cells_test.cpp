// Cell records read from crafted streams: shared strings across CONTINUE, string formula results, dates,
// blank cells, RK values and inline labels.
#include <gtest/gtest.h>

#include "reader_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/xf_record.hpp"
#include "xls/model/sheet.hpp"

namespace xls {
namespace {

using test::Bytes;
using test::cat;
using test::cell_header;
using test::le16;
using test::le32;
using test::StreamBuilder;

// Each test reads a crafted stream into the shared file member. The constructor sets code page
// 1251 so that compressed strings are judged against it, and the destructor resets library state
// so later tests do not inherit it.
class ReaderCells : public ::testing::Test {
protected:
    ReaderCells() { set_library_code_page(1251); }
    ~ReaderCells() override { reset_library_state(); }

    // Every stream here is built with StreamBuilder::OneSheet, so the cells under test are in
    // sheet 0.
    TSheet& sheet() { return file.Workbook().Sheets().Items(0); }
    // A position without a cell yields an empty Variant instead of dereferencing null, so a
    // missing cell fails the comparison rather than the process.
    Variant value(std::uint16_t row, std::uint16_t column) {
        const TCell* cell = sheet().Cells().Find(row, column);
        return cell == nullptr ? Variant() : cell->Value();
    }

    TXLSFile file;
};

// XF 0 the default, XF 1 a date format (list position 13, code 14), XF 2 the default with a thin left
// border.
std::vector<std::pair<std::uint16_t, Bytes>> three_xfs() {
    TXFRecord plain;
    TXFRecord date;
    date.FormatIndex = 13;
    TXFRecord bordered;
    bordered.BorderStyle[0] = 1;
    bordered.BorderColor[0] = 8;
    // The XF index a cell header names is the position in this list: 0 plain, 1 date, 2 bordered.
    return {{kXF, xf_to_file(plain, TFormatStrings())},
            {kXF, xf_to_file(date, TFormatStrings())},
            {kXF, xf_to_file(bordered, TFormatStrings())}};
}

TEST_F(ReaderCells, SharedStringsAcrossContinueRecords) {
    // Total and unique counts are 4 each. String 0 stops after three of its six characters, at the
    // record boundary.
    const Bytes sst = cat({
        le32(4), le32(4), le16(6), {0x00}, test::ascii("abc"),  // 6 compressed characters, 3 of them here
    });
    // A CONTINUE opens with a fresh option byte. Here 0x01 switches the remaining three characters
    // of string 0 to UTF-16, so the value joins "abc" and "déf".
    const Bytes continue1 = cat({{0x01},  // the rest is UTF-16
                                 test::utf16le(u"d\u00e9f"),
                                 le16(3),
                                 {0x00},
                                 {'x', 0xE9, 'z'},  // compressed "xéz": Latin-1
                                 le16(2),
                                 {0x00}});  // option byte, then the record ends
    // String 3 has option 0x08 (rich text), so a run count follows the length. Only four of its
    // five characters fit here.
    const Bytes continue2 = cat({
        {0x00},
        test::ascii("ok"),  // no character read yet: compressed
        le16(5),
        {0x08},
        le16(1),  // one formatting run
        test::ascii("rich"),
    });
    // The fifth character "t" comes after its own option byte. The four bytes of the run follow
    // and are not added to the text.
    const Bytes continue3 = cat({{0x00}, test::ascii("t"), le16(0), le16(1)});  // the run, past the boundary
    const auto stream = StreamBuilder::OneSheet(
        {{kSST, sst}, {kCONTINUE, continue1}, {kCONTINUE, continue2}, {kCONTINUE, continue3}},
        {{kLABELSST, cat({cell_header(0, 0, 0), le32(0)})},
         {kLABELSST, cat({cell_header(0, 1, 0), le32(1)})},
         {kLABELSST, cat({cell_header(0, 2, 0), le32(2)})},
         {kLABELSST, cat({cell_header(0, 3, 0), le32(3)})}});
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(value(0, 0), Variant::FromOleStr(u"abcd\u00e9f"));
    EXPECT_EQ(value(0, 1), Variant::FromOleStr(u"x\u00e9z"));  // "é" has no place in code page 1251
    EXPECT_EQ(value(0, 2), Variant::FromString("ok"));
    // The run is consumed but leaves no trace in the value, which stays a byte string.
    EXPECT_EQ(value(0, 3), Variant::FromString("richt"));
}

// A compressed string whose bytes all map into the library code page is returned as FromString,
// not as a UTF-16 OleStr.
TEST_F(ReaderCells, CompressedCharactersThatTheCodePageHoldsStayByteStrings) {
    // U+00AB and U+00BB are "«" and "»" in code page 1251 too.
    const Bytes sst = cat({le32(1), le32(1), le16(3), {0x00}, {0xAB, 'a', 0xBB}});
    const auto stream =
        StreamBuilder::OneSheet({{kSST, sst}}, {{kLABELSST, cat({cell_header(1, 1, 0), le32(0)})}});
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(value(1, 1), Variant::FromString("\xAB"
                                               "a\xBB"));
}

TEST_F(ReaderCells, StringFormulaTakesItsResultFromTheFollowingString) {
    // Byte 0 gives the result type (0 string, 1 boolean) and bytes 6–7 are 0xFFFF. For a boolean,
    // byte 2 holds the value.
    const Bytes string_result = {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    const Bytes boolean_result = {0x01, 0, 0x01, 0, 0, 0, 0xFF, 0xFF};
    const Bytes tokens = {0x1E, 0x07, 0x00};  // tInt 7
    auto formula = [&](std::uint16_t row, const Bytes& result) {
        // The layout is cell header, 8-byte result, option flags, a 4-byte field, the token length
        // 3, then the tokens.
        return cat({cell_header(row, 0, 0), result, le16(0), le32(0), le16(3), tokens});
    };
    // The string result of row 0 comes from the STRING that follows it, which starts in UTF-16 and
    // finishes compressed in a CONTINUE.
    const auto stream = StreamBuilder::OneSheet(
        {}, {{kSTRING, cat({le16(2), {0x00}, test::ascii("no")})},  // no string formula before it: ignored
             {kFORMULA, formula(0, string_result)},
             {kSTRING, cat({le16(4), {0x01}, test::utf16le(u"\u0414\u0430")})},  // 2 of 4 characters here
             {kCONTINUE, cat({{0x00}, test::ascii("ok")})},
             {kFORMULA, formula(1, boolean_result)},
             {kFORMULA, formula(2, test::f64(2.5))}});
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(value(0, 0), Variant::FromOleStr(u"\u0414\u0430ok"));
    EXPECT_EQ(value(1, 0), Variant::FromBoolean(true));
    EXPECT_EQ(value(2, 0), Variant::FromDouble(2.5));
    // The formula text is rendered from the single tInt token.
    EXPECT_EQ(sheet().Cells().Find(0, 0)->Formula(), "7");
    // Three cells: the leading STRING, having no formula to attach to, made none.
    EXPECT_EQ(sheet().Cells().Count(), 3);
}

TEST_F(ReaderCells, FormulasAreNotKeptWhenTheOptionIsOff) {
    const Bytes tokens = {0x1E, 0x07, 0x00};
    const auto stream = StreamBuilder::OneSheet(
        {}, {{kFORMULA, cat({cell_header(0, 0, 0), test::f64(7), le16(0), le32(0), le16(3), tokens})}});
    TReadOptions options;
    options.ReadFormulas = false;
    test::read_stream(file, stream.bytes(), {}, options);
    // With ReadFormulas off, the cached result 7 is still the value; only the formula text is
    // dropped.
    EXPECT_EQ(value(0, 0), Variant::FromDouble(7));
    EXPECT_EQ(sheet().Cells().Find(0, 0)->Formula(), "");
}

TEST_F(ReaderCells, UndecodableFormulaIsDroppedOrRefusedWhenStrict) {
    const Bytes tokens = {0xFF, 0x00};  // no such token
    const auto stream = StreamBuilder::OneSheet(
        {}, {{kFORMULA, cat({cell_header(0, 0, 0), test::f64(7), le16(0), le32(0), le16(2), tokens})}});
    test::read_stream(file, stream.bytes());
    // By default an unknown token keeps the cached value and leaves the formula text empty.
    EXPECT_EQ(value(0, 0), Variant::FromDouble(7));
    EXPECT_EQ(sheet().Cells().Find(0, 0)->Formula(), "");
    TReadOptions strict;
    strict.StrictFormulas = true;
    // StrictFormulas turns the same stream into error 13. The same file member is read again.
    EXPECT_XLS_ERROR(test::read_stream(file, stream.bytes(), {}, strict), 13, "Formula not recognized.");
}

// Column 0 uses XF 1 (date), column 1 uses XF 0. Only the date XF converts the serial.
TEST_F(ReaderCells, NumbersInDateFormattedCellsBecomeDates) {
    struct Case {
        double serial;
        double ole_date;  // days since 30.12.1899
    };
    // 59 is 28.02.1900; 60, the fictitious 29.02.1900, and 61 both are 01.03.1900.
    for (const Case& c : {Case{59, 60}, Case{60, 61}, Case{61, 61}, Case{1, 2}, Case{45000.5, 45000.5}}) {
        SCOPED_TRACE(c.serial);
        const auto stream = StreamBuilder::OneSheet(
            three_xfs(), {{kNUMBER, cat({cell_header(0, 0, 1), test::f64(c.serial)})},
                          {kNUMBER, cat({cell_header(0, 1, 0), test::f64(c.serial)})}});
        test::read_stream(file, stream.bytes());
        EXPECT_EQ(value(0, 0), Variant::FromDate(c.ole_date));
        // The same serial under the default XF stays a plain double.
        EXPECT_EQ(value(0, 1), Variant::FromDouble(c.serial));
    }
}

TEST_F(ReaderCells, RkValues) {
    struct Case {
        std::uint32_t rk;
        Variant expected;
    };
    // Bit 1 set marks a 30-bit signed integer in the upper bits; bit 0 divides by 100. For
    // example, 0x3 | (1234 << 2) gives 1234 / 100 = 12.34, and 0xFFFFFFFE shifts down to -1.
    for (const Case& c :
         {Case{0x00000002u | (5u << 2), Variant::FromInteger(5)}, Case{0xFFFFFFFEu, Variant::FromInteger(-1)},
          Case{0x00000003u | (1234u << 2), Variant::FromDouble(12.34)},
          Case{0x3FF00000u, Variant::FromDouble(1.0)},      // the high 30 bits of 1.0
          Case{0x3FF00001u, Variant::FromDouble(0.01)}}) {  // 1.0 / 100
        SCOPED_TRACE(c.rk);
        const auto stream = StreamBuilder::OneSheet(
            {}, {{kRK, cat({cell_header(3, 2, 0), le32(c.rk)})},
                 {kMULRK, cat({le16(4), le16(0), le16(0), le32(c.rk), le16(0), le32(c.rk), le16(1)})}});
        test::read_stream(file, stream.bytes());
        EXPECT_EQ(value(3, 2), c.expected);
        EXPECT_EQ(value(4, 0), c.expected);
        EXPECT_EQ(value(4, 1), c.expected);
        // One cell from RK plus two from MULRK.
        EXPECT_EQ(sheet().Cells().Count(), 3);
    }
}

TEST_F(ReaderCells, BlankCellsAreKeptOnlyWithAFormatOfTheirOwn) {
    const std::vector<std::pair<std::uint16_t, Bytes>> records{
        {kBLANK, cell_header(0, 0, 0)},  // default XF: no cell
        {kBLANK, cell_header(0, 1, 2)},  // bordered: a cell
        {kMULBLANK, cat({le16(1), le16(0), le16(2), le16(0), le16(9), le16(2), le16(3)})},  // XF 9 unknown
        {kBOOLERR, cat({cell_header(2, 0, 0), {0x01, 0x00}})},
        {kBOOLERR, cat({cell_header(2, 1, 0), {0x07, 0x01}})}};  // #DIV/0!: an empty cell, its record kept
    const auto stream = StreamBuilder::OneSheet(three_xfs(), records);
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(sheet().Cells().Find(0, 0), nullptr);
    ASSERT_NE(sheet().Cells().Find(0, 1), nullptr);
    EXPECT_EQ(sheet().Cells().Find(0, 1)->XFIndex(), 2u);
    EXPECT_TRUE(sheet().Cells().Find(0, 1)->IsEmpty());
    EXPECT_NE(sheet().Cells().Find(1, 0), nullptr);
    EXPECT_EQ(sheet().Cells().Find(1, 1), nullptr);
    EXPECT_EQ(sheet().Cells().Find(1, 2), nullptr);
    EXPECT_NE(sheet().Cells().Find(1, 3), nullptr);
    EXPECT_EQ(value(2, 0), Variant::FromBoolean(true));
    ASSERT_NE(sheet().Cells().Find(2, 1), nullptr);
    EXPECT_TRUE(sheet().Cells().Find(2, 1)->IsEmpty());
    EXPECT_EQ(sheet().Kept().Records().back().type, kBOOLERR);
    // The five cells are (0,1), (1,0), (1,3), (2,0) and (2,1).
    EXPECT_EQ(sheet().Cells().Count(), 5);

    TReadOptions no_blanks;
    no_blanks.ReadBlankCells = false;
    // Without blank cells, only the two BOOLERR cells remain, the empty error cell among them.
    test::read_stream(file, stream.bytes(), {}, no_blanks);
    EXPECT_EQ(sheet().Cells().Count(), 2);
}

TEST_F(ReaderCells, InlineLabels) {
    const auto stream = StreamBuilder::OneSheet(
        {}, {{kLABEL, cat({cell_header(0, 0, 0), le16(0)})},
             {kLABEL, cat({cell_header(0, 1, 0), le16(2), {0x01}, test::utf16le(u"\u042f\u044f")})},
             {kLABEL, cat({cell_header(0, 2, 0), le16(3), {0x00}, test::ascii("abc")})}});
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(value(0, 0), Variant::FromString(""));
    // Option 0x01 gives UTF-16 and an OleStr; the compressed label below stays a byte string.
    EXPECT_EQ(value(0, 1), Variant::FromOleStr(u"\u042f\u044f"));
    EXPECT_EQ(value(0, 2), Variant::FromString("abc"));
}

}  // namespace
}  // namespace xls
