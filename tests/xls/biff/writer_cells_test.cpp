// TXLSWriter: the cell records per value type, FORMULA with its cached result and STRING, the 1900 date
// serials, hyperlink bodies, and the drawing records with their cell anchors.
#include <gtest/gtest.h>

#include "tests/xls/biff/writer_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/variant.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formula/formula_parser.hpp"

namespace xls::test {
namespace {

// Fixture for cell-level checks: each test fills the first sheet of its own TXLSFile through
// cells() and then reads back what the writer produced with sheet_records().
class WriterCells : public ::testing::Test {
protected:
    TCells& cells() { return file.Workbook().Sheets().Items(0).Cells(); }
    // Saves the whole workbook to a new temporary file on each call and keeps only substream 1,
    // the first worksheet after the globals. It must come after all cells are set, and a second
    // call saves again rather than reusing the first result.
    std::vector<WrittenRecord> sheet_records() {
        TempXls target;
        save(file, target);
        return substream(read_records(target.Name()), 1);
    }

    TXLSFile file;
};

// One NUMBER record per numeric Variant kind, each holding the value as an 8-byte double. The
// currency case shows a scaled integer: 12345 is written as 1.2345, so the stored value is divided
// by 10 000.
TEST_F(WriterCells, NumberRecordForEveryNumericType) {
    struct Case {
        Variant value;
        double written;
    };
    const Case cases[] = {
        {Variant::FromSmallInt(-7), -7.0},
        {Variant::FromInteger(42), 42.0},
        {Variant::FromSingle(0.5f), 0.5},
        {Variant::FromDouble(3.25), 3.25},
        {Variant::FromCurrency(12345), 1.2345},
        {Variant::FromShortInt(-1), -1.0},
        {Variant::FromByte(200), 200.0},
        {Variant::FromWord(65535), 65535.0},
        {Variant::FromLongWord(4000000000u), 4e9},
        {Variant::FromInt64(-9000000000LL), -9e9},
        {Variant::FromUInt64(1ull << 40), 1099511627776.0},
    };
    // Case i goes to row i, column 1, so record i must carry row word i and column word 1.
    for (std::size_t i = 0; i < std::size(cases); ++i)
        cells().Cell(static_cast<std::int64_t>(i), 1).SetValue(cases[i].value);
    const std::vector<WrittenRecord> numbers = of_type(sheet_records(), kNUMBER);
    ASSERT_EQ(numbers.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // 14 body bytes: row (2), column (2), XF (2), and then the double at offset 6.
        EXPECT_EQ(numbers[i].data.size(), 14u);
        // Rows are set in increasing order, so the i-th NUMBER record is expected to belong to row
        // i.
        EXPECT_EQ(word_at(numbers[i].data, 0), i);
        EXPECT_EQ(word_at(numbers[i].data, 2), 1);
        EXPECT_EQ(double_at(numbers[i].data, 6), cases[i].written);
    }
}

// Booleans become BOOLERR, a cell with only a format becomes BLANK, and a string becomes LABELSST,
// which points into the shared string table. A cell without its own formatting gets XF 21.
TEST_F(WriterCells, RecordsOfTheOtherValueTypes) {
    cells().Cell(1, 2).SetValue(Variant::FromBoolean(true));
    cells().Cell(1, 3).SetValue(Variant::FromBoolean(false));
    cells().Cell(2, 0).SetFillColor(10);  // a format only
    cells().Cell(3, 4).SetValue(Variant::FromString("text"));
    const std::vector<WrittenRecord> records = sheet_records();
    const std::vector<WrittenRecord> booleans = of_type(records, kBOOLERR);
    ASSERT_EQ(booleans.size(), 2u);
    EXPECT_EQ(booleans[0].data, (Bytes{
                                    0x01, 0x00,  // row
                                    0x02, 0x00,  // column
                                    0x15, 0x00,  // XF 21
                                    0x01,        // true
                                    0x00,        // a Boolean, not an error
                                }));
    // Byte 6 is the Boolean value, so false gives 0 while the error flag after it stays 0.
    EXPECT_EQ(booleans[1].data[6], 0);
    const Bytes blank = of_type(records, kBLANK).at(0).data;
    EXPECT_EQ(blank.size(), 6u);
    // Row 2, column 0; the XF word is checked apart from these, since its number depends on how
    // many formats the writer adds.
    EXPECT_EQ(Bytes(blank.begin(), blank.begin() + 4), (Bytes{0x02, 0x00, 0x00, 0x00}));
    EXPECT_GT(word_at(blank, 4), 21);  // the fill's own XF
    // "text" is the only string in the workbook, so its shared string index is 0.
    EXPECT_EQ(of_type(records, kLABELSST).at(0).data, (Bytes{
                                                          0x03, 0x00,              // row
                                                          0x04, 0x00,              // column
                                                          0x15, 0x00,              // XF
                                                          0x00, 0x00, 0x00, 0x00,  // shared string 0
                                                      }));
}

// The model counts days from 30.12.1899, while the 1900 system also counts a 29 February 1900
// (serial 60). Dates before 1 March therefore lose one day: 60.0 (28 Feb) is written as 59. From
// 61 onward the two numbers agree, so serial 60 never comes out.
TEST_F(WriterCells, DatesAreWrittenAsSerialsOfThe1900System) {
    struct Case {
        double date;  // days since 30.12.1899
        double serial;
    };
    const Case cases[] = {
        {2.0, 1.0},          // 1900-01-01
        {60.0, 59.0},        // 1900-02-28
        {60.75, 59.75},      // 1900-02-28 18:00
        {61.0, 61.0},        // 1900-03-01: the file counts a 29 February before it
        {45292.5, 45292.5},  // 2024-01-01 12:00
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].date);
        // Checked twice: once through the conversion function itself, and once through the NUMBER
        // record that the writer makes from a date Variant.
        EXPECT_EQ(date_to_serial(cases[i].date), cases[i].serial);
        cells().Cell(static_cast<std::int64_t>(i), 0).SetValue(Variant::FromDate(cases[i].date));
    }
    const std::vector<WrittenRecord> numbers = of_type(sheet_records(), kNUMBER);
    ASSERT_EQ(numbers.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(double_at(numbers[i].data, 6), cases[i].serial);
}

// FORMULA layout: row, column, XF, an 8-byte cached result, 2 flag bytes, 4 reserved bytes, a
// 2-byte token length and then the tokens. "=1+2" compiles to two tNum tokens (opcode plus an
// 8-byte double, 9 bytes each) and one tAdd byte: 9 + 9 + 1 = 19.
TEST_F(WriterCells, FormulaRecordByteForByte) {
    cells().Cell(2, 1).SetFormula("=1+2");
    // The value set after the formula is written as its cached result: 3.0 is the little-endian
    // double 0x4008000000000000.
    cells().Cell(2, 1).SetValue(Variant::FromDouble(3));
    const Bytes formula = of_type(sheet_records(), kFORMULA).at(0).data;
    EXPECT_EQ(formula, (Bytes{
                           0x02, 0x00,                                            // row
                           0x01, 0x00,                                            // column
                           0x15, 0x00,                                            // XF
                           0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x08, 0x40,        // cached 3.0
                           0x02, 0x00,                                            // always calculate
                           0x00, 0x00, 0x00, 0x00,                                // reserved
                           0x13, 0x00,                                            // 19 token bytes
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F,  // tNum 1
                           0x1F, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40,  // tNum 2
                           0x03,                                                  // tAdd
                       }));
}

// Cached result bytes: a number is stored as a plain double, and a date as its serial. Other
// results put 0xFFFF in the last two bytes and a type in the first byte: 0x00 string (its text
// follows in a STRING record), 0x01 Boolean (value in byte 2), 0x03 empty. An empty string also
// counts as empty and gets no STRING record.
TEST_F(WriterCells, FormulaCachedResults) {
    struct Case {
        Variant value;
        Bytes result;
        std::u16string string;  // the STRING record's text; none when empty
    };
    const Case cases[] = {
        {Variant(), {0x03, 0, 0, 0, 0, 0, 0xFF, 0xFF}, u""},
        {Variant::FromInteger(-2), {0, 0, 0, 0, 0, 0, 0x00, 0xC0}, u""},
        {Variant::FromDate(61.5), {0, 0, 0, 0, 0, 0xC0, 0x4E, 0x40}, u""},  // serial 61.5
        {Variant::FromOleStr(u"Итог"), {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, u"Итог"},
        {Variant::FromString(from_utf16(u"Сумма")), {0x00, 0, 0, 0, 0, 0, 0xFF, 0xFF}, u"Сумма"},
        {Variant::FromOleStr(u""), {0x03, 0, 0, 0, 0, 0, 0xFF, 0xFF}, u""},
        {Variant::FromBoolean(true), {0x01, 0, 0x01, 0, 0, 0, 0xFF, 0xFF}, u""},
        {Variant::FromBoolean(false), {0x01, 0, 0x00, 0, 0, 0, 0xFF, 0xFF}, u""},
    };
    // Each case saves its own new file, so the records of one case cannot show up in the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.result));
        TXLSFile fresh;
        TCell& cell = fresh.Workbook().Sheets().Items(0).Cells().Cell(0, 0);
        cell.SetFormula("=A2");
        // The empty Variant case sets no value at all, which leaves the formula without a cached
        // result; it is then written as type 0x03.
        if (!c.value.IsEmpty()) cell.SetValue(c.value);
        TempXls target;
        save(fresh, target);
        const std::vector<WrittenRecord> records = substream(read_records(target.Name()), 1);
        const std::vector<std::uint16_t> types = types_of(records);
        // The index equals records.size() when no FORMULA was written, and the ASSERT_LT that
        // follows catches that case.
        const auto formula =
            static_cast<std::size_t>(std::find(types.begin(), types.end(), kFORMULA) - types.begin());
        ASSERT_LT(formula, records.size());
        // Bytes 6 to 13 are the cached result.
        EXPECT_EQ(Bytes(records[formula].data.begin() + 6, records[formula].data.begin() + 14), c.result);
        if (c.string.empty()) {
            // Only a string result may be followed directly by a STRING record.
            EXPECT_NE(records[formula + 1].type, kSTRING);
        } else {
            ASSERT_EQ(records[formula + 1].type, kSTRING);
            // STRING body: a 16-bit character count (the high byte is 0 here because the texts are
            // short), an option byte of 0x01 for UTF-16, then the characters in little-endian
            // order.
            Bytes expected{static_cast<std::uint8_t>(c.string.size()), 0x00, 0x01};
            for (char16_t ch : c.string) platform::append_le16(expected, ch);
            EXPECT_EQ(records[formula + 1].data, expected);
        }
    }
}

// A formula that refers to a second sheet and to a name defined on that sheet makes the writer
// emit SUPBOOK, EXTERNSHEET and NAME, in that order. The SUPBOOK body is a sheet count of 2
// followed by the 0x0401 marker for this workbook.
TEST_F(WriterCells, FormulasReferringToSheetsAndNamesFindThemInTheLinkRecords) {
    file.Workbook().Sheets().Add(u"Итоги");
    TRange& named = file.Workbook().Sheets().Items(1).Ranges().Add();
    named.SetName(u"Total");
    named.AddRect(0, 0, 0, 0);
    cells().Cell(0, 0).SetFormula(from_utf16(u"='Итоги'!B2+Total"));
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    const std::vector<std::uint16_t> types = types_of(records);
    const auto supbook = std::find(types.begin(), types.end(), kSUPBOOK) - types.begin();
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin() + supbook, types.begin() + supbook + 3),
              (std::vector<std::uint16_t>{kSUPBOOK, kEXTERNSHEET, kNAME}));
    EXPECT_EQ(of_type(records, kSUPBOOK).at(0).data,
              (Bytes{0x02, 0x00, 0x01, 0x04}));  // two sheets, this workbook
    // The formula's tokens are the compiler's for the same link table state.
    TXLSLinkTable links;
    links.Internal().AddSheetName(u"Sheet1");
    links.Internal().AddSheetName(u"Итоги");
    links.PrepareInternalSheets();
    links.AddDefinedName(u"Total", {LinkRect{0, 0, 0, 0}}, 1, 0);
    TXLSFormulaParser compiler(links);
    const std::string tokens = compiler.Compile(from_utf16(u"='Итоги'!B2+Total"));
    const Bytes formula = of_type(records, kFORMULA).at(0).data;
    EXPECT_EQ(Bytes(formula.begin() + 22, formula.end()), Bytes(tokens.begin(), tokens.end()));
}

