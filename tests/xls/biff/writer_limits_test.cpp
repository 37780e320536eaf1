// TXLSWriter and the record size of [MS-XLS] 2.1.4: a long string result goes on in CONTINUE records,
// records that cannot go on are refused before the target is touched, and the built-in styles of a
// read workbook name style XFs.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/code_page.hpp"
#include "tests/xls/biff/reader_support.hpp"
#include "tests/xls/biff/writer_support.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/model/sheet.hpp"

namespace xls::test {
namespace {

class WriterLimits : public ::testing::Test {
protected:
    WriterLimits() {
        set_library_code_page(1251);
        register_xls_workbook_io();
    }
    ~WriterLimits() override {
        register_workbook_io(nullptr, nullptr);
        reset_library_state();
    }
};

TEST_F(WriterLimits, LongTextResultOfAFormulaGoesOnInContinueRecords) {
    // 5,000 characters: 4,110 fill the STRING (3 + 8,220 bytes), 890 go on after an option byte.
    std::u16string text;
    for (int i = 0; i < 5000; ++i) text.push_back(static_cast<char16_t>(u'а' + i % 32));
    TXLSFile file;
    TCell& cell = file.Workbook().Sheets().Items(0).Cells().Cell(0, 0);
    cell.SetFormula("=A2");
    cell.SetValue(Variant::FromOleStr(text));
    TempXls target;
    file.Save(target.Name());

    const std::vector<WrittenRecord> records = read_records(target.Name());
    std::size_t at = 0;
    while (at < records.size() && records[at].type != kSTRING) ++at;
    ASSERT_LT(at + 2, records.size());
    EXPECT_EQ(records[at].data.size(), 8223u);
    EXPECT_EQ(word_at(records[at].data, 0), 5000);  // the whole count comes first
    EXPECT_EQ(records[at].data[2], 0x01);
    EXPECT_EQ(records[at + 1].type, kCONTINUE);
    EXPECT_EQ(records[at + 1].data.size(), 1u + 2 * 890);
    EXPECT_EQ(records[at + 1].data[0], 0x01);  // the option byte of the characters that go on
    EXPECT_NE(records[at + 2].type, kCONTINUE);
    for (const WrittenRecord& r : records) EXPECT_LE(r.data.size(), kMaxRecordData) << r.type;

    TXLSFile read;
    read.Open(target.Name());
    EXPECT_EQ(read.Workbook().Sheets().Items(0).Cells().Find(0, 0)->Value(), Variant::FromOleStr(text));
}

// Each record too long for one record that may not go on in CONTINUE: the save raises its range error
// before it creates anything, so an existing target keeps its bytes and a new one does not appear.
TEST_F(WriterLimits, OversizedRecordsAreRefusedBeforeTheTargetIsTouched) {
    struct Case {
        std::string name;
        void (*build)(TXLSFile&);
        std::string message;
    };
    const std::initializer_list<Case> cases = {
        {"formula",
         [](TXLSFile& file) {
             std::string formula = "=1";
             for (int i = 0; i < 1000; ++i) formula += "+1";  // tNum and tAdd: 10 bytes a term
             file.Workbook().Sheets().Items(0).Cells().Cell(4, 27).SetFormula(formula);
         },
         "The FORMULA record of cell Лист1!AB5 would have 10031 data bytes; a record holds at most 8224 and "
         "this one cannot be continued"},
        {"defined name",
         [](TXLSFile& file) {
             TRange& range = file.Workbook().Sheets().Items(0).Ranges().Add();
             for (int r = 0; r < 1000; ++r) range.AddRect(2 * r, 2 * r, 0, 0);
             range.SetName(u"Scattered");
         },
         "The NAME record of name \"Scattered\" would have 12035 data bytes; a record holds at most 8224 and "
         "this one cannot be continued"},
        {"data validation",
         [](TXLSFile& file) {
             TCellValidation& validation = validations_of(file.Workbook().Sheets().Items(0)).Add();
             validation.ValidationType = 1;
             validation.Formula1 = "1";
             for (int r = 0; r < 1100; ++r)
                 validation.Ranges.push_back(
                     {static_cast<std::uint16_t>(2 * r), static_cast<std::uint16_t>(2 * r), 0, 0});
         },
         "The DV record of data validation 1 of sheet Лист1 would have 8839 data bytes; a record holds at "
         "most 8224 and this one cannot be continued"},
        {"hyperlink",
         [](TXLSFile& file) {
             TCell& cell = file.Workbook().Sheets().Items(0).Cells().Cell(2, 1);
             cell.SetValue(Variant::FromString("link"));
             cell.SetHyperlink("http://example.com/" + std::string(5000, 'a'));
         },
         "The HLINK record of cell Лист1!B3 would have 10092 data bytes; a record holds at most 8224 and "
         "this one cannot be continued"},
        {"page header",
         [](TXLSFile& file) {
             file.Workbook().Sheets().Items(0).PageSetup().HeaderCenter = std::u16string(4200, u'h');
         },
         "The HEADER record of sheet Лист1 would have 8407 data bytes; a record holds at most 8224 and this "
         "one cannot be continued"},
        {"number format",
         [](TXLSFile& file) {
             file.Workbook().NumberFormats().AddOrReplace(170, std::u16string(4200, u'0'));
         },
         "The FORMAT record of number format 170 would have 8405 data bytes; a record holds at most 8224 "
         "and this one cannot be continued"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TXLSFile file;
        file.Workbook().Sheets().Items(0).SetName(u"Лист1");
        c.build(file);
        TempXls existing;
        TempXls fresh;
        {
            TXLSFile small;
            small.Workbook().Sheets().Items(0).Cells().Cell(0, 0).SetValue(Variant::FromInteger(1));
            small.Save(existing.Name());
        }
        const Bytes before = workbook_stream_bytes(existing.Name());
        for (const TempXls* target : {&existing, &fresh}) {
            try {
                file.Save(target->Name());
                ADD_FAILURE() << "saved an oversized record";
            } catch (const std::out_of_range& e) {
                EXPECT_EQ(e.what(), from_utf16(platform::utf8_to_utf16(c.message)));
            }
        }
        EXPECT_EQ(workbook_stream_bytes(existing.Name()), before);
        EXPECT_FALSE(fresh.Exists());
    }
}

// A workbook from another writer whose XFs 16-20 are cell XFs, and one whose XFs are all cell XFs: the
// six built-in STYLE records name style XFs, taken from the table by format code where it has them and
// appended after its XFs where it does not.
TEST_F(WriterLimits, BuiltInStylesOfAReadWorkbookNameStyleXFs) {
    std::vector<std::pair<std::uint16_t, Bytes>> globals;
    TXFRecord style;
    style.IsStyleXF = 1;
    TXFRecord percent = style;
    percent.FormatIndex = 8;  // code 9
    for (int i = 0; i < 16; ++i)
        globals.emplace_back(kXF, xf_to_file(i == 7 ? percent : style, TFormatStrings()));
    TXFRecord cell_xf;
    cell_xf.FormatIndex = 22;  // code 42, the Currency [0] format, in a cell XF
    for (int i = 16; i < 21; ++i) globals.emplace_back(kXF, xf_to_file(cell_xf, TFormatStrings()));
    const auto stream = StreamBuilder::OneSheet(globals, {{kNUMBER, cat({cell_header(0, 0, 17), f64(1)})}});

    TXLSFile file;
    read_stream(file, stream.bytes());
    file.SetLoaded(true);
    TempXls target;
    file.Save(target.Name());
    const std::vector<WrittenRecord> records = read_records(target.Name());
    const std::vector<WrittenRecord> xfs = of_type(records, kXF);
    // The reader appends the default cell XF, which the file lacks, after the file's 21 XFs.
    const auto table = static_cast<std::uint16_t>(file.Workbook().XFs().Count());
    ASSERT_EQ(table, 22);
    ASSERT_EQ(xfs.size(), table + 4u);  // Currency, Currency [0], Comma and Comma [0] get XFs of their own
    std::vector<std::pair<std::uint16_t, std::uint8_t>> styles;
    for (const WrittenRecord& r : of_type(records, kSTYLE)) {
        ASSERT_EQ(r.data.size(), 4u);
        styles.emplace_back(word_at(r.data, 0), r.data[2]);
        const std::uint16_t xf = word_at(r.data, 0) & 0x0FFF;
        ASSERT_LT(xf, xfs.size());
        EXPECT_NE(word_at(xfs[xf].data, 4) & 0x0004, 0) << "STYLE names cell XF " << xf;
    }
    const auto appended = [table](int k) { return static_cast<std::uint16_t>(0x8000 + table + k); };
    EXPECT_EQ(styles, (std::vector<std::pair<std::uint16_t, std::uint8_t>>{{appended(0), 4},
                                                                           {appended(1), 7},
                                                                           {0x8000, 0},
                                                                           {0x8007, 5},
                                                                           {appended(2), 3},
                                                                           {appended(3), 6}}));
    const std::uint16_t codes[] = {44, 42, 43, 41};
    for (std::size_t k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const Bytes& body = xfs[table + k].data;
        EXPECT_EQ(word_at(body, 4), 0xFFF5);  // a locked style XF without parent
        EXPECT_EQ(word_at(body, 0), 0);       // font 0
        EXPECT_EQ(word_at(body, 2), codes[k]);
    }
    EXPECT_EQ(word_at(of_type(records, kNUMBER).at(0).data, 4), 17);  // the cell keeps its XF
}

}  // namespace
}  // namespace xls::test
