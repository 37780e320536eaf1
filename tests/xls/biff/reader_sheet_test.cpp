// Sheet records read from crafted streams: sheets, rows and columns, merged areas, page setup, header
// and footer sections, view settings and hyperlinks; and TXLSFile::Open through the registered reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "reader_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/size_units.hpp"

namespace xls {
namespace {

using test::Bytes;
using test::cat;
using test::cell_header;
using test::le16;
using test::le32;
using test::StreamBuilder;

// The length word counts characters, not bytes, and the 0x01 byte after it marks the characters as
// two bytes each; for "Left" that is 04 00, then 01, then eight bytes of text.
Bytes xl_string16(std::u16string_view text) {  // XLUnicodeString, UTF-16
    return cat({le16(static_cast<std::uint32_t>(text.size())), {0x01}, test::utf16le(text)});
}

// Three BOUNDSHEET records are followed by three sheet substreams. Every record gives stream
// position 0, yet the first substream's rows, columns and merged area still land on the first
// sheet, "First".
TEST(ReaderSheet, SheetsRowsColumnsAndMergedAreas) {
    StreamBuilder b;
    b.Bof(5).Sheet("First").Sheet("Hidden", 1);
    // A BOUNDSHEET written by hand: position 0, two zero bytes, a name length of 2 characters, the
    // UTF-16 flag, then the two characters, which come back unchanged as the third sheet's name.
    b.Record(kBOUNDSHEET, cat({le32(0), {0, 0, 2, 1}, test::utf16le(u"\u041b\u0438")}));
    b.Eof();
    // ROW heights are in twentieths of a point, so 600 reads as 30 pt and 300 as 15 pt. Row 3's
    // flags word 0x01E2 carries outline level 2 in its low three bits along with the hidden and
    // custom-height bits; row 4's 0x0100 carries neither.
    b.Bof(0x10)
        // row 3: 30 pt, custom height, hidden, outline level 2, XF 0 by the ghost-dirty bit
        .Record(kROW,
                cat({le16(3), le16(0), le16(1), le16(600), le16(0), le16(0), le16(0x01E2), le16(0x0F00)}))
        // row 4: 15 pt, not custom
        .Record(kROW,
                cat({le16(4), le16(0), le16(1), le16(300), le16(0), le16(0), le16(0x0100), le16(0x000F)}))
        // columns 2..3: 10 characters wide, hidden, outline level 1
        .Record(kCOLINFO, cat({le16(2), le16(3), le16(2560), le16(0), le16(0x0101), le16(0)}))
        .Record(kMERGEDCELLS, cat({le16(2), le16(0), le16(1), le16(0), le16(2),  // A1:C2
                                   le16(5), le16(4), le16(0), le16(0)}))  // last row above first: dropped
        .Eof();
    // Two empty substreams give the second and third BOUNDSHEET entries something to pair with, so
    // Count() is 3.
    b.Bof(0x10).Eof().Bof(0x10).Eof();
    TXLSFile file;
    test::read_stream(file, b.bytes());
    const TSheets& sheets = file.Workbook().Sheets();
    ASSERT_EQ(sheets.Count(), 3);
    EXPECT_EQ(sheets.Items(0).Name(), u"First");
    EXPECT_TRUE(sheets.Items(0).Visible);
    // Sheet("Hidden", 1) puts 1 in the visibility byte, which reads back as Visible false.
    EXPECT_FALSE(sheets.Items(1).Visible);
    EXPECT_EQ(sheets.Items(2).Name(), u"\u041b\u0438");

    TSheet& sheet = sheets.Items(0);
    const TRow* row = sheet.Rows().Find(3);
    ASSERT_NE(row, nullptr);
    EXPECT_DOUBLE_EQ(row->Height(), 30.0);
    EXPECT_TRUE(row->CustomSize());
    EXPECT_TRUE(row->Hidden());
    EXPECT_EQ(row->OutlineLevel(), 2);
    ASSERT_NE(sheet.Rows().Find(4), nullptr);
    EXPECT_DOUBLE_EQ(sheet.Rows().Find(4)->Height(), 15.0);
    EXPECT_FALSE(sheet.Rows().Find(4)->CustomSize());

    // COLINFO widths are in 1/256 of a character, so 2560 is 10 characters. The flags word 0x0101
    // sets hidden and outline level 1, and the range 2..3 ends at column 3, so column 4 gets no
    // entry.
    const TColumn* column = sheet.Columns().Find(3);
    ASSERT_NE(column, nullptr);
    const SizeConstants& k = size_constants();
    // The width is converted with size_constants() rather than read back as 10, so the expectation
    // uses the same expression instead of a fixed number.
    EXPECT_DOUBLE_EQ(column->Width(), (10 * k.c - k.e) / k.c);
    EXPECT_TRUE(column->Hidden());
    EXPECT_EQ(column->OutlineLevel(), 1);
    EXPECT_EQ(sheet.Columns().Find(4), nullptr);

    // Only the first of the two MERGEDCELLS rectangles survives. Its words come in the order first
    // row, last row, first column, last column, which matches TRangeRect{0, 1, 0, 2, ...} for
    // A1:C2.
    ASSERT_EQ(sheet.Ranges().Count(), 1);
    EXPECT_TRUE(sheet.Ranges().Items(0).Merged());
    EXPECT_EQ(sheet.Ranges().Items(0).Rect(0), (TRangeRect{0, 1, 0, 2, 0}));
    // C2 (row 1, column 2) is the far corner of the merged area. Find is dereferenced without a
    // null check, so this line also requires that cell to exist.
    EXPECT_TRUE(sheet.Cells().Find(1, 2)->ExtraFlag());
}

TEST(ReaderSheet, PageSetupAndView) {
    // SETUP fields in order: paper size, scale, first page number, fit width, fit height, flags
    // word, two resolutions, header and footer margins, copies. Flag 0x0080 is what keeps
    // FirstPageNumber at 3, as the next test shows by leaving it out.
    const Bytes setup =
        cat({le16(9), le16(85), le16(3), le16(2), le16(4),
             le16(0x0001 | 0x0008 | 0x0010 | 0x0080),  // over then down, landscape, b/w, draft
             le16(600), le16(600), test::f64(0.25), test::f64(0.75), le16(1)});
    // WINDOW2 leaves 0x0004 and 0x0010 clear, and the assertions read that as headings and zeros
    // hidden. PANE's first word, 300, is the frozen column count. SCL is a fraction: 3/2 gives
    // zoom 150.
    const auto stream = StreamBuilder::OneSheet(
        {}, {{kSETUP, setup},
             {kWSBOOL, le16(0x0100 | 0x0040)},  // fit to pages; summary rows below
             {kPRINTGRIDLINES, le16(1)},
             {kPRINTHEADERS, le16(0)},
             {kHCENTER, le16(1)},
             {kTOPMARGIN, test::f64(1.5)},
             {kLEFTMARGIN, test::f64(0.1)},
             {kWINDOW2, cat({le16(0x0002 | 0x0008 | 0x0040 | 0x0800), Bytes(16, 0)})},  // frozen
             {kPANE, cat({le16(300), le16(2), le16(2), le16(2), le16(3)})},
             {kSCL, cat({le16(3), le16(2)})}});
    TXLSFile file;
    test::read_stream(file, stream.bytes());
    const TSheet& sheet = file.Workbook().Sheets().Items(0);
    const TPageSetup& page = sheet.PageSetup();
    EXPECT_EQ(page.PaperSize, 9);
    EXPECT_EQ(page.Scale, 85);
    EXPECT_EQ(page.FirstPageNumber, 3);
    EXPECT_EQ(page.FitWidth, 2);
    EXPECT_EQ(page.FitHeight, 4);
    EXPECT_EQ(page.PageOrder, 1);
    // Orientation follows bit 0x0002 of the SETUP flags word: it is clear here, giving 0, and set
    // in the next test, giving 1.
    EXPECT_EQ(page.Orientation, 0);
    EXPECT_TRUE(page.BlackAndWhite);
    EXPECT_TRUE(page.Draft);
    EXPECT_DOUBLE_EQ(page.HeaderMargin, 0.25);
    EXPECT_DOUBLE_EQ(page.FooterMargin, 0.75);
    // Bit 0x0100 of WSBOOL, fit to pages, is what makes ScaleMode false.
    EXPECT_FALSE(page.ScaleMode);
    EXPECT_FALSE(page.SummaryRowsAbove);
    EXPECT_TRUE(page.SummaryColumnsLeft);
    EXPECT_TRUE(page.PrintGridLines);
    EXPECT_FALSE(page.PrintHeadings);
    EXPECT_TRUE(page.CenterHorizontally);
    // No VCENTER record was given, so CenterVertically stays false.
    EXPECT_FALSE(page.CenterVertically);
    EXPECT_DOUBLE_EQ(page.TopMargin, 1.5);
    EXPECT_DOUBLE_EQ(page.LeftMargin, 0.1);
    // No RIGHTMARGIN record was given, and the right margin reads 0.8 without one.
    EXPECT_DOUBLE_EQ(page.RightMargin, 0.8);
    EXPECT_TRUE(sheet.ShowGridLines);
    EXPECT_FALSE(sheet.ShowHeadings);
    EXPECT_FALSE(sheet.ShowZeros);
    EXPECT_TRUE(sheet.RightToLeft);
    EXPECT_TRUE(sheet.PageBreakPreview);
    EXPECT_EQ(sheet.FrozenColumns, 255);  // a split beyond the last column stops there
    EXPECT_EQ(sheet.FrozenRows, 2);
    EXPECT_EQ(sheet.Zoom, 150);
}

// The SETUP record stops after its flags word, twelve bytes in. FirstPageNumber becomes -1 because
// 0x0080 is absent, and Orientation becomes 1 because 0x0002 is set.
TEST(ReaderSheet, SetupWithoutFirstPageNumberFlagIsAutomatic) {
    const Bytes setup = cat({le16(9), le16(100), le16(3), le16(1), le16(1), le16(0x0002)});  // cut short
    const auto stream = StreamBuilder::OneSheet({}, {{kSETUP, setup}});
    TXLSFile file;
    test::read_stream(file, stream.bytes());
    const TPageSetup& page = file.Workbook().Sheets().Items(0).PageSetup();
    EXPECT_EQ(page.FirstPageNumber, -1);
    EXPECT_EQ(page.Orientation, 1);
    EXPECT_DOUBLE_EQ(page.HeaderMargin, 0.5);  // not reached: as before
}

// The text is split on &L, &C and &R into three sections. Text before the first code goes to the
// centre, and the codes may appear in any order. Other codes such as &P and &N stay in the text.
// && is kept as two characters and starts no code, so "&CA&&L&LB" gives centre "A&&L" and left
// "B".
TEST(ReaderSheet, HeaderAndFooterSections) {
    struct Case {
        std::u16string text;
        std::u16string left, center, right;
    };
    for (const Case& c :
         std::initializer_list<Case>{{u"&LLeft&CCentre&RRight", u"Left", u"Centre", u"Right"},
                                     {u"before&Conly centre", u"", u"beforeonly centre", u""},
                                     {u"&RPage &P of &N&L\u041b\u0435\u0432\u043e",
                                      u"\u041b\u0435\u0432\u043e", u"", u"Page &P of &N"},
                                     {u"Page &P", u"", u"Page &P", u""},  // no code: the centre
                                     {u"Top&RRight", u"", u"Top", u"Right"},
                                     {u"&CA&&L&LB", u"B", u"A&&L", u""}}) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        // The same text is written as HEADER and FOOTER, so FooterCenter can be checked against
        // the same expected centre. The third record is a FOOTER with no data.
        const auto stream = StreamBuilder::OneSheet(
            {}, {{kHEADER, xl_string16(c.text)}, {kFOOTER, xl_string16(c.text)}, {kFOOTER, {}}});
        TXLSFile file;
        test::read_stream(file, stream.bytes());
        const TPageSetup& page = file.Workbook().Sheets().Items(0).PageSetup();
        EXPECT_EQ(page.HeaderLeft, c.left);
        EXPECT_EQ(page.HeaderCenter, c.center);
        EXPECT_EQ(page.HeaderRight, c.right);
        EXPECT_EQ(page.FooterCenter, c.center);  // an empty FOOTER record changes nothing
    }
}

// The HLINK data after the cell range: standard link class identifier, version 2, flags.
Bytes hyperlink(std::uint16_t row, std::uint16_t last_row, std::uint32_t flags, const Bytes& rest) {
    // The fixed part is 32 bytes: four 16-bit range words, the 16-byte identifier, the version and
    // the flags. DamagedHyperlinks uses 31 bytes to fall one short of it. Only column 0 is
    // covered.
    const Bytes standard_link = {0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                                 0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    return cat({le16(row), le16(last_row), le16(0), le16(0), standard_link, le32(2), le32(flags), rest});
}

// The length counts characters including the closing zero, so "S!A1" is written as 5, then eight
// bytes of text, then the two-byte zero.
Bytes hyperlink_string(std::u16string_view text) {
    return cat({le32(static_cast<std::uint32_t>(text.size() + 1)), test::utf16le(text), le16(0)});
}

// The assertions fix the kinds as 1 URL, 2 file, 3 UNC path and 4 location in the workbook.
// Hyperlink() gives the target, not the description, so the first link reports the URL rather than
// "Example".
TEST(ReaderSheet, Hyperlinks) {
    const Bytes url_moniker = {0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                               0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
    const Bytes file_moniker = {0x03, 0x03, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0x46};
    const std::u16string url = u"http://example.com/\u044f";
    const std::u16string path = u"C:\\dir\\book.xls";
    // Unlike hyperlink_string, the URL moniker's length is in bytes including the closing zero, so
    // the 20-character URL gives 42. In the file moniker, the outer size 2 × 15 + 6 = 36 covers
    // the inner byte count (4), the word after it (2) and the 30 bytes of the path.
    const auto stream = StreamBuilder::OneSheet(
        {}, {// URL with a description (display name only, as LibreOffice writes it), rows 0..1
             {kHLINK, hyperlink(0, 1, 0x13,
                                cat({hyperlink_string(u"Example"), url_moniker,
                                     le32(static_cast<std::uint32_t>(2 * url.size() + 2)), test::utf16le(url),
                                     le16(0)}))},
             // file: empty 8-bit path, then the Unicode path
             {kHLINK, hyperlink(2, 2, 0x03,
                                cat({file_moniker,
                                     le16(0),
                                     le32(1),
                                     {0},
                                     {0xFF, 0xFF, 0xAD, 0xDE},
                                     Bytes(20, 0),
                                     le32(static_cast<std::uint32_t>(2 * path.size() + 6)),
                                     le32(static_cast<std::uint32_t>(2 * path.size())),
                                     le16(3),
                                     test::utf16le(path)}))},
             {kHLINK, hyperlink(3, 3, 0x103, hyperlink_string(u"\\\\server\\share"))},
             {kHLINK, hyperlink(4, 4, 0x08, hyperlink_string(u"S!A1"))}});
    TXLSFile file;
    test::read_stream(file, stream.bytes());
    const TCells& cells = file.Workbook().Sheets().Items(0).Cells();
    struct Expected {
        std::uint16_t row;
        std::u16string text;
        std::uint8_t kind;
    };
    // Each row of the first record's range 0..1 gets the same link, so both rows expect the URL.
    for (const Expected& e : {Expected{0, url, 1}, Expected{1, url, 1}, Expected{2, path, 2},
                              Expected{3, u"\\\\server\\share", 3}, Expected{4, u"S!A1", 4}}) {
        SCOPED_TRACE(e.row);
        const TCell* cell = cells.Find(e.row, 0);
        ASSERT_NE(cell, nullptr);
        EXPECT_EQ(cell->Hyperlink(), e.text);
        EXPECT_EQ(cell->HyperlinkKind(), e.kind);
    }
}

// Each damaged record must raise error 16 with the same message, whatever part is wrong. The
// location and description counts are left without the text they announce, and 0x7FFFFFFF
// characters is far more than the few bytes the record holds.
TEST(ReaderSheet, DamagedHyperlinksAreRefused) {
    const Bytes unknown_moniker(16, 0x42);
    for (const Bytes& record :
         {Bytes(31, 0),                                       // shorter than 32 bytes
          hyperlink(0, 0, 0x01, unknown_moniker),             // unknown moniker
          hyperlink(0, 0, 0x08, le32(1000)),                  // location past the end
          hyperlink(0, 0, 0x14, cat({le32(0x7FFFFFFF)}))}) {  // description past the end
        const auto stream = StreamBuilder::OneSheet({}, {{kHLINK, record}});
        TXLSFile file;
        EXPECT_XLS_ERROR(test::read_stream(file, stream.bytes()), 16, "Invalid data. Error in hyperlink.");
    }
}

TEST(ReaderOpen, OpenSetsLoadedOnlyAfterASuccessfulRead) {
    // Registers the XLS reader so that TXLSFile::Open below can read the files.
    register_xls_workbook_io();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "ks6_reader_open";
    std::filesystem::create_directories(dir);
    // Writes the stream, wrapped in a compound document, to a temporary file and returns its path
    // as UTF-16 for Open.
    auto write = [&](const char* name, const Bytes& stream) {
        const Bytes document = test::document_with(stream);
        std::ofstream out(dir / name, std::ios::binary);
        for (std::uint8_t byte : document) out.put(static_cast<char>(byte));
        return to_utf16((dir / name).string());
    };
    const auto good =
        write("good.xls",
              StreamBuilder::OneSheet({}, {{kNUMBER, cat({cell_header(0, 0, 0), test::f64(4)})}}).bytes());
    StreamBuilder bad;
    // The globals hold a FILEPASS of three zero words before their EOF, and no sheet substream
    // follows, so reading stops there with the unsupported-encryption error.
    bad.Bof(5).Sheet("A").Record(kFILEPASS, cat({le16(0), le16(0), le16(0)})).Eof();
    const auto refused = write("refused.xls", bad.bytes());

    TXLSFile file;
    // Starts at -1 so that a callback that is never called fails the 1.0 check.
    double last_progress = -1;
    file.OnProgress = [&](double fraction) { last_progress = fraction; };
    file.Open(good);
    EXPECT_TRUE(file.Loaded());
    EXPECT_DOUBLE_EQ(last_progress, 1.0);
    EXPECT_EQ(file.Workbook().Sheets().Items(0).Cells().Find(0, 0)->Value(), Variant::FromDouble(4));
    EXPECT_EQ(file.Workbook().FormatContext().State, LoadState::Finished);
    // The same TXLSFile is reused, so the failed Open must turn the Loaded flag from the first
    // Open back to false.
    try {
        file.Open(refused);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "Error: data is protected, and this encryption type not supported.");
    }
    EXPECT_FALSE(file.Loaded());
    EXPECT_EQ(file.Workbook().Sheets().Count(), 1);  // what was read before the failure stays
    EXPECT_EQ(file.Workbook().FormatContext().State, LoadState::Finished);
    // The directory is removed only when the test reaches its end.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace xls
