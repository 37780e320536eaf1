// TXLSWriter: the order of the workbook's records and the constants of the globals, the sheet positions
// in BOUNDSHEET, the XF offset, protection with the default password, the padding and the save's
// failures.
#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/xls/biff/writer_support.hpp"
#include "xls/basics/variant.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formats/format_records.hpp"

namespace xls::test {
namespace {

// The expected sequence is built from the model's counts: one FONT per model font, XFs = built-in
// count + model XFs, and six STYLE records. The sheet part comes from with_worksheet_head.
TEST(WriterGlobals, NewWorkbookRecordOrder) {
    TXLSFile file;
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    const std::size_t fonts = static_cast<std::size_t>(file.Workbook().Fonts().Count());
    const std::size_t xfs = kBuiltInXFCount + static_cast<std::size_t>(file.Workbook().XFs().Count());

    std::vector<std::uint16_t> expected{kBOF,     kINTERFACEHDR, kMMS,           kINTERFACEEND, kEXCEL9FILE,
                                        kDSF,     kTABID,        kWINDOWPROTECT, kPROTECT,      kWINDOW1,
                                        kHIDEOBJ, kDATEMODE,     kPRECISION};
    expected.insert(expected.end(), fonts, kFONT);
    expected.insert(expected.end(), xfs, kXF);
    expected.insert(expected.end(), 6, kSTYLE);
    for (std::uint16_t t :
         {kPALETTE, kBOUNDSHEET, kCOUNTRY, kSUPBOOK, kEXTERNSHEET, kRECALCID, kSST, kEXTSST, kEOF})
        expected.push_back(t);
    // An empty sheet: no DIMENSIONS, but both page-break records with a count of 0.
    for (std::uint16_t t : with_worksheet_head({kWINDOW2, kEOF})) expected.push_back(t);
    EXPECT_EQ(types_of(records), expected);
}

// data_of returns the body of the first record of a type within the globals substream.
TEST(WriterGlobals, FixedRecordsByteForByte) {
    TXLSFile file;
    file.Workbook().Sheets().Add(u"Лист2");
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> globals = substream(read_records(target.Name()), 0);
    const auto data_of = [&globals](std::uint16_t type) { return of_type(globals, type).at(0).data; };

    EXPECT_EQ(data_of(kBOF), (Bytes{
                                 0x00, 0x06,              // BIFF8
                                 0x05, 0x00,              // substream: workbook globals
                                 0x46, 0x18,              // build 6214
                                 0xCD, 0x07,              // year 1997
                                 0xC1, 0x40, 0x00, 0x00,  // file history flags
                                 0x06, 0x01, 0x00, 0x00,  // lowest version
                             }));
    EXPECT_EQ(data_of(kINTERFACEHDR), (Bytes{0xB0, 0x04}));  // code page 1200
    EXPECT_TRUE(data_of(kMMS).empty());
    // TABID holds one word per sheet; with two sheets these are 0 and 1.
    EXPECT_EQ(data_of(kTABID), (Bytes{0x00, 0x00, 0x01, 0x00}));  // zero-based sheet ids
    EXPECT_EQ(data_of(kWINDOW1), (Bytes{
                                     0x68, 0x01,  // left 360
                                     0x0F, 0x00,  // top 15
                                     0x4C, 0x2C,  // width 11340
                                     0x8B, 0x1A,  // height 6795
                                     0x38, 0x00,  // scroll bars and sheet tabs shown
                                     0x00, 0x00,  // active tab
                                     0x00, 0x00,  // first visible tab
                                     0x01, 0x00,  // selected tabs
                                     0x58, 0x02,  // tab ratio 600
                                 }));
    EXPECT_EQ(data_of(kCOUNTRY), (Bytes{0x01, 0x00, 0x01, 0x00}));
    EXPECT_EQ(data_of(kRECALCID), (Bytes{0xC1, 0x01, 0x00, 0x00, 0x60, 0x69, 0x01, 0x00}));
    EXPECT_EQ(data_of(kEXTSST), (Bytes{0x00, 0x00}));
    EXPECT_EQ(data_of(kPALETTE), encode_palette_body());
    const std::vector<WrittenRecord> styles = of_type(globals, kSTYLE);
    ASSERT_EQ(styles.size(), 6u);
    const auto bodies = style_bodies();
    for (std::size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(styles[i].data, Bytes(bodies[i].begin(), bodies[i].end()));

    const std::vector<WrittenRecord> sheets = of_type(globals, kBOUNDSHEET);
    ASSERT_EQ(sheets.size(), 2u);
    // The first 4 BOUNDSHEET bytes are the stream position, which is checked in the next test, so
    // the comparison starts at byte 4.
    EXPECT_EQ(Bytes(sheets[1].data.begin() + 4, sheets[1].data.end()), (Bytes{
                                                                           0x00,        // visible
                                                                           0x00,        // worksheet
                                                                           0x05,        // 5 characters
                                                                           0x01,        // UTF-16
                                                                           0x1B, 0x04,  // Л
                                                                           0x38, 0x04,  // и
                                                                           0x41, 0x04,  // с
                                                                           0x42, 0x04,  // т
                                                                           0x32, 0x00,  // 2
                                                                       }));
}

// Each BOUNDSHEET position must equal the offset of that sheet's BOF; bofs[0] is the globals BOF.
// 35000 rows * 2 cells of 18-byte NUMBER records (4 header + 14 body) come to about 1.26 MB.
TEST(WriterGlobals, BoundSheetPositionsPointAtEachSheetsBof) {
    TXLSFile file;
    file.Workbook().Sheets().Add(u"Second");
    file.Workbook().Sheets().Items(1).Visible = false;
    file.Workbook().Sheets().Items(1).Cells().Cell(3, 4).SetValue(Variant::FromDouble(1.5));
    // Over a megabyte of cells on the first sheet: the stream is handed on in pieces before the second
    // sheet's position is known.
    for (int r = 0; r < 35000; ++r)
        for (int c = 0; c < 2; ++c)
            file.Workbook().Sheets().Items(0).Cells().Cell(r, c).SetValue(Variant::FromInteger(r));
    TempXls target;
    save(file, target);
    const std::vector<WrittenRecord> records = read_records(target.Name());
    const std::vector<WrittenRecord> sheets = of_type(records, kBOUNDSHEET);
    std::vector<std::uint32_t> bofs;
    for (const WrittenRecord& r : of_type(records, kBOF)) bofs.push_back(r.offset);
    ASSERT_EQ(sheets.size(), 2u);
    ASSERT_EQ(bofs.size(), 3u);
    EXPECT_EQ(dword_at(sheets[0].data, 0), bofs[1]);
    EXPECT_EQ(dword_at(sheets[1].data, 0), bofs[2]);
    EXPECT_EQ(sheets[0].data[4], 0);
    // Byte 4 is visibility, and 1 stands for the sheet hidden through Visible = false.
    EXPECT_EQ(sheets[1].data[4], 1);  // hidden
}

// A new workbook writes 21 built-in XFs before the model's 2, so the bold cell's model XF 1 is
// written as 22. A loaded workbook writes its 2 XFs as they are plus 6 style XFs, and the cell
// keeps XF 1.
TEST(WriterGlobals, LoadedWorkbookWritesItsXFTableWithoutOffset) {
    struct Case {
        bool loaded;
        std::size_t xf_records;
        std::uint16_t cell_xf;
    };
    // Both XFs of the loaded table are cell XFs: the six built-in styles get style XFs after them.
    for (const Case& c : {Case{false, 21 + 2, 21 + 1}, Case{true, 2 + 6, 1}}) {
        SCOPED_TRACE(c.loaded);
        TXLSFile file;
        TCell& cell = file.Workbook().Sheets().Items(0).Cells().Cell(0, 0);
        cell.SetValue(Variant::FromInteger(1));
        cell.SetBold(true);  // model XF 1
        file.SetLoaded(c.loaded);
        TempXls target;
        save(file, target);
        const std::vector<WrittenRecord> records = read_records(target.Name());
        EXPECT_EQ(of_type(records, kXF).size(), c.xf_records);
        EXPECT_EQ(of_type(records, kSTYLE).size(), 6u);
        EXPECT_EQ(word_at(of_type(records, kNUMBER).at(0).data, 4), c.cell_xf);
    }
}

// Setting a protection hash makes the save encrypt with the default password. The stream size is a
// multiple of 1024. BOF takes 4 + 16 = 20 bytes, so FILEPASS (type 0x2F, length 54) starts at 20.
// INTERFACEHDR starts at 20 + 4 + 54 = 78, with code page 1200 in its body.
TEST(WriterGlobals, ProtectedWorkbookIsEncryptedWithTheDefaultPassword) {
    TXLSFile file;
    file.Workbook().ProtectionHash = 0xCE4B;
    file.Workbook().Sheets().Items(0).Cells().Cell(0, 0).SetValue(Variant::FromOleStr(u"секрет"));
    TempXls target;
    save(file, target);

    const Bytes raw = workbook_stream_bytes(target.Name());
    EXPECT_EQ(raw.size() % 1024, 0u);
    // BOF, then FILEPASS and INTERFACEHDR, all three in clear.
    EXPECT_EQ(Bytes(raw.begin() + 20, raw.begin() + 28),
              (Bytes{0x2F, 0x00, 0x36, 0x00, 0x01, 0x00, 0x01, 0x00}));
    EXPECT_EQ(Bytes(raw.begin() + 78, raw.begin() + 84), (Bytes{0xE1, 0x00, 0x02, 0x00, 0xB0, 0x04}));

    const std::vector<WrittenRecord> records = read_records(target.Name(), kDefaultPassword);
    const std::vector<std::uint16_t> types = types_of(records);
    ASSERT_GE(types.size(), 12u);
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin(), types.begin() + 3),
              (std::vector<std::uint16_t>{kBOF, kFILEPASS, kINTERFACEHDR}));
    const auto protect = std::find(types.begin(), types.end(), kPROTECT) - types.begin();
    EXPECT_EQ(std::vector<std::uint16_t>(types.begin() + protect, types.begin() + protect + 3),
              (std::vector<std::uint16_t>{kPROTECT, kWINDOWPROTECT, kPASSWORD}));
    // PROTECT is 1, and PASSWORD carries the model's hash unchanged.
    EXPECT_EQ(word_at(records[static_cast<std::size_t>(protect)].data, 0), 1);
    EXPECT_EQ(word_at(records[static_cast<std::size_t>(protect) + 2].data, 0), 0xCE4B);
    // The decrypted BOUNDSHEET position is the one the raw stream holds in clear.
    const WrittenRecord sheet = of_type(records, kBOUNDSHEET).at(0);
    // The raw position sits after the 4-byte record header, which is why offset + 4 is used.
    EXPECT_EQ(dword_at(raw, sheet.offset + 4), dword_at(sheet.data, 0));
    EXPECT_EQ(of_type(records, kLABELSST).size(), 1u);
    EXPECT_EQ(records.back().type, kEOF);
}

// 16 characters is one more than the limit, so the save must throw std::runtime_error before
// writing.
TEST(WriterGlobals, PasswordOverFifteenCharactersIsRefused) {
    TXLSFile file;
    TempXls target;
    try {
        save(file, target, u"1234567890123456");
        FAIL() << "saved with a 16-character password";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "File protection password must have 0-15 characters.");
    }
}

