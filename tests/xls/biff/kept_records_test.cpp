// Records the model does not hold: kept at their place on read, written back there, moved with the rows
// and columns deleted since, nested and whole substreams kept apart from the sheet, the document's other
// streams kept; what cannot be kept is reported.
#include <gtest/gtest.h>

#include <algorithm>

#include "reader_support.hpp"
#include "writer_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xls {
namespace {

using test::Bytes;
using test::cat;
using test::le16;
using test::le32;
using test::StreamBuilder;

// Each test reads into file and saves through out. The constructor sets code page 1251 and
// registers the workbook reader and writer before any test reads. The destructor resets that
// library state, so no test's settings reach the next one.
class KeptRecordsTest : public ::testing::Test {
protected:
    KeptRecordsTest() {
        set_library_code_page(1251);
        register_xls_workbook_io();
    }
    ~KeptRecordsTest() override { reset_library_state(); }

    TSheet& sheet(std::int32_t index = 0) { return file.Workbook().Sheets().Items(index); }
    // The records of substream index of the file saved from the model.
    std::vector<test::WrittenRecord> saved(int index) {
        // Every call saves again, so saved(0) and then saved(1) write the file twice. Each result
        // shows the model as it stands at that call.
        file.Save(out.Name());
        return test::substream(test::read_records(out.Name()), index);
    }