// URL body: the link GUID, version 2, flags 0x03, the URL moniker GUID, then the byte length of
// the URL. That length includes the terminating zero: (11 + 1) * 2 = 24.
TEST(WriterHyperlink, UrlBodyByteForByte) {
    EXPECT_EQ(hyperlink_body(u"http://a.ru", 0),
              (Bytes{
                  0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,  // standard link
                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B,  //
                  0x02, 0x00, 0x00, 0x00,                          // version 2
                  0x03, 0x00, 0x00, 0x00,                          // moniker, absolute
                  0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,  // URL moniker
                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B,  //
                  0x18, 0x00, 0x00, 0x00,                          // 24 bytes of URL
                  'h',  0,    't',  0,    't',  0,    'p',  0,    ':', 0, '/', 0,
                  '/',  0,    'a',  0,    '.',  0,    'r',  0,    'u', 0, 0,   0,
              }));
}

// A drive path uses the file moniker with an empty 8-bit path (length 1, just the terminator); the
// real path follows as UTF-16. The 0x0E = 14 bytes after the marker are the 4-byte length, the
// 2-byte key and 4 characters * 2 = 8 bytes.
TEST(WriterHyperlink, FileAndLocationBodies) {
    EXPECT_EQ(hyperlink_body(u"C:\\A", 0),
              (Bytes{
                  0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,  // standard link
                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B,  //
                  0x02, 0x00, 0x00, 0x00,                          // version 2
                  0x03, 0x00, 0x00, 0x00,                          // moniker, absolute
                  0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // file moniker
                  0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46,  //
                  0x00, 0x00,                                      // no ".."
                  0x01, 0x00, 0x00, 0x00,                          // 8-bit path length
                  0x00,                                            // the empty 8-bit path
                  0xFF, 0xFF, 0xAD, 0xDE,                          // end server, version
                  0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0, 0,
                  0,    0,    0,    0,    0,    0,    0,    0x0E, 0x00, 0x00, 0x00,  // bytes that follow
                  0x08, 0x00, 0x00, 0x00,  // bytes of the UTF-16 path
                  0x03, 0x00,              // key value
                  'C',  0,    ':',  0,    '\\', 0,    'A',  0,
              }));
    // Text with a sheet reference becomes a location only: flags 0x08, no moniker, and a character
    // count that includes the terminator (8 + 1 = 9).
    EXPECT_EQ(hyperlink_body(u"Лист2!A1", 0),
              (Bytes{
                  0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,  // standard link
                  0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B,  //
                  0x02, 0x00, 0x00, 0x00,                          // version 2
                  0x08, 0x00, 0x00, 0x00,                          // location
                  0x09, 0x00, 0x00, 0x00,                          // 8 characters + 1
                  0x1B, 0x04, 0x38, 0x04, 0x41, 0x04, 0x42, 0x04, '2', 0, '!', 0, 'A', 0, '1', 0, 0, 0,
              }));
}

