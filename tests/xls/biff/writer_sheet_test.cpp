// TXLSWriter: the worksheet substream - page breaks, page setup, protection, columns, rows, window,
// panes, merged cells - byte for byte as the file holds them.
#include <gtest/gtest.h>

#include "tests/xls/biff/writer_support.hpp"
#include "xls/basics/variant.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formula/formula_parser.hpp"

namespace xls::test {
namespace {

// Fixture that owns one model, `file`, which each test edits before saving it. Each call to
// sheet_records saves that model to a new temporary file, so calling it twice gives two
// independent reads of the same state.
class WriterSheet : public ::testing::Test {
protected:
    // Sheet 0 of the fixture's model: a new TXLSFile already has it, since no test adds it before
    // use.
    TSheet& sheet() { return file.Workbook().Sheets().Items(0); }
    // The records of the first sheet after a save.
    std::vector<WrittenRecord> sheet_records() {
        TempXls target;
        save(file, target);
        // Substream 1 is the first worksheet; OnlyTheFirstSheetIsSelected reads the second sheet
        // from substream 2, so substream 0 comes before the sheets.
        return substream(read_records(target.Name()), 1);
    }
    // Returns the body of the single record of `type`. With no such record it returns empty Bytes,
    // so the caller's comparison fails instead of reading past the end. With several, it returns
    // the first one and the expectation reports the count.
    static Bytes only(const std::vector<WrittenRecord>& records, std::uint16_t type) {
        const std::vector<WrittenRecord> found = of_type(records, type);
        EXPECT_EQ(found.size(), 1u) << "records of type " << type;
        return found.empty() ? Bytes{} : found[0].data;
    }