    TXLSFile file;
    test::TempXls out;
};

// SETUP ([MS-XLS] 2.4.257): paper, scale, first page, fit width, fit height, flags, resolutions,
// margins, copies; flags 0 is landscape.
Bytes setup(std::uint16_t paper, std::uint16_t flags) {
    // Eight words, two doubles and a final word: 16 + 16 + 2 = 34 bytes. setup(8, 0) is paper 8 in
    // landscape; setup(9, 2) is paper 9 with flags 2.
    return cat({le16(paper), le16(100), le16(1), le16(2), le16(0), le16(flags), le16(0), le16(0),
                test::f64(0.5), test::f64(0.5), le16(1)});
}

// CONDFMT over the rectangles (rwFirst, rwLast, colFirst, colLast), with one CF after it.
Bytes condfmt(std::initializer_list<std::array<std::uint16_t, 4>> rects) {
    // The CF count of 1 and five zero words make a 12-byte header, followed by the rectangle
    // count. The deletion test therefore compares saved CONDFMTs from byte 12 onward. With two
    // rectangles the body is 12 + 2 + 16 = 30 bytes.
    Bytes body = cat({le16(1), le16(0), le16(0), le16(0), le16(0), le16(0),
                      le16(static_cast<std::uint32_t>(rects.size()))});
    for (const auto& r : rects) {
        const Bytes rect = cat({le16(r[0]), le16(r[1]), le16(r[2]), le16(r[3])});
        body.insert(body.end(), rect.begin(), rect.end());
    }
    return body;
}

// CF: a formula rule (ct 2) whose formula is tRef to (row, column) > 6, with an empty format block.
Bytes cf_with_reference(std::uint16_t row, std::uint16_t column) {
    // The header in front is 2 + 2 + 2 + 4 + 2 = 12 bytes, so the formula starts at byte 12. Its
    // tRef row is then at byte 13 and its column word at byte 15, whose low byte holds the column
    // and whose top bit is set. The formula is 9 bytes long.
    const Bytes formula = cat({{0x44}, le16(row), le16(column | 0x8000), {0x1E}, le16(6), {0x0D}});
    return cat(
        {{0x02, 0x00}, le16(static_cast<std::uint32_t>(formula.size())), le16(0), le32(0), le16(0), formula});
}

std::vector<std::uint16_t> types(const std::vector<test::WrittenRecord>& records) {
    return test::types_of(records);
}

// Gives the index of the first record of that type, or list.size() when none is present. A missing
// record therefore counts as coming after every other one.
std::ptrdiff_t position(const std::vector<std::uint16_t>& list, std::uint16_t type) {
    return std::find(list.begin(), list.end(), type) - list.begin();
}

// The chart's BOF 0x20 sits inside the sheet's substream and carries its own SETUP and PROTECT.
// The sheet must keep its own values: paper 8, landscape (flags 0) and protected. It must not take
// the chart's paper 9 and PROTECT 0. Since no drawing claims the chart, it is reported as a loss.
TEST_F(KeptRecordsTest, EmbeddedChartLeavesTheSheetsSettingsAndIsReportedWhenNoDrawingTakesIt) {
    StreamBuilder b;
    b.Bof(0x0005).Sheet("S").Eof();
    b.Bof(0x0010).Record(kSETUP, setup(8, 0x0000)).Record(kPROTECT, le16(1));
    // The chart's own substream: portrait, default paper, no protection.
    b.Bof(0x0020).Record(kSETUP, setup(9, 0x0002)).Record(kPROTECT, le16(0)).Record(0x1001, le16(0)).Eof();
    b.Record(kWINDOW2, Bytes(18, 0)).Eof();
    test::read_stream(file, b.bytes());

    EXPECT_EQ(sheet().PageSetup().PaperSize, 8);
    EXPECT_EQ(sheet().PageSetup().Orientation, 0);
    EXPECT_TRUE(sheet().Protected);
    EXPECT_EQ(file.Workbook().LossLines(), std::vector<std::string>{"chart: 1 (sheet S)"});
}

TEST_F(KeptRecordsTest, UnknownRecordsComeBackAtTheirPlaces) {
    // This record is compared byte for byte after the save.
    const Bytes sheet_ext = cat({le16(0x0862), Bytes(10, 0), le32(0x14), le32(10)});
    StreamBuilder b = StreamBuilder::OneSheet({{kWRITEACCESS, Bytes(112, 0x20)}, {kBOOKBOOL, le16(0)}},
                                              {{kINDEX, Bytes(16, 0)},
                                               {kCALCMODE, le16(0)},
                                               {kSETUP, setup(9, 0)},
                                               {kWINDOW2, Bytes(18, 0)},
                                               {kCONDFMT, condfmt({{{1, 4, 1, 1}}})},
                                               {kCF, cf_with_reference(4, 0)},
                                               {kSHEETEXT, sheet_ext},
                                               {0x0999, Bytes{1, 2, 3}},
                                               {kCONTINUE, Bytes{4, 5}}});
    test::read_stream(file, b.bytes());
    // Every record here is either held by the model or kept, so nothing is reported as lost.
    EXPECT_TRUE(file.Workbook().LossLines().empty());

    // WRITEACCESS must come before TABID, and BOOKBOOL must come after DATEMODE and before FONT,
    // matching the places they had in the globals that were read.
    const std::vector<std::uint16_t> globals = types(saved(0));
    EXPECT_LT(position(globals, kWRITEACCESS), position(globals, kTABID));
    EXPECT_GT(position(globals, kBOOKBOOL), position(globals, kDATEMODE));
    EXPECT_LT(position(globals, kBOOKBOOL), position(globals, kFONT));

    const std::vector<test::WrittenRecord> records = saved(1);
    const std::vector<std::uint16_t> s = types(records);
    // CALCMODE followed INDEX directly in the input and must do so again.
    EXPECT_EQ(position(s, kCALCMODE), position(s, kINDEX) + 1);
    EXPECT_GT(position(s, kCONDFMT), position(s, kWINDOW2));
    // The CF stays directly behind its CONDFMT.
    EXPECT_EQ(position(s, kCF), position(s, kCONDFMT) + 1);
    // Unknown records follow the last record of the model before them, with their CONTINUE.
    EXPECT_GT(position(s, 0x0999), position(s, kWINDOW2));
    EXPECT_EQ(position(s, kCONTINUE), position(s, 0x0999) + 1);
    EXPECT_EQ(s.back(), kEOF);
    EXPECT_EQ(records[static_cast<std::size_t>(position(s, kSHEETEXT))].data, sheet_ext);
}

// The CONDFMT covers rows 1–4 of column 1 and rows 9–11 of column 2, and its CF refers to row 10,
// column 1. Deleting rows 2–3 (both inclusive) takes two rows. The first area becomes 1–2, the
// second moves from 9–11 to 7–9, and the reference moves from row 10 to 8. Deleting rows 5–11
// removes the second area along with the referenced row. Deleting column 0 moves columns 1 and 2
// to 0 and 1.
TEST_F(KeptRecordsTest, DeletedRowsAndColumnsMoveConditionalFormats) {
    struct Case {
        const char* what;
        bool rows;
        std::int64_t first, last;
        Bytes ranges;  // the CONDFMT's count and rectangles after the save; empty when it went
        std::uint16_t cf_row, cf_column;
    };
    const auto rects = [](std::initializer_list<std::array<std::uint16_t, 4>> list) {
        Bytes b = le16(static_cast<std::uint32_t>(list.size()));
        for (const auto& r : list) {
            const Bytes rect = cat({le16(r[0]), le16(r[1]), le16(r[2]), le16(r[3])});
            b.insert(b.end(), rect.begin(), rect.end());
        }
        return b;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"rows inside the first area", true, 2, 3, rects({{1, 2, 1, 1}, {7, 9, 2, 2}}), 8, 0},
             {"rows below both areas", true, 20, 30, rects({{1, 4, 1, 1}, {9, 11, 2, 2}}), 10, 0},
             {"the whole second area and the rows above it", true, 5, 11, rects({{1, 4, 1, 1}}), 0, 0},
             {"a column before the second area", false, 0, 0, rects({{1, 4, 0, 0}, {9, 11, 1, 1}}), 10, 0},
             {"every area", true, 0, 11, {}, 0, 0},
         }) {
        SCOPED_TRACE(c.what);
        TXLSFile one;
        StreamBuilder b = StreamBuilder::OneSheet(
            {}, {{kCONDFMT, condfmt({{{1, 4, 1, 1}}, {{9, 11, 2, 2}}})}, {kCF, cf_with_reference(10, 1)}});
        test::read_stream(one, b.bytes());
        TSheet& s = one.Workbook().Sheets().Items(0);
        if (c.rows)
            s.Rows().DeleteRows(c.first, c.last);
        else
            s.Columns().DeleteColumns(c.first, c.last);
        one.Save(out.Name());
        const std::vector<test::WrittenRecord> records = test::substream(test::read_records(out.Name()), 1);
        const std::vector<test::WrittenRecord> formats = test::of_type(records, kCONDFMT);
        // An empty ranges value means every area was deleted. The CONDFMT and its CF must then
        // both be dropped and the loss reported once.
        if (c.ranges.empty()) {
            EXPECT_TRUE(formats.empty());
            EXPECT_TRUE(test::of_type(records, kCF).empty());
            EXPECT_EQ(one.Workbook().LossLines(),
                      std::vector<std::string>{"conditional format: 1 (sheet S)"});
            continue;
        }
        ASSERT_EQ(formats.size(), 1u);
        // From byte 12, the CONDFMT holds the rectangle count and the rectangles in the same
        // layout rects builds.
        EXPECT_EQ(Bytes(formats[0].data.begin() + 12, formats[0].data.end()), c.ranges);
        const std::vector<test::WrittenRecord> rules = test::of_type(records, kCF);
        ASSERT_EQ(rules.size(), 1u);
        // The rule's reference to B11 moves with its row, and becomes #REF! (tRefErr) when its row goes.
        if (c.cf_row != 0) {
            // Byte 12 is the formula's first token, because the CF header is 12 bytes long.
            EXPECT_EQ(rules[0].data[12], 0x44);
            EXPECT_EQ(test::word_at(rules[0].data, 13), c.cf_row);
            // The reference column stays 1 when rows are deleted and becomes 0 when column 0 is
            // deleted.
            EXPECT_EQ(test::word_at(rules[0].data, 15) & 0xFF, c.rows ? 1 : 0);
        } else {
            EXPECT_EQ(rules[0].data[12], 0x4A);
        }
    }
}