// The plain stream is padded to 512 bytes and the encrypted one to 1024, for an empty sheet and
// for several cell counts; every NUMBER must still read back, ending with EOF.
TEST(WriterGlobals, StreamIsPaddedToWholeSectorsAndBlocks) {
    for (int cells : {0, 1, 37, 500}) {
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(::testing::Message() << cells << " cells, encrypted " << encrypted);
            TXLSFile file;
            for (int i = 0; i < cells; ++i)
                file.Workbook().Sheets().Items(0).Cells().Cell(i, 0).SetValue(Variant::FromInteger(i));
            TempXls target;
            save(file, target, encrypted ? u"pw" : u"");
            const Bytes raw = workbook_stream_bytes(target.Name());
            EXPECT_EQ(raw.size() % (encrypted ? 1024u : 512u), 0u);
            const std::vector<WrittenRecord> records = read_records(target.Name(), encrypted ? u"pw" : u"");
            EXPECT_EQ(of_type(records, kNUMBER).size(), static_cast<std::size_t>(cells));
            EXPECT_EQ(records.back().type, kEOF);
        }
    }
}

// Refused before any file is made: the save creates nothing (and would have replaced nothing).
TEST(WriterGlobals, NoSheetsRaisesCode12BeforeAnyFileIsMade) {
    TXLSFile file;
    // Clear removes every sheet, which is what triggers error code 12.
    file.Clear();
    TempXls target;
    try {
        save(file, target);
        FAIL() << "saved a workbook without sheets";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Code(), 12);
        EXPECT_STREQ(e.what(), "There are no sheets in the workbook.");
    }
    // The target file must not exist afterwards.
    EXPECT_FALSE(target.Exists());
}

