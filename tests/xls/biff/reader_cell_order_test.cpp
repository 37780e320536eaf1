// Cell records as files really hold them, not only row by row: cells out of order and repeated, shared
// strings met on several sheets, a second SST, DIMENSIONS that claim too much or too little, and cell
// records too short for their fields.
#include <gtest/gtest.h>

#include <string>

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

class ReaderCellOrder : public ::testing::Test {
protected:
    ReaderCellOrder() { set_library_code_page(1251); }
    ~ReaderCellOrder() override { reset_library_state(); }

    TSheet& sheet(std::int32_t index = 0) { return file.Workbook().Sheets().Items(index); }
    Variant value(std::uint16_t row, std::uint16_t column, std::int32_t sheet_index = 0) {
        const TCell* cell = sheet(sheet_index).Cells().Find(row, column);
        return cell == nullptr ? Variant() : cell->Value();
    }

    TXLSFile file;
};

Bytes number(std::uint16_t row, std::uint16_t column, double value, std::uint16_t xf = 0) {
    return cat({cell_header(row, column, xf), test::f64(value)});
}
Bytes label_sst(std::uint16_t row, std::uint16_t column, std::uint32_t index, std::uint16_t xf = 0) {
    return cat({cell_header(row, column, xf), le32(index)});
}
// An SST of compressed strings.
Bytes sst(std::initializer_list<std::string_view> texts) {
    Bytes out =
        cat({le32(static_cast<std::uint32_t>(texts.size())), le32(static_cast<std::uint32_t>(texts.size()))});
    for (std::string_view text : texts)
        out = cat({out, le16(static_cast<std::uint32_t>(text.size())), {0x00}, test::ascii(text)});
    return out;
}
Bytes dimensions(std::uint32_t first_row, std::uint32_t row_end, std::uint16_t first_column,
                 std::uint16_t column_end) {
    return cat({le32(first_row), le32(row_end), le16(first_column), le16(column_end), le16(0)});
}

TEST_F(ReaderCellOrder, CellsOutOfOrderAndRepeatedEndAsTheLastRecordLeftThem) {
    const auto stream =
        StreamBuilder::OneSheet({{kSST, sst({"first", "second"})}},
                                {{kDIMENSIONS, dimensions(0, 10, 0, 10)},
                                 {kNUMBER, number(9, 9, 1.5)},
                                 {kNUMBER, number(0, 0, 2.5)},
                                 {kLABELSST, label_sst(5, 3, 1)},
                                 {kRK, cat({cell_header(5, 2, 0), le32(7u << 2 | 2)})},
                                 {kNUMBER, number(9, 9, 3.5)},  // the same cell again: its value is replaced
                                 {kLABELSST, label_sst(0, 0, 0)},  // a number cell becomes a text cell
                                 {kNUMBER, number(5, 3, 4.5)},     // and a text cell a number cell
                                 {kLABELSST, label_sst(9, 8, 1)}});
    test::read_stream(file, stream.bytes());
    const TCells& cells = sheet().Cells();
    ASSERT_EQ(cells.Count(), 5);
    // The list keeps the order in which the cells first came.
    const std::pair<int, int> order[] = {{9, 9}, {0, 0}, {5, 3}, {5, 2}, {9, 8}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(cells.Items(i).Row(), order[i].first) << i;
        EXPECT_EQ(cells.Items(i).Col(), order[i].second) << i;
    }
    EXPECT_EQ(value(9, 9), Variant::FromDouble(3.5));
    EXPECT_EQ(value(0, 0), Variant::FromString("first"));
    EXPECT_EQ(value(5, 3), Variant::FromDouble(4.5));
    EXPECT_EQ(value(5, 2), Variant::FromInteger(7));
    EXPECT_EQ(value(9, 8), Variant::FromString("second"));
}

TEST_F(ReaderCellOrder, SharedStringsServeEverySheetAndASecondTable) {
    StreamBuilder b;
    b.Bof(0x0005).Record(kSST, sst({"a", "b"})).Sheet("S1").Sheet("S2").Eof();
    b.Bof(0x0010).Record(kLABELSST, label_sst(0, 0, 1)).Record(kLABELSST, label_sst(1, 0, 1));
    // A second SST (a damaged file) adds its strings behind the first ones; cells may name them.
    b.Record(kSST, sst({"c"})).Record(kLABELSST, label_sst(2, 0, 2)).Record(kLABELSST, label_sst(3, 0, 0));
    b.Eof();
    b.Bof(0x0010).Record(kLABELSST, label_sst(0, 0, 0)).Record(kLABELSST, label_sst(0, 1, 2)).Eof();
    test::read_stream(file, b.bytes());
    EXPECT_EQ(value(0, 0), Variant::FromString("b"));
    EXPECT_EQ(value(1, 0), Variant::FromString("b"));
    EXPECT_EQ(value(2, 0), Variant::FromString("c"));
    EXPECT_EQ(value(3, 0), Variant::FromString("a"));
    EXPECT_EQ(sheet().Cells().Count(), 4);
    EXPECT_EQ(value(0, 0, 1), Variant::FromString("a"));
    EXPECT_EQ(value(0, 1, 1), Variant::FromString("c"));
    // Each sheet keeps a text once, however many cells show it.
    EXPECT_EQ(sheet(0).Cells().Strings().BytesCount(), 3u);
    EXPECT_EQ(sheet(1).Cells().Strings().BytesCount(), 2u);
}