// In a BOUNDSHEET, the type byte sits at offset 5, after the 4-byte position and the visibility
// byte. The chart substream's records must come back in their order. The position, read as 0, must
// be rewritten to where the chart's BOF lies in the saved file.
TEST_F(KeptRecordsTest, ChartSheetIsWrittenBackWholeWithItsType) {
    StreamBuilder b;
    b.Bof(0x0005).Sheet("Data");
    // BOUNDSHEET of a chart sheet: position, visible, type 2, name.
    b.Record(kBOUNDSHEET, cat({le32(0), {0, 2, 5, 0}, test::ascii("Chart")})).Eof();
    b.Bof(0x0010).Record(kWINDOW2, Bytes(18, 0)).Eof();
    b.Bof(0x0020).Record(kSETUP, setup(9, 2)).Record(0x1001, le16(0)).Record(0x1002, Bytes(16, 7)).Eof();
    test::read_stream(file, b.bytes());
    EXPECT_EQ(sheet(1).SheetType, 2);

    file.Save(out.Name());
    const std::vector<test::WrittenRecord> all = test::read_records(out.Name());
    const std::vector<test::WrittenRecord> sheets = test::of_type(test::substream(all, 0), kBOUNDSHEET);
    ASSERT_EQ(sheets.size(), 2u);
    EXPECT_EQ(sheets[1].data[5], 2);
    EXPECT_EQ(types(test::substream(all, 2)),
              (std::vector<std::uint16_t>{kBOF, kSETUP, 0x1001, 0x1002, kEOF}));
    // The BOUNDSHEET points at the chart's BOF.
    EXPECT_EQ(test::dword_at(sheets[1].data, 0), test::substream(all, 2).front().offset);
}