TEST(WriterGlobals, RecordBodyOverSixteenBitsIsARangeError) {
    TXLSFile file;
    // HEADER body: 2-byte count + 1 option byte + ("&L" + 32766 characters) * 2 = 3 + 65536 =
    // 65539 bytes, which does not fit a 16-bit record length.
    file.Workbook().Sheets().Items(0).PageSetup().HeaderLeft =
        std::u16string(32766, u'x');  // "&L" + 32766: 65539 bytes
    TempXls target;
    try {
        save(file, target);
        FAIL() << "wrote a HEADER record longer than 65535 bytes";
    } catch (const std::out_of_range& e) {
        EXPECT_STREQ(e.what(),
                     "The HEADER record of sheet Sheet1 would have 65539 data bytes; a record holds at "
                     "most 8224 and this one cannot be continued");
    }
}

// After a save, the link table is back to one document with no sheet names, names or references,
// and the XF count is unchanged; a second save must again produce exactly one NAME.
TEST(WriterGlobals, SaveLeavesTheModelAsItWas) {
    TXLSFile file;
    TSheet& sheet = file.Workbook().Sheets().Items(0);
    sheet.Cells().Cell(0, 0).SetFormula("=1+2");
    TRange& named = sheet.Ranges().Add();
    named.SetName(u"Total");
    named.AddRect(0, 0, 0, 0);
    const std::int32_t xfs = file.Workbook().XFs().Count();
    TempXls target;
    save(file, target);
    const TXLSLinkTable& links = link_table_of(file.Workbook());
    EXPECT_EQ(links.DocumentCount(), 1u);
    EXPECT_TRUE(links.Internal().SheetNames.empty());
    EXPECT_TRUE(links.Internal().Names.empty());
    EXPECT_TRUE(links.SheetReferences().empty());
    EXPECT_EQ(file.Workbook().XFs().Count(), xfs);
    // A second save writes the same link records again.
    TempXls again;
    save(file, again);
    EXPECT_EQ(of_type(read_records(again.Name()), kNAME).size(), 1u);
}