TEST_F(ReaderCellOrder, DimensionsAreOnlyAHint) {
    struct Case {
        std::string name;
        Bytes dimensions;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"exact", dimensions(0, 3, 0, 2)},
                                     {"too small", dimensions(0, 1, 0, 1)},
                                     {"the whole sheet", dimensions(0, 65536, 0, 256)},
                                     {"beyond the sheet", dimensions(0, 0xFFFFFFFF, 0, 0xFFFF)},
                                     {"reversed", dimensions(10, 2, 5, 1)},
                                     {"short", Bytes{0x01, 0x02}}}) {
        SCOPED_TRACE(c.name);
        std::vector<std::pair<std::uint16_t, Bytes>> records{{kDIMENSIONS, c.dimensions}};
        for (std::uint16_t row = 0; row < 3; ++row)
            for (std::uint16_t column = 0; column < 2; ++column)
                records.push_back({kNUMBER, number(row, column, row * 10 + column)});
        test::read_stream(file, StreamBuilder::OneSheet({}, records).bytes());
        ASSERT_EQ(sheet().Cells().Count(), 6);
        EXPECT_EQ(value(2, 1), Variant::FromDouble(21));
        // A claim of millions of cells in a stream of a few hundred bytes reserves room for a few.
        EXPECT_LT(sheet().Cells().IndexMemoryBytes(), 4096u);
    }
}

TEST_F(ReaderCellOrder, ManySheetsClaimingTheWholeSheetShareTheStreamsRoom) {
    // 20 sheets whose BOUNDSHEET positions say nothing, each claiming 16 million cells, and 320 KB of
    // records no handler reads: together the sheets may reserve room for what 320 KB can hold, not 20
    // times as much.
    StreamBuilder b;
    b.Bof(0x0005);
    for (int i = 0; i < 20; ++i) b.Sheet("S" + std::to_string(i));
    b.Eof();
    for (int i = 0; i < 20; ++i)
        b.Bof(0x0010)
            .Record(kDIMENSIONS, dimensions(0, 65536, 0, 256))
            .Record(kNUMBER, number(0, 0, i))
            .Eof();
    for (int i = 0; i < 40; ++i) b.Record(kMMS, Bytes(8000, 0x55));
    test::read_stream(file, b.bytes());
    std::size_t reserved = 0;
    for (std::int32_t i = 0; i < 20; ++i) {
        EXPECT_EQ(value(0, 0, i), Variant::FromDouble(i));
        reserved += sheet(i).Cells().IndexMemoryBytes();
    }
    // 320 KB hold 32,000 cells of 10 bytes; 4 bytes of list and 8 of index at three quarters each.
    EXPECT_LT(reserved, 32000u * 16 + 20 * 4096);
}

TEST_F(ReaderCellOrder, CellRecordsTooShortForTheirFieldsMakeNoCell) {
    Bytes short_number = number(0, 0, 1);
    short_number.pop_back();
    const auto stream = StreamBuilder::OneSheet(
        {{kSST, sst({"x"})}},
        {{kNUMBER, short_number},
         {kRK, cat({cell_header(0, 1, 0), le16(2), {0}})},
         {kLABELSST, cat({cell_header(0, 2, 0), le16(0), {0}})},
         {kMULRK, cat({le16(0)})},
         // Two whole (XF, RK) pairs and the last column; the odd byte after it makes no third cell.
         {kMULRK,
          cat({le16(1), le16(4), le16(0), le32(1u << 2 | 2), le16(0), le32(2u << 2 | 2), le16(5), {0}})},
         {kNUMBER, number(2, 0, 9)}});
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(sheet().Cells().Count(), 3);
    EXPECT_EQ(value(1, 4), Variant::FromInteger(1));
    EXPECT_EQ(value(1, 5), Variant::FromInteger(2));
    EXPECT_EQ(sheet().Cells().Find(1, 6), nullptr);
    EXPECT_EQ(value(2, 0), Variant::FromDouble(9));
}

TEST_F(ReaderCellOrder, DateFormatsTurnNumbersIntoDatesButLeaveTexts) {
    TXFRecord date;
    date.FormatIndex = 13;  // position of code 14, d.m.yyyy
    const auto stream = StreamBuilder::OneSheet(
        {{kXF, xf_to_file(TXFRecord(), TFormatStrings())},
         {kXF, xf_to_file(date, TFormatStrings())},
         {kSST, sst({"31.12.2020"})}},
        {{kLABELSST, label_sst(0, 0, 0, 1)},
         {kRK, cat({cell_header(0, 1, 1), le32(61u << 2 | 2)})},
         {kMULRK, cat({le16(0), le16(2), le16(1), le32(59u << 2 | 2), le16(0), le32(59u << 2 | 2), le16(3)})},
         {kNUMBER, number(0, 4, 2, 7)}});  // XF 7 does not exist: the number stays and the XF is not set
    test::read_stream(file, stream.bytes());
    EXPECT_EQ(value(0, 0), Variant::FromString("31.12.2020"));
    EXPECT_EQ(sheet().Cells().Find(0, 0)->FormatIndex(), 13);
    EXPECT_EQ(value(0, 1), Variant::FromDate(61));
    EXPECT_EQ(value(0, 2), Variant::FromDate(60));
    EXPECT_EQ(value(0, 3), Variant::FromInteger(59));
    EXPECT_EQ(value(0, 4), Variant::FromDouble(2));
    EXPECT_EQ(sheet().Cells().Find(0, 4)->FormatIndex(), 0);
    // The format of a date read stays the XF's own (code 14), not the one a date stored afresh gets.
    EXPECT_EQ(sheet().Cells().Find(0, 1)->FormatIndex(), 13);
}

}  // namespace
}  // namespace xls
