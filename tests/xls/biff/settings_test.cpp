// Settings of one flag or number: calculation settings (PRECISION and the worksheet calculation
// records), the default row height and column width, tab colours, collapsed outlines and the XF's
// hide-formula flag; read from crafted streams, written where the substream grammar puts them, read back.
#include <gtest/gtest.h>

#include "tests/xls/biff/reader_support.hpp"
#include "tests/xls/biff/writer_support.hpp"
#include "xls/formats/palette.hpp"
#include "xls/model/sheet.hpp"

namespace xls::test {
namespace {

// ROW: 15 pt, the flags word (outline level in bits 0-2), XF 15.
Bytes row_record(std::uint16_t row, std::uint16_t flags) {
    // 300 twentieths of a point make 15 pt. The flags word sits at byte 12, which is where
    // WrittenWhereTheSubstreamGrammarPutsThem looks for the collapsed bit.
    return cat({le16(row), le16(0), le16(1), le16(300), le16(0), le16(0), le16(flags), le16(0x000F)});
}

// SHEETEXT: the future-record header, cb, icvPlain, then SheetExtOptional when given.
Bytes sheet_ext(std::uint32_t icv, const Bytes& optional = {}) {
    // cb matches the record's own length: 12 bytes of header plus cb and icv make 0x14 = 20, and
    // the 20-byte optional part brings it to 0x28 = 40.
    return cat(
        {le16(kSHEETEXT), le16(0), Bytes(8, 0), le32(optional.empty() ? 0x14 : 0x28), le32(icv), optional});
}

// SheetExtOptional with a CFColor of the given type and value, tint 0.
Bytes ext_colour(std::uint32_t type, std::uint32_t value) {
    // Twenty bytes: a leading word, the colour type, the value and an 8-byte tint. In these tests
    // type 2 carries an RGB value and type 3 a theme colour.
    return cat({le32(0x80 | 10), le32(type), le32(value), f64(0)});
}

// Unlike read_stream, reads a saved file from disk by name, with no password and default options.
void read_file(TXLSFile& file, const TempXls& source) {
    TXLSReader reader(file, {});
    reader.ReadFile(source.Name(), u"", TReadOptions{});
}

// The same check runs on the file read from the crafted stream and again after save and read_file,
// so each setting must survive both reading and writing.
TEST(Settings, ReadFromTheFileAndKeptThroughASave) {
    TXFRecord hidden_formula;
    hidden_formula.FormulaHidden = 1;
    StreamBuilder b;
    // PRECISION 0 reads as PrecisionAsDisplayed true, because the record stores the opposite
    // sense. XF 1 is the hidden-formula XF used by the NUMBER cell below.
    b.Bof(5).Record(kPRECISION, le16(0)).Xf(TXFRecord{}).Xf(hidden_formula).Sheet("A").Sheet("B").Eof();
    // CALCMODE 0 is manual and REFMODE 0 turns A1References off. ROW keeps its outline level in
    // bits 0-2 and marks collapsed with 0x0010, while COLINFO uses 0x0100 for level 1 and 0x1000
    // for collapsed.
    b.Bof(0x10)
        .Record(kCALCMODE, le16(0))
        .Record(kCALCCOUNT, le16(250))
        .Record(kREFMODE, le16(0))
        .Record(kITERATION, le16(1))
        .Record(kDELTA, f64(0.0625))
        .Record(kSAVERECALC, le16(0))
        .Record(kDEFAULTROWHEIGHT, cat({le16(0x0001), le16(400)}))  // 20 pt, not the font's height
        .Record(kDEFCOLWIDTH, le16(12))
        .Record(kCOLINFO, cat({le16(1), le16(2), le16(2560), le16(0), le16(0x0100), le16(0)}))  // level 1
        .Record(kCOLINFO, cat({le16(3), le16(3), le16(2560), le16(0), le16(0x1000), le16(0)}))  // collapsed
        .Record(kROW, row_record(1, 0x0021))  // level 1, hidden
        .Record(kROW, row_record(2, 0x0010))  // collapsed
        .Record(kNUMBER, cat({cell_header(0, 0, 1), f64(3)}))
        .Record(kSHEETEXT, sheet_ext(10, ext_colour(2, 0xFF563412)))  // palette entry 10; RGB #123456
        .Eof();
    // The second sheet's calculation records describe the same workbook and are not read again.
    b.Bof(0x10)
        .Record(kCALCMODE, le16(1))
        .Record(kITERATION, le16(0))
        .Record(kDEFAULTROWHEIGHT, cat({le16(0x0002), le16(300)}))
        .Record(kSHEETEXT, sheet_ext(0x7F))
        .Eof();
    TXLSFile file;
    read_stream(file, b.bytes());

    const auto check = [](TXLSFile& read) {
        const TCalcSettings& calc = read.Workbook().Calculation;
        EXPECT_EQ(calc.CalcMode, TCalcSettings::kManual);
        EXPECT_EQ(calc.MaxIterations, 250);
        EXPECT_FALSE(calc.A1References);
        EXPECT_TRUE(calc.Iterate);
        EXPECT_DOUBLE_EQ(calc.MaxChange, 0.0625);
        EXPECT_FALSE(calc.RecalcBeforeSave);
        EXPECT_TRUE(calc.PrecisionAsDisplayed);
        const TSheet& a = read.Workbook().Sheets().Items(0);
        const TSheet& other = read.Workbook().Sheets().Items(1);
        EXPECT_DOUBLE_EQ(a.DefaultRowHeight, 20.0);
        EXPECT_EQ(a.DefaultRowFlags, 1);
        EXPECT_EQ(a.DefaultColumnWidth, 12);
        // Sheet B keeps its own DEFAULTROWHEIGHT (flags 2, 300 twips = 15 pt), and having no
        // DEFCOLWIDTH it has width 8. Its SHEETEXT with 0x7F leaves no tab colour.
        EXPECT_DOUBLE_EQ(other.DefaultRowHeight, 15.0);
        EXPECT_EQ(other.DefaultRowFlags, 2);
        EXPECT_EQ(other.DefaultColumnWidth, 8);
        EXPECT_EQ(a.TabColor, 3);  // index 10 is colour number 3
        // The CFColor value 0xFF563412 loses its top byte, so TabColorRGB holds 0x563412 with red
        // in the low byte.
        EXPECT_EQ(a.TabColorRGB, std::optional<std::uint32_t>(0x563412));
        EXPECT_EQ(other.TabColor, 0);
        EXPECT_FALSE(other.TabColorRGB.has_value());
        ASSERT_NE(a.Rows().Find(2), nullptr);
        // Row 1 has level 1 and hidden but no collapsed bit, so only row 2 reports Collapsed. The
        // columns follow the same pattern, with column 3 against 1..2.
        EXPECT_TRUE(a.Rows().Find(2)->Collapsed());
        EXPECT_FALSE(a.Rows().Find(1)->Collapsed());
        ASSERT_NE(a.Columns().Find(3), nullptr);
        EXPECT_TRUE(a.Columns().Find(3)->Collapsed());
        EXPECT_FALSE(a.Columns().Find(2)->Collapsed());
        // Cell A1 uses XF 1, the one with FormulaHidden set, and Locked also comes back true from
        // that XF.
        EXPECT_TRUE(a.Cells().Find(0, 0)->FormulaHidden());
        EXPECT_TRUE(a.Cells().Find(0, 0)->Locked());
    };
    {
        SCOPED_TRACE("read");
        check(file);
    }
    TempXls target;
    save(file, target);
    TXLSFile again;
    read_file(again, target);
    SCOPED_TRACE("saved and read again");
    check(again);
}

// Values 0, 1 and 2 map directly, and 0xFFFF also gives automatic except tables. An unknown value
// such as 7 falls back to automatic.
TEST(Settings, CalculationModeValues) {
    struct Case {
        std::uint16_t value;
        TCalcSettings::Mode mode;
    };
    for (const Case& c : {Case{0, TCalcSettings::kManual}, Case{1, TCalcSettings::kAutomatic},
                          Case{2, TCalcSettings::kAutomaticExceptTables},
                          Case{0xFFFF, TCalcSettings::kAutomaticExceptTables},  // -1 of older writers
                          Case{7, TCalcSettings::kAutomatic}}) {
        SCOPED_TRACE(c.value);
        TXLSFile file;
        read_stream(file, StreamBuilder::OneSheet({}, {{kCALCMODE, le16(c.value)}}).bytes());
        EXPECT_EQ(file.Workbook().Calculation.CalcMode, c.mode);
    }
}

// The tab colour comes from icv when icv is a palette entry or a fixed colour, and it is 0 for
// 0x7F or an index outside the palette. An RGB CFColor fills only TabColorRGB, while a theme
// CFColor adds nothing to icv's colour. For palette entries here the colour number is the index
// minus 7, so 12 gives 5.
TEST(Settings, TabColourRecordsOfEveryShape) {
    struct Case {
        const char* what;
        Bytes record;
        std::uint8_t colour;
        std::optional<std::uint32_t> rgb;
    };
    // A complete 40-byte record. The cut case keeps its first 28 bytes, 20 of the fixed part and 8
    // of the optional part, so icv 12 still gives colour 5 but no RGB is read.
    const Bytes whole = sheet_ext(12, ext_colour(2, 1));
    const std::vector<Case> cases{
        {"no colour", sheet_ext(0x7F), 0, std::nullopt},
        {"a palette entry", sheet_ext(8 + 4), 5, std::nullopt},
        {"a fixed colour", sheet_ext(2), 3, std::nullopt},  // red: the palette's red, number 3
        {"an index outside the palette", sheet_ext(0x50), 0, std::nullopt},
        {"an RGB colour", sheet_ext(0x7F, ext_colour(2, 0x00FF8000)), 0, 0xFF8000},
        {"a theme colour", sheet_ext(12, ext_colour(3, 4)), 5, std::nullopt},
        {"cut in the extended colour", Bytes(whole.begin(), whole.begin() + 28), 5, std::nullopt},
        {"cut before the colour index", Bytes(14, 0), 0, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TXLSFile file;
        read_stream(file, StreamBuilder::OneSheet({}, {{kSHEETEXT, c.record}}).bytes());
        const TSheet& sheet = file.Workbook().Sheets().Items(0);
        EXPECT_EQ(sheet.TabColor, c.colour);
        EXPECT_EQ(sheet.TabColorRGB, c.rgb);
    }
}

// Moves each setting away from its default, saves, then checks the raw written records instead of
// reading them back.
TEST(Settings, WrittenWhereTheSubstreamGrammarPutsThem) {
    TXLSFile file;
    file.Workbook().Sheets().Add(u"Second");
    TCalcSettings& calc = file.Workbook().Calculation;
    calc.CalcMode = TCalcSettings::kAutomaticExceptTables;
    calc.MaxIterations = 7;
    calc.Iterate = true;
    calc.MaxChange = 0.5;
    calc.A1References = false;
    calc.RecalcBeforeSave = false;
    calc.PrecisionAsDisplayed = true;
    TSheet& sheet = file.Workbook().Sheets().Items(0);
    sheet.DefaultRowHeight = 20;
    sheet.DefaultRowFlags = 1;
    sheet.DefaultColumnWidth = 11;
    sheet.TabColor = 5;
    sheet.TabColorRGB = 0x00FF8000;
    sheet.Rows().Item(4).SetCollapsed(true);
    sheet.Columns().Item(2).SetCollapsed(true);
    file.Workbook().Sheets().Items(1).TabColor = 3;
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());

    // Substream 0 is the globals, and 1 and 2 are the two sheets. PrecisionAsDisplayed true is
    // written as PRECISION 0.
    const std::vector<WrittenRecord> globals = substream(records, 0);
    const std::vector<std::uint16_t> global_types = types_of(globals);
    const auto date_mode = std::find(global_types.begin(), global_types.end(), kDATEMODE);
    ASSERT_NE(date_mode, global_types.end());
    ASSERT_NE(date_mode + 1, global_types.end());
    EXPECT_EQ(*(date_mode + 1), kPRECISION);  // CalcPrecision follows Date1904
    EXPECT_EQ(of_type(globals, kPRECISION).at(0).data, le16(0));

    // Both sheets carry the workbook's calculation records, although the reader takes them from
    // the first sheet only, as ReadFromTheFileAndKeptThroughASave shows.
    for (int s = 1; s <= 2; ++s) {
        SCOPED_TRACE(s);
        const std::vector<WrittenRecord> sheet_records = substream(records, s);
        const std::vector<std::uint16_t> types = types_of(sheet_records);
        // INDEX, then GLOBALS: the calculation records, PRINTHEADERS, PRINTGRIDLINES, GUTS,
        // DEFAULTROWHEIGHT, WSBOOL and the page breaks; then PAGESETUP, then COLUMNS.
        const std::vector<std::uint16_t> head(types.begin(), types.begin() + 24);
        // The argument to with_worksheet_head differs by sheet: COLINFO for sheet 1, which has a
        // collapsed column, and WINDOW2 for sheet 2, which has none.
        EXPECT_EQ(head, with_worksheet_head({s == 1 ? kCOLINFO : kWINDOW2}));
        const auto data_of = [&](std::uint16_t type) { return of_type(sheet_records, type).at(0).data; };
        // CALCMODE 2 stands for automatic except tables, and REFMODE 0 for A1References false.
        EXPECT_EQ(data_of(kCALCMODE), le16(2));
        EXPECT_EQ(data_of(kCALCCOUNT), le16(7));
        EXPECT_EQ(data_of(kREFMODE), le16(0));
        EXPECT_EQ(data_of(kITERATION), le16(1));
        EXPECT_EQ(data_of(kDELTA), f64(0.5));
        EXPECT_EQ(data_of(kSAVERECALC), le16(0));
        // INDEX's ibXF is the stream position of DEFCOLWIDTH.
        EXPECT_EQ(dword_at(data_of(kINDEX), 12), of_type(sheet_records, kDEFCOLWIDTH).at(0).offset);
        EXPECT_EQ(types[types.size() - 2], kSHEETEXT);  // [SheetExt] just before EOF
    }
    const std::vector<WrittenRecord> first = substream(records, 1);
    // 20 pt is written back as 400 twips, with flag 1 kept.
    EXPECT_EQ(of_type(first, kDEFAULTROWHEIGHT).at(0).data, cat({le16(1), le16(400)}));
    EXPECT_EQ(of_type(first, kDEFCOLWIDTH).at(0).data, le16(11));
    // TabColorRGB is set, so cb is 0x28 and the optional part carries type 2 with the value
    // written unchanged, its 0x00 top byte included.
    EXPECT_EQ(of_type(first, kSHEETEXT).at(0).data,
              cat({le16(kSHEETEXT), le16(0), Bytes(8, 0), le32(0x28), le32(12),  // colour 5 is index 12
                   le32(0x80 | 12), le32(2), le32(0x00FF8000), f64(0)}));
    // Collapsed shows as bit 0x0010 of the ROW flags word at byte 12. The COLINFO flags word at
    // byte 8 is exactly 0x1000, with no hidden or outline bits.
    EXPECT_EQ(word_at(of_type(first, kROW).at(0).data, 12) & 0x0010, 0x0010);
    EXPECT_EQ(word_at(of_type(first, kCOLINFO).at(0).data, 8), 0x1000);
    const std::vector<WrittenRecord> second = substream(records, 2);
    // Sheet 2 was left at its defaults and writes flags 0 with 255 twips (12.75 pt). Its tab
    // colour 3 is written as icv 10, and with no RGB, cb is 0x14.
    EXPECT_EQ(of_type(second, kDEFAULTROWHEIGHT).at(0).data, cat({le16(0), le16(255)}));
    EXPECT_EQ(of_type(second, kSHEETEXT).at(0).data,
              cat({le16(kSHEETEXT), le16(0), Bytes(8, 0), le32(0x14), le32(10)}));
}

// A new workbook already has one sheet, substream 1. It writes PRECISION 1, automatic calculation,
// 100 iterations with delta 0.001, A1 references, recalculation before save and width 8. It writes
// no SHEETEXT because no tab colour is set.
TEST(Settings, ANewWorkbookWritesTheDefaults) {
    TXLSFile file;
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    EXPECT_EQ(of_type(substream(records, 0), kPRECISION).at(0).data, le16(1));
    const std::vector<WrittenRecord> sheet = substream(records, 1);
    EXPECT_EQ(of_type(sheet, kCALCMODE).at(0).data, le16(1));
    EXPECT_EQ(of_type(sheet, kCALCCOUNT).at(0).data, le16(100));
    EXPECT_EQ(of_type(sheet, kREFMODE).at(0).data, le16(1));
    EXPECT_EQ(of_type(sheet, kITERATION).at(0).data, le16(0));
    EXPECT_EQ(of_type(sheet, kDELTA).at(0).data, f64(0.001));
    EXPECT_EQ(of_type(sheet, kSAVERECALC).at(0).data, le16(1));
    EXPECT_EQ(of_type(sheet, kDEFCOLWIDTH).at(0).data, le16(8));
    EXPECT_TRUE(of_type(sheet, kSHEETEXT).empty());
}

}  // namespace
}  // namespace xls::test