// The formulas are already compiled in TXLSWriter's constructor, so a broken formula throws code 8
// there, before any file is written, and leaves the link table empty.
TEST(WriterGlobals, FormulaThatDoesNotCompileFailsTheSaveAndLeavesTheLinksEmpty) {
    TXLSFile file;
    file.Workbook().Sheets().Items(0).Cells().Cell(0, 0).SetFormula("=SUM(");
    try {
        TXLSWriter writer(file);
        FAIL() << "prepared a save with a broken formula";
    } catch (const EXLSError& e) {
        EXPECT_EQ(e.Code(), 8);
        EXPECT_STREQ(e.what(), "Invalid formula. =SUM(");
    }
    const TXLSLinkTable& links = link_table_of(file.Workbook());
    EXPECT_TRUE(links.Internal().SheetNames.empty());
    EXPECT_TRUE(links.SheetReferences().empty());
}

// 15 reports: four fixed steps (0, 0.05, 0.06, 0.10), one per cell with the tenth at index 13
// reaching 0.9, then 1.0 at the end. The values never decrease.
TEST(WriterGlobals, ProgressRunsFromZeroToOneOncePerCell) {
    TXLSFile file;
    for (int i = 0; i < 10; ++i)
        file.Workbook().Sheets().Items(0).Cells().Cell(i, 0).SetValue(Variant::FromInteger(i));
    std::vector<double> reported;
    TempXls target;
    {
        // The writer lives in its own scope, so it is destroyed before the reports are checked.
        TXLSWriter writer(file);
        writer.SetOnProgress([&reported](double fraction) { reported.push_back(fraction); });
        writer.SaveToFile(target.Name());
    }
    ASSERT_EQ(reported.size(), 4u + 10u + 1u);
    EXPECT_EQ(reported.front(), 0.0);
    EXPECT_EQ(reported[1], 0.05);
    EXPECT_EQ(reported[2], 0.06);
    EXPECT_EQ(reported[3], 0.10);
    EXPECT_NEAR(reported[13], 0.9, 1e-12);
    EXPECT_EQ(reported.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reported.begin(), reported.end()));
}

TEST(WriterGlobals, SaveThroughTheFileObject) {
    // Registering the XLS handlers lets TXLSFile::Save reach the writer; the last line registers
    // null handlers again so later tests start without them.
    register_xls_workbook_io();
    TXLSFile file;
    file.Workbook().Sheets().Items(0).Cells().Cell(0, 0).SetValue(Variant::FromInteger(5));
    TempXls plain;
    TempXls encrypted;
    file.Save(plain.Name());
    // With a password the file gets a FILEPASS record and reads back only with that password; the
    // plain save has none.
    file.Save(encrypted.Name(), u"Пароль");
    EXPECT_EQ(of_type(read_records(plain.Name()), kFILEPASS).size(), 0u);
    EXPECT_EQ(of_type(read_records(encrypted.Name(), u"Пароль"), kNUMBER).size(), 1u);
    register_workbook_io(nullptr, nullptr);
}

}  // namespace
}  // namespace xls::test