// With kind 0 the flags come from the text. URLs, mail and www addresses and drive paths give
// 0x03, a relative path gives 0x01, a UNC path gives 0x103, and a sheet reference gives 0x08. A
// kind other than 0 changes the outcome for the same text. Empty text and kind 5 produce no body
// at all.
TEST(WriterHyperlink, KindAndFlagsFromTheText) {
    struct Case {
        std::u16string text;
        std::uint8_t kind;
        std::uint32_t flags;  // 0: no body
    };
    const Case cases[] = {
        {u"HTTP://Example.com", 0, 0x03},
        {u"mailto:x@y.ru", 0, 0x03},
        {u"www.example.com", 0, 0x03},
        {u"C:\\dir\\file.xls", 0, 0x03},
        {u"dir\\file.xls", 0, 0x01},
        {u"\\\\server\\share", 0, 0x103},
        {u"Sheet1!A1", 0, 0x08},
        {u"Sheet1!A1", 1, 0x03},
        {u"anything", 3, 0x103},
        {u"", 1, 0},
        {u"x", 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(platform::utf16_to_utf8(c.text)));
        const Bytes body = hyperlink_body(c.text, c.kind);
        if (c.flags == 0) {
            EXPECT_TRUE(body.empty());
            continue;
        }
        ASSERT_GE(body.size(), 24u);
        // Flags sit at offset 20, after the 16-byte GUID and the 4-byte version.
        EXPECT_EQ(dword_at(body, 20), c.flags);
    }
    // The URL keeps its own letter case; only the choice of kind looks at the lower-case text.
    const Bytes upper = hyperlink_body(u"HTTP://X", 0);
    // Offset 44 = 16 + 4 + 4 + 16 + 4 is the first UTF-16 character of the URL.
    EXPECT_EQ(upper[44], 'H');
}

