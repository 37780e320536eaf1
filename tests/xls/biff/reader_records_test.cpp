// Records other writers leave in a workbook stream: rich-text cells as RSTRING (Gnumeric), and records of
// type 0 inside a substream (msoffcrypto-tool's blanked FILEPASS), against the zero padding at the end.
#include <gtest/gtest.h>

#include "reader_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/font_record.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/model/sheet.hpp"

namespace xls {
namespace {

using test::Bytes;
using test::cat;
using test::cell_header;
using test::le16;
using test::le32;
using test::StreamBuilder;

class ReaderRecords : public ::testing::Test {
protected:
    ReaderRecords() { set_library_code_page(1251); }
    ~ReaderRecords() override { reset_library_state(); }

    TSheet& sheet(std::int32_t index = 0) { return file.Workbook().Sheets().Items(index); }
    Variant value(std::uint16_t row, std::uint16_t column, std::int32_t index = 0) {
        const TCell* cell = sheet(index).Cells().Find(row, column);
        return cell == nullptr ? Variant() : cell->Value();
    }

    TXLSFile file;
};

Bytes number(std::uint16_t row, double value) {
    return cat({cell_header(row, 0, 0), test::f64(value)});
}

// Fonts 0 (Arial 10), 1 (bold), 2 (italic), 3 (Arial 12) and, at BIFF index 5 after the gap, 4 (bold
// italic); XF 0 names font 0.
std::vector<std::pair<std::uint16_t, Bytes>> fonts_and_xf() {
    std::vector<std::pair<std::uint16_t, Bytes>> records;
    for (int i = 0; i < 5; ++i) {
        TFontRecord font;
        font.Color = 57;
        font.Size = i == 3 ? 12 : 10;
        font.SetName(u"Arial");
        font.Bold = (i == 1 || i == 4) ? 1 : 0;
        font.Italic = (i == 2 || i == 4) ? 1 : 0;
        records.emplace_back(kFONT, TVirtualFontTable::Encode(font));
    }
    records.emplace_back(kXF, xf_to_file(TXFRecord(), TFormatStrings()));
    return records;
}

TEST_F(ReaderRecords, RichStringCellKeepsItsTextAndRuns) {
    auto rstring = [](std::uint16_t row, std::u16string_view text, const Bytes& runs) {
        return cat({cell_header(row, 0, 0),
                    le16(static_cast<std::uint32_t>(text.size())),
                    {0x01},
                    test::utf16le(text),
                    runs});
    };
    const auto stream = StreamBuilder::OneSheet(
        fonts_and_xf(),
        {{kRSTRING, rstring(0, u"обычный жирный",
                            cat({le16(2),                // two runs
                                 le16(8), le16(1),       // from character 8: bold
                                 le16(11), le16(5)}))},  // from character 11: bold italic (BIFF font 5)
         {kRSTRING, rstring(1, u"Bold start", cat({le16(2), le16(0), le16(1), le16(4), le16(0)}))},
         // A run naming a font the file does not have: the text stays. (Runs the record does not hold
         // are refused: reader_faults_test.cpp.)
         {kRSTRING, rstring(2, u"lost font", cat({le16(1), le16(0), le16(9)}))},
         {kRSTRING, rstring(3, u"no run count", {})},
         {kRSTRING, rstring(4, u"no runs", le16(0))}});
    test::read_stream(file, stream.bytes());

    struct Case {
        std::uint16_t row;
        std::u16string text;
        std::string runs;
    };
    for (const Case& c :
         std::initializer_list<Case>{{0, u"обычный жирный",
                                      "9-11(style:b;color:000000;size:10;font:Arial;);12-14(style:bi;color:"
                                      "000000;size:10;font:Arial;);"},
                                     {1, u"Bold start", "1-4(style:b;color:000000;size:10;font:Arial;);"},
                                     {2, u"lost font", ""},
                                     {3, u"no run count", ""},
                                     {4, u"no runs", ""}}) {
        SCOPED_TRACE(c.row);
        const TCell* cell = sheet().Cells().Find(c.row, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Value(), Variant::FromOleStr(c.text));
        EXPECT_EQ(cell->RichText(), c.runs);
    }
}

TEST_F(ReaderRecords, RecordOfTypeZeroInsideASubstreamIsSkipped) {
    // msoffcrypto-tool writes a decrypted workbook with FILEPASS turned into zeros of its length; a
    // type-0 record inside a sheet is skipped in the same way, and the cells after it are read.
    StreamBuilder b;
    b.Bof(0x0005).Record(0, Bytes(54, 0)).Sheet("A").Sheet("B").Eof();
    b.Bof(0x0010).Record(kNUMBER, number(0, 1)).Record(0, {}).Record(kNUMBER, number(1, 2)).Eof();
    b.Bof(0x0010).Record(0, Bytes(3, 0)).Record(kNUMBER, number(0, 3)).Eof();
    Bytes bytes = b.bytes();
    bytes.resize(bytes.size() + 508, 0);  // zero padding after the last EOF ends the stream
    test::read_stream(file, bytes);
    ASSERT_EQ(file.Workbook().Sheets().Count(), 2);
    EXPECT_EQ(value(0, 0, 0), Variant::FromDouble(1));
    EXPECT_EQ(value(1, 0, 0), Variant::FromDouble(2));
    EXPECT_EQ(value(0, 0, 1), Variant::FromDouble(3));
}

TEST_F(ReaderRecords, ZeroPaddingEndsTheStreamOnlyAfterTheLastSubstream) {
    // Zeros between the globals and the first sheet are read over; after the last EOF the reader stops
    // and never looks at what follows the padding.
    StreamBuilder b;
    b.Bof(0x0005).Sheet("A").Eof().Record(0, {}).Record(0, {});
    b.Bof(0x0010).Record(kNUMBER, number(0, 5)).Eof();
    b.Record(0, {}).Bof(0x0010).Record(kNUMBER, number(0, 6)).Eof();
    test::read_stream(file, b.bytes());
    ASSERT_EQ(file.Workbook().Sheets().Count(), 1);
    EXPECT_EQ(value(0, 0), Variant::FromDouble(5));
    EXPECT_EQ(sheet().Cells().Count(), 1);
}

TEST_F(ReaderRecords, RecordOfTypeZeroRunningPastTheEndIsATruncatedStream) {
    StreamBuilder b;
    b.Bof(0x0005).Sheet("A").Eof().Bof(0x0010).Record(kNUMBER, number(0, 5));
    Bytes bytes = b.bytes();
    for (const int byte : {0x00, 0x00, 0x10, 0x00, 0x01})
        bytes.push_back(static_cast<std::uint8_t>(byte));  // 16 announced
    try {
        test::read_stream(file, bytes);
        FAIL() << "read a stream that ends inside a record";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Error: the workbook stream ends inside a record (stream of " +
                                             std::to_string(bytes.size()) + " bytes)");
    }
}

}  // namespace
}  // namespace xls
