// Defined names after the read: print areas, print titles in either order, named ranges; a name of a
// sheet the workbook does not have is skipped.
#include <gtest/gtest.h>

#include "reader_support.hpp"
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