// Each HLINK starts with first row, last row, first column and last column (one word each),
// followed by the same body hyperlink_body builds. The number cell at (1,1) adds no HLINK, so only
// the two linked cells give records.
TEST_F(WriterCells, HyperlinkRecordsInCellOrder) {
    cells().Cell(4, 2).SetHyperlink(std::u16string_view(u"http://a.ru"));
    cells().Cell(1, 1).SetValue(Variant::FromInteger(1));
    cells().Cell(6, 0).SetHyperlink(std::u16string_view(u"Sheet1!B2"));
    const std::vector<WrittenRecord> links = of_type(sheet_records(), kHLINK);
    ASSERT_EQ(links.size(), 2u);
    EXPECT_EQ(Bytes(links[0].data.begin(), links[0].data.begin() + 8), (Bytes{4, 0, 4, 0, 2, 0, 2, 0}));
    EXPECT_EQ(Bytes(links[0].data.begin() + 8, links[0].data.end()), hyperlink_body(u"http://a.ru", 0));
    EXPECT_EQ(Bytes(links[1].data.begin(), links[1].data.begin() + 8), (Bytes{6, 0, 6, 0, 0, 0, 0, 0}));
}

// The walks move from a start row or column by a pixel distance and return the reached index plus
// an offset, in 1/256 of a row height or 1/1024 of a column width. Defaults are 17 pixels per row
// and 64 per column. Row 1 at height 30 is 40 pixels, and hidden row 2 counts as 0 pixels.
TEST(WriterAnchor, WalkOverRowsAndColumns) {
    TXLSFile file;
    TSheet& sheet = file.Workbook().Sheets().Items(0);
    sheet.Rows().Item(1).SetHeight(30);  // 40 pixels
    sheet.Rows().Item(2).SetHidden(true);
    sheet.Columns().Item(1).SetWidthPx(100);
    struct Case {
        bool rows;
        std::int32_t start;
        std::int64_t offset;
        AnchorPoint expected;
    };
    // Offsets are rounded: 10 * 256 / 17 = 150.6 gives 151. Offset 58 = 17 + 40 + 0 + 1 lands in
    // row 3 at 1 * 256 / 17 = 15. A distance equal to a full height stays in that row with offset
    // 256 instead of moving to the next row's 0.
    const Case cases[] = {
        {true, 0, 0, {0, 0}},               // the corner itself
        {true, 0, 10, {0, 151}},            // 10 of 17 pixels: 10 * 256 / 17 = 150.6
        {true, 0, 17, {0, 256}},            // a row's full height reaches into that row
        {true, 0, 18, {1, 6}},              // 1 of 40 pixels
        {true, 0, 57, {1, 256}},            //
        {true, 0, 58, {3, 15}},             // the hidden row 2 has no height: 1 of 17
        {true, 65534, 1000, {65535, 256}},  // the walk stops at the last row
        {false, 0, 64, {0, 1024}},          // 64 pixels: the default column
        {false, 0, 114, {1, 512}},          // 50 of 100 pixels
        {false, 255, 500, {255, 1024}},     // the last column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << (c.rows ? "row " : "column ") << c.start << " + " << c.offset);
        const AnchorPoint point = c.rows ? anchor_walk_rows(sheet, c.start, c.offset)
                                         : anchor_walk_columns(sheet, c.start, c.offset);
        EXPECT_EQ(point.index, c.expected.index);
        EXPECT_EQ(point.offset, c.expected.offset);
    }
}

