// What other writers put into a workbook and the reader used to lose or change: the 1904 date system,
// split windows, very hidden sheets, page breaks, protection without a password, hyperlink locations,
// font colours and shrink-to-fit; each read from a crafted stream, saved and read back.
#include <gtest/gtest.h>

#include "support/expect_error.hpp"
#include "tests/xls/biff/reader_support.hpp"
#include "tests/xls/biff/writer_support.hpp"
#include "xls/basics/variant.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/model/sheet.hpp"

namespace xls::test {
namespace {

void read_file(TXLSFile& file, const TempXls& source) {
    TXLSReader reader(file, {});
    reader.ReadFile(source.Name(), u"", TReadOptions{});
}

// Saves the file and reads the result into a new file object.
void round_trip(TXLSFile& file, TXLSFile& again) {
    TempXls target;
    save(file, target);
    read_file(again, target);
}

TEST(Fidelity, DatesOfThe1904SystemKeepTheirCalendarDates) {
    // XF 0 with format 14 (a date): 43830 is 01.01.2024 in the 1904 system, 0.5 noon without a date.
    TXFRecord date_xf;
    date_xf.FormatIndex = 14;
    StreamBuilder b;
    b.Bof(5).Record(kDATEMODE, le16(1)).Xf(date_xf).Sheet("S").Eof().Bof(0x10);
    b.Record(kNUMBER, cat({cell_header(0, 0, 0), f64(43830)}));
    b.Record(kNUMBER, cat({cell_header(1, 0, 0), f64(0.5)}));
    b.Eof();
    TXLSFile file;
    read_stream(file, b.bytes());
    EXPECT_TRUE(file.Workbook().Date1904);
    const TCells& cells = file.Workbook().Sheets().Items(0).Cells();
    EXPECT_EQ(cells.Find(0, 0)->Value(), Variant::FromDate(45292));  // 01.01.2024
    EXPECT_EQ(cells.Find(1, 0)->Value(), Variant::FromDate(0.5));

    // Saved, the workbook keeps its date system and the day numbers it had.
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    EXPECT_EQ(of_type(substream(records, 0), kDATEMODE).at(0).data, (Bytes{0x01, 0x00}));
    const std::vector<WrittenRecord> numbers = of_type(substream(records, 1), kNUMBER);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(double_at(numbers[0].data, 6), 43830.0);
    EXPECT_EQ(double_at(numbers[1].data, 6), 0.5);
}

TEST(Fidelity, TimesOfDayAreWrittenAsFractionsOfADay) {
    // An OLE date on day 0 is a time without a date; the 1900 system stores its bare fraction.
    TXLSFile file;
    TSheet& sheet = file.Workbook().Sheets().Items(0);
    sheet.Cells().Cell(0, 0).SetValue(Variant::FromDate(0.5));
    sheet.Cells().Cell(1, 0).SetValue(Variant::FromDate(45292.25));
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> numbers = of_type(substream(read_records(target.Name()), 1), kNUMBER);
    ASSERT_EQ(numbers.size(), 2u);
    EXPECT_EQ(double_at(numbers[0].data, 6), 0.5);
    EXPECT_EQ(double_at(numbers[1].data, 6), 45292.25);
}

TEST(Fidelity, OnlyAFrozenWindowGivesFrozenPanes) {
    struct Case {
        std::uint16_t window_flags;
        std::uint16_t split_x, split_y;
        std::uint16_t rows;
        std::uint8_t columns;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0x06B6 | 0x0108, 2, 3, 3, 2},  // frozen: the PANE counts columns and rows
             {0x06B6, 2250, 1500, 0, 0},     // split at 2250 x 1500 twips: not kept
             {0x06B6, 0, 4000, 0, 0}}) {
        SCOPED_TRACE(c.window_flags);
        const auto stream = StreamBuilder::OneSheet(
            {},
            {{kWINDOW2, cat({le16(c.window_flags), Bytes(16, 0)})},
             {kPANE, cat({le16(c.split_x), le16(c.split_y), le16(c.split_y), le16(c.split_x), le16(0)})}});
        TXLSFile file;
        read_stream(file, stream.bytes());
        const TSheet& sheet = file.Workbook().Sheets().Items(0);
        EXPECT_EQ(sheet.FrozenRows, c.rows);
        EXPECT_EQ(sheet.FrozenColumns, c.columns);
    }
}