    // Shared by all fixture helpers; WindowZoomAndPanes builds its own model per case so settings
    // from one case cannot leak into the next.
    TXLSFile file;
};

// Even an empty sheet gets INDEX, both page-break records with a zero count and DEFAULTROWHEIGHT,
// but no DIMENSIONS record.
TEST_F(WriterSheet, EmptySheetIndexAndPageBreaks) {
    const std::vector<WrittenRecord> records = sheet_records();
    const Bytes index = only(records, kINDEX);
    // Only the first 12 bytes are fixed; the last dword depends on where DEFCOLWIDTH lands in the
    // stream, so it is checked against the offset that read_records reports.
    ASSERT_EQ(index.size(), 16u);
    EXPECT_EQ(Bytes(index.begin(), index.begin() + 12), (Bytes{
                                                            0x00, 0x00, 0x00, 0x00,  // reserved
                                                            0x00, 0x00, 0x00, 0x00,  // first row
                                                            0xFF, 0xFF, 0x00, 0x00,  // last row + 1
                                                        }));
    EXPECT_EQ(dword_at(index, 12), of_type(records, kDEFCOLWIDTH).at(0).offset);  // DEFCOLWIDTH's position
    EXPECT_EQ(only(records, kHORIZONTALPAGEBREAKS), (Bytes{0x00, 0x00}));
    EXPECT_EQ(only(records, kVERTICALPAGEBREAKS), (Bytes{0x00, 0x00}));
    EXPECT_TRUE(of_type(records, kDIMENSIONS).empty());
    // Options word 0, then the default height 0x00FF = 255.
    EXPECT_EQ(only(records, kDEFAULTROWHEIGHT), (Bytes{0x00, 0x00, 0xFF, 0x00}));
}

// One Add(5, 3) entry yields one break in each record: before row 5 across all 256 columns, and
// before column 3 across all 65,536 rows.
TEST_F(WriterSheet, PageBreakEntryGivesBothBreaks) {
    sheet().PageBreaks().Add(5, 3);
    const std::vector<WrittenRecord> records = sheet_records();
    EXPECT_EQ(only(records, kHORIZONTALPAGEBREAKS), (Bytes{
                                                        0x01, 0x00,  // one break
                                                        0x05, 0x00,  // before row 5
                                                        0x00, 0x00,  // from column 0
                                                        0xFF, 0x00,  // to column 255
                                                    }));
    EXPECT_EQ(only(records, kVERTICALPAGEBREAKS), (Bytes{
                                                      0x01, 0x00,  // one break
                                                      0x03, 0x00,  // before column 3
                                                      0x00, 0x00,  // from row 0
                                                      0xFF, 0xFF,  // to row 65535
                                                  }));
}

// Mostly non-default values, so each one shows up in the SETUP, WSBOOL and HEADER bytes below; the
// footer margin and the page margins stay at their defaults.
TEST_F(WriterSheet, PageSetupRecords) {
    TPageSetup& setup = sheet().PageSetup();
    setup.PaperSize = 9;
    setup.Scale = 85;
    setup.FirstPageNumber = 3;
    setup.ScaleMode = false;
    setup.FitWidth = 2;
    setup.FitHeight = 0;
    setup.PageOrder = 1;
    setup.Orientation = 0;
    setup.Draft = true;
    setup.HeaderMargin = 0.25;
    setup.PrintHeadings = true;
    setup.CenterVertically = true;
    setup.SummaryRowsAbove = true;
    setup.HeaderLeft = u"L";
    setup.HeaderRight = u"Я";
    const std::vector<WrittenRecord> records = sheet_records();
    EXPECT_EQ(only(records, kSETUP),
              (Bytes{
                  0x09, 0x00,                                      // A4
                  0x55, 0x00,                                      // scale 85
                  0x03, 0x00,                                      // first page number
                  0x02, 0x00,                                      // fit 2 pages wide
                  0x00, 0x00,                                      // by as many as needed
                  0x91, 0x00,                                      // over then down, draft, own page number
                  0x00, 0x00,                                      // resolution
                  0x00, 0x00,                                      // vertical resolution
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xD0, 0x3F,  // header margin 0.25
                  0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE0, 0x3F,  // footer margin 0.5
                  0x00, 0x00,                                      // copies
              }));
    // Against the default 0x04C0, SummaryRowsAbove clears bit 0x0040 and ScaleMode = false sets
    // 0x0100: 0x04C0 - 0x0040 + 0x0100 = 0x0580.
    EXPECT_EQ(only(records, kWSBOOL), (Bytes{0x80, 0x05}));  // summary columns right, outline, fit to pages
    EXPECT_EQ(only(records, kPRINTHEADERS), (Bytes{0x01, 0x00}));
    EXPECT_EQ(only(records, kPRINTGRIDLINES), (Bytes{0x00, 0x00}));
    EXPECT_EQ(only(records, kHCENTER), (Bytes{0x00, 0x00}));
    EXPECT_EQ(only(records, kVCENTER), (Bytes{0x01, 0x00}));
    // Neither margin is set above, so these are the values a new sheet carries.
    EXPECT_EQ(double_at(only(records, kTOPMARGIN), 0), 1.0);
    EXPECT_EQ(double_at(only(records, kLEFTMARGIN), 0), 0.8);
    // HeaderLeft "L" and HeaderRight "Я" join into "&LL&RЯ": 6 characters, option byte 0x01 for
    // two-byte characters, and Я as U+042F = 0x2F 0x04. The empty centre part adds nothing.
    EXPECT_EQ(only(records, kHEADER),
              (Bytes{0x06, 0x00, 0x01, '&', 0, 'L', 0, 'L', 0, '&', 0, 'R', 0, 0x2F, 0x04}));
    // No footer text was set, so no FOOTER record is written at all.
    EXPECT_TRUE(of_type(records, kFOOTER).empty());
}

TEST_F(WriterSheet, DefaultPageSetupFlagsAndWorkspace) {
    const std::vector<WrittenRecord> records = sheet_records();
    const Bytes setup = only(records, kSETUP);
    EXPECT_EQ(word_at(setup, 6), 1);        // fit width 1 when printing at a scale
    EXPECT_EQ(word_at(setup, 8), 1);        // fit height 1
    EXPECT_EQ(word_at(setup, 10), 0x0002);  // portrait, automatic page number
    // Compare PageSetupRecords: here the summary-rows bit 0x0040 is set and the fit-to-pages bit
    // 0x0100 is clear.
    EXPECT_EQ(only(records, kWSBOOL), (Bytes{0xC0, 0x04}));
}

// A nonzero ProtectionHash makes the writer emit the protection group as five consecutive records.
TEST_F(WriterSheet, ProtectedSheetRecords) {
    sheet().ProtectionHash = 0x83AF;
    const std::vector<std::uint16_t> types = types_of(sheet_records());
    const auto at = std::find(types.begin(), types.end(), kPROTECT) - types.begin();
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin() + at, types.begin() + at + 5),
              (std::vector<std::uint16_t>{kPROTECT, kSCENPROTECT, kOBJPROTECT, kPASSWORD, kFEATHEADR}));
    // Saves a second time to read the record bodies; the model is unchanged, so the records are
    // the same.
    const std::vector<WrittenRecord> records = sheet_records();
    // The 16-bit hash little-endian: 0x83AF becomes AF 83.
    EXPECT_EQ(only(records, kPASSWORD), (Bytes{0xAF, 0x83}));
    EXPECT_EQ(only(records, kFEATHEADR), (Bytes{
                                             0x67, 0x08,                                      // record type
                                             0x00, 0x00,                                      // flags
                                             0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // reserved
                                             0x02, 0x00,              // enhanced protection
                                             0x01,                    // reserved
                                             0xFF, 0xFF, 0xFF, 0xFF,  // header data size
                                             0x00, 0x44, 0x00, 0x00,  // protection flags
                                         }));
}