// Neither the nested chart substream nor the sheet has an EOF. The refusal names the offset of the
// chart's BOF and the sheet that holds it.
TEST_F(KeptRecordsTest, NestedSubstreamCutByTheStreamsEndIsRefused) {
    StreamBuilder b;
    b.Bof(0x0005).Sheet("S").Eof();
    b.Bof(0x0010).Bof(0x0020).Record(kSETUP, setup(9, 2));
    try {
        test::read_stream(file, b.bytes());
        FAIL() << "a substream without its EOF was read";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(
            error.what(),
            "Error: the workbook stream ends inside the substream whose BOF is at offset 57 (sheet S)");
    }
}

// An in-memory compound file with a Workbook stream and a second stream is read through
// ReadDocument and then saved. The second stream must come back byte for byte.
TEST_F(KeptRecordsTest, OtherStreamsOfTheDocumentAreKept) {
    const Bytes properties = cat({le16(0xFFFE), le16(0), Bytes(44, 0x11)});
    TCFile document(TCFile::kCreateInMemory, u"");
    const Bytes stream = StreamBuilder::OneSheet({}, {}).bytes();
    document.Root().CreateStream("Workbook").Write(stream.data(), static_cast<std::uint32_t>(stream.size()));
    document.Root()
        .CreateStream("\x05SummaryInformation")
        .Write(properties.data(), static_cast<std::uint32_t>(properties.size()));
    // The document is flushed before its bytes are taken and read back.
    document.Flush();
    const std::unique_ptr<TCFile> read = TCFile::CreateFromStream(TEasyStream(document.MemoryBytes()));
    TXLSReader(file, {}).ReadDocument(*read, {}, {});

    file.Save(out.Name());
    TCFile saved_document(TCFile::kOpen, out.Name());
    TCFileStream* kept = saved_document.Root().FindStream("\x05SummaryInformation");
    ASSERT_NE(kept, nullptr);
    Bytes bytes(kept->GetSize());
    kept->SeekTo(0);
    kept->Read(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    EXPECT_EQ(bytes, properties);
}

// A1 reads as empty, and B1 keeps its cached 8 with no formula in the model. The kept records
// still come back on save.
TEST_F(KeptRecordsTest, ErrorValuesAndFormulasTheModelCannotHoldStayInTheirCells) {
    // BOOLERR #DIV/0! in A1; in B1 a formula over an EXTERNSHEET entry the file lacks (tRef3d 5), its
    // cached result 8.
    const Bytes error = cat({test::cell_header(0, 0, 0), {0x07, 0x01}});
    const Bytes tokens = {0x3A, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00};
    // The FORMULA body is a 6-byte cell header, the 8-byte result, a flags word, 4 zero bytes, the
    // token length and then the 7 tokens. That is why the tokens are compared as its last 7 bytes.
    const Bytes formula = cat({test::cell_header(0, 1, 0), test::f64(8), le16(0), le32(0),
                               le16(static_cast<std::uint32_t>(tokens.size())), tokens});
    for (const bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite ? "A1 given a value" : "as read");
        TXLSFile one;
        test::read_stream(one, StreamBuilder::OneSheet({}, {{kBOOLERR, error}, {kFORMULA, formula}}).bytes());
        TSheet& s = one.Workbook().Sheets().Items(0);
        EXPECT_EQ(s.Cells().Find(0, 0)->ValueType(), VarType::Empty);
        EXPECT_EQ(s.Cells().Find(0, 1)->Value().RealValue(), 8.0);
        EXPECT_TRUE(s.Cells().Find(0, 1)->Formula().empty());
        if (overwrite) s.Cells().Cell(0, 0).SetValue(Variant::FromDouble(3));
        one.Save(out.Name());
        const std::vector<test::WrittenRecord> records = test::substream(test::read_records(out.Name()), 1);
        const std::vector<test::WrittenRecord> errors = test::of_type(records, kBOOLERR);
        // The kept BOOLERR comes back only while A1 has no value in the model. Once A1 is given 3,
        // the model's value replaces it.
        EXPECT_EQ(errors.size(), overwrite ? 0u : 1u);
        if (!errors.empty()) {
            // Its place and value as read; its XF as the saved file numbers XFs.
            EXPECT_EQ(Bytes(errors[0].data.begin(), errors[0].data.begin() + 4),
                      Bytes(error.begin(), error.begin() + 4));
            EXPECT_EQ(Bytes(errors[0].data.begin() + 6, errors[0].data.end()), (Bytes{0x07, 0x01}));
        }
        const std::vector<test::WrittenRecord> formulas = test::of_type(records, kFORMULA);
        ASSERT_EQ(formulas.size(), 1u);
        EXPECT_EQ(Bytes(formulas[0].data.end() - 7, formulas[0].data.end()), tokens);
        // Word 2 of the cell header is the column, so the formula stays in B1.
        EXPECT_EQ(test::word_at(formulas[0].data, 2), 1);
        EXPECT_TRUE(one.Workbook().LossLines().empty());
    }
}

