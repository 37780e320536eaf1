// Defined names after the read: print areas, print titles in either order, named ranges; a name of a
// sheet the workbook does not have is skipped.
#include <gtest/gtest.h>

#include "reader_support.hpp"
#include "writer_support.hpp"
#include "xls/links/link_table.hpp"
#include "xls/model/sheet.hpp"

namespace xls {
namespace {

using test::Bytes;
using test::StreamBuilder;

// The link records of a workbook with sheets "A" and "B" and the given names, as the link table writes
// them: SUPBOOK, EXTERNSHEET, then the NAMEs.
std::vector<std::pair<std::uint16_t, Bytes>> link_records(
    const std::vector<std::tuple<std::u16string, std::vector<LinkRect>, std::int32_t, std::uint8_t>>& names) {
    TXLSLinkTable table;
    table.Internal().AddSheetName(u"A");
    table.Internal().AddSheetName(u"B");
    table.PrepareInternalSheets();
    for (const auto& [text, rects, sheet, built_in] : names)
        table.AddDefinedName(text, rects, sheet, built_in);
    std::vector<Bytes> name_bodies;
    for (std::size_t i = 0; i < names.size(); ++i) name_bodies.push_back(table.NameBody(i));
    std::vector<std::pair<std::uint16_t, Bytes>> records{
        {kSUPBOOK, table.SupBookBody(table.InternalPosition())}, {kEXTERNSHEET, table.ExternSheetBody()}};
    for (Bytes& body : name_bodies) records.emplace_back(kNAME, std::move(body));
    return records;
}

Bytes two_sheets(const std::vector<std::pair<std::uint16_t, Bytes>>& links) {
    StreamBuilder b;
    b.Bof(5).Sheet("A").Sheet("B");
    for (const auto& [type, data] : links) b.Record(type, data);
    b.Eof().Bof(0x10).Eof().Bof(0x10).Eof();
    return b.bytes();
}

TEST(ReaderNames, PrintAreaTitlesAndNamedRanges) {
    const LinkRect area{0, 9, 0, 2};
    const LinkRect title_columns{0, 65535, 0, 1};  // $A:$B, which Excel names first
    const LinkRect title_rows{0, 1, 0, 255};       // $1:$2
    const LinkRect total{4, 4, 3, 3};
    TXLSFile file;
    test::read_stream(file,
                      two_sheets(link_records({{u"", {area}, 0, kBuiltInPrintArea},
                                               {u"", {title_columns, title_rows}, 1, kBuiltInPrintTitles},
                                               {u"Total", {total}, 1, 0}})));
    const TSheet& a = file.Workbook().Sheets().Items(0);
    ASSERT_EQ(a.PageSetup().PrintArea.Count(), 1);
    EXPECT_EQ(a.PageSetup().PrintArea.Rect(0), (TRangeRect{0, 9, 0, 2, 0}));
    const TSheet& b = file.Workbook().Sheets().Items(1);
    EXPECT_EQ(b.PageSetup().TitleRowFirst, 0);
    EXPECT_EQ(b.PageSetup().TitleRowLast, 1);
    EXPECT_EQ(b.PageSetup().TitleColFirst, 0);
    EXPECT_EQ(b.PageSetup().TitleColLast, 1);
    ASSERT_EQ(b.Ranges().Count(), 1);
    EXPECT_EQ(b.Ranges().Items(0).Name(), u"Total");
    EXPECT_FALSE(b.Ranges().Items(0).Merged());
    EXPECT_EQ(b.Ranges().Items(0).Rect(0), (TRangeRect{4, 4, 3, 3, 0}));
}

TEST(ReaderNames, TitleRowsAloneAndInThePartsOrder) {
    const LinkRect rows{2, 3, 0, 255};
    const LinkRect some_rows{5, 6, 1, 4};     // neither whole rows nor whole columns: first gives rows
    const LinkRect some_columns{0, 9, 2, 3};  // second gives columns
    TXLSFile file;
    test::read_stream(file,
                      two_sheets(link_records({{u"", {rows}, 0, kBuiltInPrintTitles},
                                               {u"", {some_rows, some_columns}, 1, kBuiltInPrintTitles}})));
    const TPageSetup& a = file.Workbook().Sheets().Items(0).PageSetup();
    EXPECT_EQ(a.TitleRowFirst, 2);
    EXPECT_EQ(a.TitleRowLast, 3);
    EXPECT_EQ(a.TitleColFirst, -1);
    const TPageSetup& b = file.Workbook().Sheets().Items(1).PageSetup();
    EXPECT_EQ(b.TitleRowFirst, 5);
    EXPECT_EQ(b.TitleRowLast, 6);
    EXPECT_EQ(b.TitleColFirst, 2);
    EXPECT_EQ(b.TitleColLast, 3);
}

}  // namespace
}  // namespace xls