// Column 2 and row 4 are set up for COLINFO, ROW and GUTS. The cells at (7, 5) and (3, 1) give
// DIMENSIONS its bounds: rows 3..7 and columns 1..5.
TEST_F(WriterSheet, ColumnRowAndDimensions) {
    TColumn& column = sheet().Columns().Item(2);
    column.SetWidth(20);
    column.SetHidden(true);
    column.SetOutlineLevel(2);
    TRow& row = sheet().Rows().Item(4);
    row.SetHeight(30);
    row.SetOutlineLevel(1);
    sheet().Cells().Cell(7, 5).SetValue(Variant::FromInteger(1));
    sheet().Cells().Cell(3, 1).SetValue(Variant::FromInteger(2));
    const std::vector<WrittenRecord> records = sheet_records();
    // 20 characters are 20 * 7 + 5 = 145 pixels at 96 dots per inch: 145 / 7 * 256 = 5302.9.
    EXPECT_EQ(only(records, kCOLINFO), (Bytes{
                                           0x02, 0x00,  // first column
                                           0x02, 0x00,  // last column
                                           0xB7, 0x14,  // width 5303
                                           0x15, 0x00,  // XF 21: the model's default after the built-in XFs
                                           0x01, 0x02,  // hidden, outline level 2
                                           0x00,        // one unused byte
                                       }));
    // Row 4 holds no cells, so its column span is 0..0. Its height 30 is stored as 30 * 20 = 600 =
    // 0x0258 twips.
    EXPECT_EQ(only(records, kROW), (Bytes{
                                       0x04, 0x00,  // row 4
                                       0x00, 0x00,  // first column
                                       0x00, 0x00,  // last column + 1
                                       0x58, 0x02,  // 600 twips
                                       0x00, 0x00,  // reserved
                                       0x00, 0x00,  // unused
                                       0xC1, 0x01,  // custom height, own format, outline level 1
                                       0x15, 0x00,  // XF 21
                                   }));
    // Each gutter is 29 per outline level. Level counts are the highest level plus one: 1 + 1 = 2
    // for rows and 2 + 1 = 3 for columns.
    EXPECT_EQ(only(records, kGUTS), (Bytes{
                                        0x1D, 0x00,  // row gutter: level 1 * 29
                                        0x3A, 0x00,  // column gutter: level 2 * 29
                                        0x02, 0x00,  // row levels
                                        0x03, 0x00,  // column levels
                                    }));
    // Last row + 1 = 7 + 1 = 8 and last column + 1 = 5 + 1 = 6; row 4 and column 2 fall inside
    // these bounds.
    EXPECT_EQ(only(records, kDIMENSIONS), (Bytes{
                                              0x03, 0x00, 0x00, 0x00,  // first row
                                              0x08, 0x00, 0x00, 0x00,  // last row + 1
                                              0x01, 0x00,              // first column
                                              0x06, 0x00,              // last column + 1
                                              0x00, 0x00,              // reserved
                                          }));
}