// An offset as the reader's messages give it: eight hexadecimal digits.
std::string offset_text(std::size_t offset) {
    std::string text(8, '0');
    for (std::size_t i = 0; i < 8; ++i) text[7 - i] = "0123456789ABCDEF"[(offset >> (4 * i)) & 0xF];
    return text;
}

TEST_F(KeptRecordsTest, SubstreamFaultsAreRefusedWithTheirPlace) {
    const auto two_sheets = [] {
        StreamBuilder b;
        b.Bof(0x0005).Sheet("S").Sheet("T").Eof();
        return b;
    };
    StreamBuilder biff5;
    // The BOF is written by hand with an 8-byte body so that it can state version 0x0500.
    biff5.Record(kBOF, cat({le16(0x0500), le16(0x0005), le16(0), le16(0)})).Eof();
    StreamBuilder no_eof = two_sheets();
    // This assumes the sheet's first BOF record takes 20 bytes, so the second BOF starts right
    // after it.
    const std::size_t second_bof = no_eof.bytes().size() + 20;
    no_eof.Bof(0x0010).Bof(0x0010).Eof();
    StreamBuilder cut = two_sheets();
    cut.Bof(0x0010).Eof();
    Bytes cut_bytes = cut.bytes();
    // These bytes begin a record that the stream ends inside, so the second sheet's substream is
    // cut before its BOF is whole.
    const Bytes half_bof = {0x09, 0x08, 0x10, 0x00, 0x00, 0x06};
    cut_bytes.insert(cut_bytes.end(), half_bof.begin(), half_bof.end());
    struct Case {
        const char* what;
        Bytes stream;
        std::string message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"an Excel 5.0 BOF", biff5.bytes(),
              "Error: the BOF record at offset 00000000 in the workbook globals gives version 0500: this is "
              "no "
              "Excel 97-2003 workbook (BIFF8, version 0600); Excel 5.0 wrote 0500"},
             {"a sheet without its EOF", no_eof.bytes(),
              "Error: the BOF record at offset " + offset_text(second_bof) +
                  " in sheet \"S\" starts a new substream before the EOF of the one it stands in"},
             {"a stream cut inside the second sheet's BOF", cut_bytes,
              "Error: the workbook stream of " + std::to_string(cut_bytes.size()) +
                  " bytes ends before the substream of sheet \"T\" (1 of 2 sheets read)"},
         }) {
        SCOPED_TRACE(c.what);
        TXLSFile one;
        try {
            test::read_stream(one, c.stream);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// Failures raised by the library arrive as EXLSError with their own code. message_with_causes
// joins the message and its cause with " | ". The cause names the record, its type, its offset in
// the Workbook stream and the substream.
TEST_F(KeptRecordsTest, ReadingErrorsOfTheLibraryCarryTheRecordsPlace) {
    // An EXTERNNAME before any SUPBOOK of another book: the link table refuses it.
    const StreamBuilder b = StreamBuilder::OneSheet({{kEXTERNNAME, Bytes(8, 0)}}, {});
    try {
        test::read_stream(file, b.bytes());
        FAIL() << "read";
    } catch (const EXLSError& error) {
        EXPECT_EQ(error.Code(), kErrorLinkTable);
        EXPECT_EQ(
            message_with_causes(error, " | "),
            "Invalid data. Error in link table. | record EXTERNNAME (0x0023) at offset 20 of the Workbook "
            "stream, workbook globals");
    }
}

}  // namespace
}  // namespace xls