namespace xls {
namespace {

// Names of constants and formulas survive a save and a read, and the formulas that use them name them
// again, so that they compute: "Rate" = 0,2 used as A1*Rate.
TEST(ReaderNames, NamesOfConstantsAndFormulasSurviveSaveAndRead) {
    test::TempXls target;
    {
        TXLSFile file;
        TWorkbook& book = file.Workbook();
        book.Sheets().Items(0).SetName(u"A");
        book.Sheets().Add(u"B");
        book.Names().Add(u"Rate", "0,2");
        book.Names().Add(u"Net", "'A'!$B$2*(1-Rate)", 1);
        book.Sheets().Items(0).Cells().Cell(0, 0).SetFormula("B2*Rate+Net");
        TRange& range = book.Sheets().Items(0).Ranges().Add();
        range.AddRect(1, 1, 1, 1);
        range.SetName(u"Price");
        test::save(file, target);
    }
    TXLSFile read;
    TXLSReader reader(read, {});
    reader.ReadFile(target.Name(), {}, {});
    const FormulaNames& names = read.Workbook().Names();
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Items(0).Name, u"Rate");
    EXPECT_EQ(names.Items(0).Formula, "0,2");
    EXPECT_EQ(names.Items(0).Sheet, -1);
    EXPECT_EQ(names.Items(1).Name, u"Net");
    EXPECT_EQ(names.Items(1).Formula, "'A'!$B$2*(1-Rate)");
    EXPECT_EQ(names.Items(1).Sheet, 1);
    const TSheet& a = read.Workbook().Sheets().Items(0);
    EXPECT_EQ(a.Cells().Find(0, 0)->Formula(), "B2*Rate+Net");
    ASSERT_EQ(a.Ranges().Count(), 1);
    EXPECT_EQ(a.Ranges().Items(0).Name(), u"Price");
}

// Another program's name that breaks the naming rules is made valid, and the formulas using it follow;
// a name that cannot be made valid is left out.
TEST(ReaderNames, NamesBreakingTheRulesAreMadeValid) {
    TXLSLinkTable table;
    table.Internal().AddSheetName(u"A");
    table.Internal().AddSheetName(u"B");
    table.PrepareInternalSheets();
    table.AddDefinedName(u"1 cost", {LinkRect{0, 0, 0, 0}}, 0, 0);
    const std::size_t rate = table.AddDefinedName(u"Rate (%)", {}, -1, 0);
    table.Internal().Names[rate].Computed = true;
    table.Internal().Names[rate].Tokens = {0x1E, 0x05, 0x00};
    table.AddDefinedName(u"B2", {LinkRect{1, 1, 1, 1}}, 0, 0);
    std::vector<std::pair<std::uint16_t, Bytes>> records{
        {kSUPBOOK, table.SupBookBody(table.InternalPosition())}, {kEXTERNSHEET, table.ExternSheetBody()}};
    for (std::size_t i = 0; i < 3; ++i) records.emplace_back(kNAME, table.NameBody(i));
    StreamBuilder b;
    b.Bof(5).Sheet("A").Sheet("B");
    for (const auto& [type, data] : records) b.Record(type, data);
    b.Eof().Bof(0x10);
    // A1: =1 cost * Rate (%), as tName 1 * tName 2.
    b.Record(kFORMULA, test::cat({test::cell_header(0, 0, 15),
                                  test::f64(0),
                                  test::le16(0),
                                  test::le32(0),
                                  test::le16(11),
                                  {0x43, 0x01, 0x00, 0x00, 0x00, 0x43, 0x02, 0x00, 0x00, 0x00, 0x05}}));
    b.Eof().Bof(0x10).Eof();
    TXLSFile file;
    test::read_stream(file, b.bytes());
    const TSheet& a = file.Workbook().Sheets().Items(0);
    ASSERT_EQ(a.Ranges().Count(), 1);
    EXPECT_EQ(a.Ranges().Items(0).Name(), u"_1_cost");
    ASSERT_EQ(file.Workbook().Names().Count(), 1);
    EXPECT_EQ(file.Workbook().Names().Items(0).Name, u"Rate____");
    EXPECT_EQ(file.Workbook().Names().Items(0).Formula, "5");
    EXPECT_EQ(a.Cells().Find(0, 0)->Formula(), "_1_cost*Rate____");
}

}  // namespace
}  // namespace xls