TEST(Fidelity, SheetVisibilityKeepsItsThreeStates) {
    StreamBuilder b;
    b.Bof(5).Sheet("Shown", 0).Sheet("Hidden", 1).Sheet("VeryHidden", 2).Eof();
    for (int i = 0; i < 3; ++i) b.Bof(0x10).Eof();
    TXLSFile file;
    read_stream(file, b.bytes());
    const TSheets& sheets = file.Workbook().Sheets();
    EXPECT_EQ(sheets.Items(0).VisibilityState(), 0);
    EXPECT_EQ(sheets.Items(1).VisibilityState(), 1);
    EXPECT_EQ(sheets.Items(2).VisibilityState(), 2);
    TXLSFile again;
    round_trip(file, again);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(again.Workbook().Sheets().Items(i).VisibilityState(), i);
}

TEST(Fidelity, PageBreaksAreReadAndWrittenBack) {
    // Three horizontal breaks and one vertical, as a spreadsheet writes them; a break at row 0 ends no
    // page and is not kept.
    const Bytes horizontal = cat({le16(4), le16(10), le16(0), le16(255), le16(25), le16(0), le16(255),
                                  le16(0), le16(0), le16(255), le16(40), le16(0), le16(255)});
    const Bytes vertical = cat({le16(1), le16(4), le16(0), le16(0xFFFF)});
    const auto stream =
        StreamBuilder::OneSheet({}, {{kHORIZONTALPAGEBREAKS, horizontal}, {kVERTICALPAGEBREAKS, vertical}});
    TXLSFile file;
    read_stream(file, stream.bytes());
    const TCellCoords& breaks = file.Workbook().Sheets().Items(0).PageBreaks();
    ASSERT_EQ(breaks.Count(), 3);
    EXPECT_EQ(breaks.Item(0), (TCellCoord{10, 4}));
    EXPECT_EQ(breaks.Item(1), (TCellCoord{25, 0}));
    EXPECT_EQ(breaks.Item(2), (TCellCoord{40, 0}));

    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = substream(read_records(target.Name()), 1);
    EXPECT_EQ(of_type(records, kHORIZONTALPAGEBREAKS).at(0).data,
              cat({le16(3), le16(10), le16(0), le16(255), le16(25), le16(0), le16(255), le16(40), le16(0),
                   le16(255)}));
    EXPECT_EQ(of_type(records, kVERTICALPAGEBREAKS).at(0).data, vertical);
}

TEST(Fidelity, ProtectionWithoutAPasswordIsKept) {
    // PROTECT 1 without PASSWORD on the workbook, PROTECT 1 with PASSWORD 0 on the sheet.
    const auto stream =
        StreamBuilder::OneSheet({{kPROTECT, le16(1)}}, {{kPROTECT, le16(1)}, {kPASSWORD, le16(0)}});
    TXLSFile file;
    read_stream(file, stream.bytes());
    const TWorkbook& workbook = file.Workbook();
    EXPECT_TRUE(workbook.Protected);
    EXPECT_EQ(workbook.ProtectionHash, 0);
    EXPECT_TRUE(workbook.Sheets().Items(0).Protected);
    EXPECT_EQ(workbook.Sheets().Items(0).ProtectionHash, 0);

    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    // Not encrypted (no password), protected, and no PASSWORD record in either substream.
    EXPECT_TRUE(of_type(substream(records, 0), kFILEPASS).empty());
    EXPECT_EQ(of_type(substream(records, 0), kPROTECT).at(0).data, le16(1));
    EXPECT_EQ(of_type(substream(records, 1), kPROTECT).at(0).data, le16(1));
    EXPECT_TRUE(of_type(records, kPASSWORD).empty());
    TXLSFile again;
    read_file(again, target);
    EXPECT_TRUE(again.Workbook().Protected);
    EXPECT_TRUE(again.Workbook().Sheets().Items(0).Protected);
}