// A 24-bit bitmap file of the given size, all pixels grey.
Bytes bitmap(std::int32_t width, std::int32_t height) {
    // Each pixel row of 3 bytes is rounded up to a multiple of 4. Width 100 gives 300 bytes, so 40
    // rows give 12000 bytes and a file size of 54 + 12000 = 12054.
    const std::uint32_t stride = static_cast<std::uint32_t>((width * 3 + 3) / 4 * 4);
    const std::uint32_t pixels = stride * static_cast<std::uint32_t>(height);
    Bytes out{'B', 'M'};
    const auto put32 = [&out](std::uint32_t v) { platform::append_le32(out, v); };
    const auto put16 = [&out](std::uint16_t v) { platform::append_le16(out, v); };
    // Header fields: file size, reserved, pixel offset 54 (14-byte file header + 40-byte info
    // header), info size 40, width, height, 1 plane, 24 bits, no compression, image size, and 2835
    // pixels per metre on both axes, then two zero colour counts.
    put32(54 + pixels);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(pixels);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    // Every byte is 0x80, so all pixels are mid grey.
    out.insert(out.end(), pixels, 0x80);
    return out;
}

// The 12054-byte picture does not fit the 8224-byte record limit. MSODRAWINGGROUP therefore holds
// exactly 8224 bytes and a CONTINUE carries the rest before RECALCID. In the sheet, the drawing
// comes after the cell records and before WINDOW2, and the one comment gives one NOTE and one TXO.
TEST_F(WriterCells, PicturesAndCommentsBecomeDrawingRecords) {
    TSheet& sheet = file.Workbook().Sheets().Items(0);
    const Bytes picture = bitmap(100, 40);  // 12054 bytes: the drawing group needs a CONTINUE
    TEasyStream source(picture);
    sheet.Images().AddStream(source, 0, picture.size(), 1, 2, 0, 0, 0, 0);
    TCellComment& comment = comments_of(sheet).Comment(3, 0);
    comment.SetText(u"Проверить");
    comment.SetAuthor(u"Автор");
    cells().Cell(0, 0).SetValue(Variant::FromInteger(1));
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    const std::vector<std::uint16_t> globals = types_of(substream(records, 0));
    const auto group = std::find(globals.begin(), globals.end(), kMSODRAWINGGROUP) - globals.begin();
    ASSERT_LT(static_cast<std::size_t>(group), globals.size());
    EXPECT_EQ(globals[static_cast<std::size_t>(group) + 1], kCONTINUE);
    EXPECT_EQ(globals[static_cast<std::size_t>(group) + 2], kRECALCID);
    EXPECT_EQ(of_type(records, kMSODRAWINGGROUP).at(0).data.size(), 8224u);

    const std::vector<std::uint16_t> types = types_of(substream(records, 1));
    const auto drawing = std::find(types.begin(), types.end(), kMSODRAWING) - types.begin();
    const auto window = std::find(types.begin(), types.end(), kWINDOW2) - types.begin();
    const auto number = std::find(types.begin(), types.end(), kNUMBER) - types.begin();
    EXPECT_LT(number, drawing);
    EXPECT_LT(drawing, window);
    EXPECT_EQ(std::count(types.begin(), types.end(), kNOTE), 1);
    EXPECT_EQ(std::count(types.begin(), types.end(), kTXO), 1);
}

}  // namespace
}  // namespace xls::test