// Each case gives the expected WINDOW2 flags. Against 0x06B6, freezing adds 0x0108 and hiding grid
// lines drops 0x0002 (0x07BE to 0x07BC). The active pane is 0 with rows and columns frozen, 1 with
// only columns and 2 with only rows.
TEST_F(WriterSheet, WindowZoomAndPanes) {
    struct Case {
        std::uint16_t rows;
        std::uint8_t columns;
        std::uint8_t zoom;
        bool grid;
        std::uint16_t flags;
        std::uint16_t active_pane;  // 0xFFFF: no PANE
    };
    for (const Case& c : {Case{0, 0, 100, true, 0x06B6, 0xFFFF}, Case{2, 3, 100, true, 0x07BE, 0},
                          Case{0, 1, 75, false, 0x07BC, 1}, Case{4, 0, 100, true, 0x07BE, 2}}) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << int{c.columns});
        TXLSFile fresh;
        TSheet& s = fresh.Workbook().Sheets().Items(0);
        s.FrozenRows = c.rows;
        s.FrozenColumns = c.columns;
        s.Zoom = c.zoom;
        s.ShowGridLines = c.grid;
        TempXls target;
        save(fresh, target);
        const std::vector<WrittenRecord> records = substream(read_records(target.Name()), 1);
        const Bytes window = only(records, kWINDOW2);
        EXPECT_EQ(window.size(), 18u);
        EXPECT_EQ(word_at(window, 0), c.flags);
        // Past the flags, every byte of the 18-byte WINDOW2 is zero for all cases.
        EXPECT_EQ(Bytes(window.begin() + 2, window.end()), Bytes(16, 0));
        // SCL stores the zoom as 75/100. The literal fits only the 75 case, the one case not at
        // 100; at 100 no SCL is written.
        if (c.zoom != 100)
            EXPECT_EQ(only(records, kSCL), (Bytes{75, 0, 100, 0}));
        else
            EXPECT_TRUE(of_type(records, kSCL).empty());
        if (c.active_pane == 0xFFFF) {
            EXPECT_TRUE(of_type(records, kPANE).empty());
        } else {
            const Bytes pane = only(records, kPANE);
            // PANE holds the column split, the row split, the top row, the left column and the
            // active pane, each as a little-endian word; all case values are below 256, so the
            // high bytes are 0.
            EXPECT_EQ(pane, (Bytes{c.columns, 0, static_cast<std::uint8_t>(c.rows), 0,
                                   static_cast<std::uint8_t>(c.rows), 0, c.columns, 0,
                                   static_cast<std::uint8_t>(c.active_pane), 0}));
        }
    }
}

TEST_F(WriterSheet, OnlyTheFirstSheetIsSelected) {
    file.Workbook().Sheets().Add(u"Two");
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    // Bit 0x0200 of the WINDOW2 flags is set for sheet one and clear for sheet two.
    EXPECT_EQ(word_at(of_type(substream(records, 1), kWINDOW2).at(0).data, 0) & 0x0200, 0x0200);
    EXPECT_EQ(word_at(of_type(substream(records, 2), kWINDOW2).at(0).data, 0) & 0x0200, 0);
}

// Each MERGEDCELLS entry takes 8 bytes after a 2-byte count, and a record holds at most 1,024
// entries (2 + 8 * 1024 = 8194 bytes). So 1,500 ranges split as 1024 + 476. The unmerged range
// adds no entry.
TEST_F(WriterSheet, FifteenHundredMergedRangesNeedTwoRecords) {
    for (int i = 0; i < 1500; ++i) {
        TRange& range = sheet().Ranges().Add();
        range.AddRect(i, i, 0, 1);
        range.Merge();
    }
    TRange& unmerged = sheet().Ranges().Add();
    unmerged.AddRect(0, 5, 5, 6);
    const std::vector<WrittenRecord> merged = of_type(sheet_records(), kMERGEDCELLS);
    ASSERT_EQ(merged.size(), 2u);
    EXPECT_EQ(word_at(merged[0].data, 0), 1024);
    EXPECT_EQ(merged[0].data.size(), 2u + 8 * 1024);
    EXPECT_EQ(word_at(merged[1].data, 0), 476);
    EXPECT_EQ(merged[1].data.size(), 2u + 8 * 476);
    // The first entry of the second record is range 1024 (0x0400), which shows that the ranges
    // keep their order across the split.
    EXPECT_EQ(Bytes(merged[1].data.begin() + 2, merged[1].data.begin() + 10),
              (Bytes{0x00, 0x04, 0x00, 0x04, 0x00, 0x00, 0x01, 0x00}));  // rows 1024..1024, columns 0..1
}