TEST(Fidelity, HyperlinkLocationsSurviveBothWays) {
    struct Case {
        std::u16string text;
        std::uint8_t kind;
    };
    for (const Case& c : std::initializer_list<Case>{{u"http://example.com/page#part", 1},
                                                     {u"http://example.com/book.xls#Sheet2!B3", 1},
                                                     {u"C:\\dir\\book.xls#Sheet1!A1", 2},
                                                     {u"Sheet1!A1", 4},
                                                     {u"http://example.com/", 1}}) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        TXLSFile file;
        TCell& cell = file.Workbook().Sheets().Items(0).Cells().Cell(0, 0);
        cell.SetHyperlink(std::u16string_view(c.text));
        cell.SetHyperlinkKind(c.kind);
        TXLSFile again;
        round_trip(file, again);
        const TCell* read = again.Workbook().Sheets().Items(0).Cells().Find(0, 0);
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->Hyperlink(), c.text);
        EXPECT_EQ(read->HyperlinkKind(), c.kind);
    }
}

TEST(Fidelity, AutomaticAndFixedFontColoursAndShrinkToFit) {
    // FONT colour 0x7FFF (automatic) and 2 (fixed red); XF 0 with shrink-to-fit.
    const auto font = [](std::uint16_t colour) {
        return cat(
            {le16(200), le16(0), le16(colour), le16(400), le16(0), {0, 0, 1, 0, 5, 0}, ascii("Arial")});
    };
    TXFRecord shrink;
    shrink.ShrinkToFit = 1;
    StreamBuilder b;
    b.Bof(5).Record(kFONT, font(0x7FFF)).Record(kFONT, font(2)).Xf(shrink).Sheet("S").Eof().Bof(0x10).Eof();
    TXLSFile file;
    read_stream(file, b.bytes());
    EXPECT_EQ(file.Workbook().Fonts().Item(0).Color, kAutomaticForeground);
    EXPECT_EQ(file.Workbook().Fonts().Item(1).Color, kColourRed);
    EXPECT_EQ(file.Workbook().XFs().Item(0).ShrinkToFit, 1);

    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> xfs = of_type(substream(read_records(target.Name()), 0), kXF);
    // The 21 built-in XFs come first: the file object was not opened through Open.
    ASSERT_GT(xfs.size(), 21u);
    EXPECT_EQ(xfs[21].data[8] & 0x10, 0x10);
}

TEST(Fidelity, LargeMergedAreasReadWhenTheFileCouldHoldTheirCells) {
    // 5 million cells merged in 77 areas of 256 rows x 256 columns (each as large as a merge creates
    // cells for): over the fixed allowance of 4194304, read when the stream is large enough to describe
    // that many cells (2 bytes each), refused when it is not.
    Bytes area = le16(77);
    for (std::uint32_t i = 0; i < 77; ++i)
        area = cat({area, le16(i * 256), le16(i * 256 + 255), le16(0), le16(255)});
    const std::uint64_t cells = 77ull * 256 * 256;
    for (const bool large : {true, false}) {
        SCOPED_TRACE(large);
        StreamBuilder b;
        b.Bof(5).Sheet("S").Eof().Bof(0x10).Record(kMERGEDCELLS, area);
        // Filler records of an unknown type, as a file's cell records would take the room.
        const std::size_t filler = large ? cells * 2 / 8000 + 1 : 10;
        for (std::size_t i = 0; i < filler; ++i) b.Record(0x0862, Bytes(8000, 0));
        b.Eof();
        TXLSFile file;
        if (large) {
            read_stream(file, b.bytes());
            const TSheet& sheet = file.Workbook().Sheets().Items(0);
            ASSERT_EQ(sheet.Ranges().Count(), 77);
            EXPECT_TRUE(sheet.Ranges().Items(76).Merged());
        } else {
            EXPECT_RUNTIME_ERROR(
                read_stream(file, b.bytes()),
                "Error: merged areas and hyperlinks of the file cover more than 4194304 cells");
        }
    }
}

}  // namespace
}  // namespace xls::test