// with_worksheet_head supplies the leading records. After them come COLINFO, then DIMENSIONS, then
// the row and cell records, then the window records, and only then MERGEDCELLS and HLINK. The two
// BLANKs are the cells at rows 2 and 3 of column 0, the merged range.
TEST_F(WriterSheet, SheetRecordOrderWithContent) {
    sheet().Cells().Cell(0, 0).SetValue(Variant::FromInteger(1));
    sheet().Cells().Cell(0, 0).SetHyperlink(std::u16string_view(u"http://a.b/"));
    sheet().Columns().Item(0).SetWidth(3);
    sheet().Rows().Item(0).SetHeight(20);
    TRange& range = sheet().Ranges().Add();
    range.AddRect(2, 3, 0, 0);
    range.Merge();
    sheet().Zoom = 90;
    sheet().FrozenRows = 1;
    const std::vector<std::uint16_t> types = types_of(sheet_records());
    const std::vector<std::uint16_t> expected =
        with_worksheet_head({kCOLINFO, kDIMENSIONS, kROW, kNUMBER, kBLANK, kBLANK, kWINDOW2, kSCL, kPANE,
                             kMERGEDCELLS, kHLINK, kEOF});
    EXPECT_EQ(types, expected);
}

TEST_F(WriterSheet, DataValidationsFollowTheHyperlinks) {
    TCellValidation& validation = validations_of(sheet()).Add();
    validation.ValidationType = 1;
    validation.Operator = 1;
    validation.Formula1 = "1";
    validation.Formula2 = "10";
    validation.Ranges.push_back({1, 5, 2, 2});
    const std::vector<WrittenRecord> records = sheet_records();
    const std::vector<std::uint16_t> types = types_of(records);
    ASSERT_GE(types.size(), 3u);
    // DVAL and DV are written last, just before EOF, even after any hyperlinks.
    EXPECT_EQ(std::vector<std::uint16_t>(types.end() - 3, types.end()),
              (std::vector<std::uint16_t>{kDVAL, kDV, kEOF}));
    EXPECT_EQ(only(records, kDVAL), (Bytes{
                                        0x04, 0x00,              // flags
                                        0x00, 0x00, 0x00, 0x00,  // left
                                        0x00, 0x00, 0x00, 0x00,  // top
                                        0xFF, 0xFF, 0xFF, 0xFF,  // no drop-down object
                                        0x01, 0x00, 0x00, 0x00,  // one validation
                                    }));
    TXLSLinkTable links;
    TXLSFormulaParser compiler(links);
    // The DV body must equal the model's own DVBody, built with a fresh link table and formula
    // parser.
    EXPECT_EQ(only(records, kDV), validation.DVBody(compiler));
}

TEST_F(WriterSheet, DefinedNamesFollowTheSheetNamesInSortedOrder) {
    // Letters before letter case, as the user locale compares: "a" comes before "B" though 'B' < 'a'.
    sheet().SetName(u"B");
    file.Workbook().Sheets().Add(u"a");
    // Each sheet gets a named range and print titles (rows 0..1, column 0), so each one yields two
    // NAME records: four in all.
    for (std::int32_t s = 0; s < 2; ++s) {
        TSheet& each = file.Workbook().Sheets().Items(s);
        TRange& range = each.Ranges().Add();
        range.SetName(s == 0 ? u"OnB" : u"OnA");
        range.AddRect(0, 0, 0, 0);
        each.PageSetup().TitleRowFirst = 0;
        each.PageSetup().TitleRowLast = 1;
        each.PageSetup().TitleColFirst = 0;
        each.PageSetup().TitleColLast = 0;
    }
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> names = of_type(read_records(target.Name()), kNAME);
    ASSERT_EQ(names.size(), 4u);
    // Sheet "a" (index 1) first: its named range, then its print titles; then sheet "B".
    const auto text_of = [](const Bytes& body) {
        // Reads the name text from offset 15 with its length at byte 3, two bytes per character,
        // as the expected "O\0n\0A\0" shows.
        return std::string(body.begin() + 15, body.begin() + 15 + 2 * body[3]);
    };
    EXPECT_EQ(text_of(names[0].data), std::string("O\0n\0A\0", 6));
    EXPECT_EQ(names[1].data[0], 0x20);        // built-in
    EXPECT_EQ(names[1].data[15], 0x07);       // Print_Titles
    EXPECT_EQ(word_at(names[1].data, 8), 2);  // of sheet index 1, stored + 1
    EXPECT_EQ(names[1].data[16], 0x29);       // two areas: rows and columns, in one memory-area formula
    EXPECT_EQ(text_of(names[2].data), std::string("O\0n\0B\0", 6));
    // The last name is a built-in of sheet "B", index 0, stored as 0 + 1 = 1.
    EXPECT_EQ(word_at(names[3].data, 8), 1);
}

}  // namespace
}  // namespace xls::test
