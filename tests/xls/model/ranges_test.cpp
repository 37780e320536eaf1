// Ranges, rectangles, page setup and page breaks.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"

namespace xls::test {
namespace {

using RangesTest = ModelTest;

// AddRect takes first row, last row, first column, last column and returns the index of the new
// rectangle.
TEST_F(RangesTest, RectanglesAreAddedChangedAndDeleted) {
    TRange& range = sheet().Ranges().Add();
    EXPECT_EQ(range.AddRect(0, 3, 1, 2), 0);
    EXPECT_EQ(range.AddRect(10, 10, 255, 255), 1);
    EXPECT_EQ(range.Rect(0), (TRangeRect{0, 3, 1, 2, 0}));
    // SetRect takes a first row above the last without complaint.
    range.SetRect(1, 65535, 65535, 0, 0);
    EXPECT_EQ(range.Rect(1), (TRangeRect{65535, 65535, 0, 0, 0}));
    // Indices outside 0..Count()-1, such as 5 here and -1 below, are ignored without an error.
    range.DeleteRect(5);  // ignored
    range.DeleteRect(-1);
    EXPECT_EQ(range.Count(), 2);
    range.DeleteRect(0);
    EXPECT_EQ(range.Count(), 1);
    // Row 65536 and column 256 are refused with code 5, and the list keeps its one rectangle.
    EXPECT_XLS_ERROR(range.AddRect(0, 65536, 0, 0), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(range.AddRect(0, 0, 0, 256), 5, "Invalid row or column number.");
    EXPECT_EQ(range.Count(), 1);
    // Rect reads outside the list throw std::out_of_range rather than an XLS error.
    try {
        range.Rect(1);
        ADD_FAILURE();
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "List index (1) out of bounds");
    }
    // Appending a range to itself copies its one rectangle, so the count goes from 1 to 2.
    range.AppendFrom(range);
    EXPECT_EQ(range.Count(), 2);
}

// A name with blanks is refused with code 11, and the range keeps its empty name.
TEST_F(RangesTest, NamesWithBlanksAreRefused) {
    TRange& range = sheet().Ranges().Add();
    EXPECT_XLS_ERROR(range.SetName(u"Итого по акту"), 11,
                     "Invalid range name: \xC8\xF2\xEE\xE3\xEE \xEF\xEE \xE0\xEA\xF2\xF3.");
    EXPECT_EQ(range.Name(), u"");
    range.SetName(u"Итого");
    EXPECT_EQ(sheet().Ranges().Find(u"Итого"), &range);
    // Find compares names with letter case, so a name differing only in case is not found.
    EXPECT_EQ(sheet().Ranges().Find(u"итого"), nullptr);
    // Clearing the name removes the range from lookup by name.
    range.SetName(u"");
    EXPECT_EQ(sheet().Ranges().Find(u"Итого"), nullptr);
}

// Merging rows 1..2 and columns 1..3 creates and flags 6 cells; Unmerge clears the flags but keeps
// the cells.
TEST_F(RangesTest, MergeFlagsEveryCellAndUnmergeClearsThem) {
    TRange& range = sheet().Ranges().Add();
    range.AddRect(1, 2, 1, 3);
    range.Merge();
    EXPECT_TRUE(range.Merged());
    EXPECT_EQ(cells().Count(), 6);
    for (std::int64_t row = 1; row <= 2; ++row)
        for (std::int64_t column = 1; column <= 3; ++column)
            EXPECT_TRUE(cells().Cell(row, column).ExtraFlag());
    range.Unmerge();
    EXPECT_FALSE(range.Merged());
    EXPECT_FALSE(cells().Cell(2, 3).ExtraFlag());
    EXPECT_EQ(cells().Count(), 6);
}

TEST_F(RangesTest, MergeCreatesCellsUpToItsBoundAndBeyondFlagsTheCellsThereAre) {
    // 256 x 256 cells are created; one row more, in a second rectangle, and none are.
    TRange& bounded = sheet().Ranges().Add();
    bounded.AddRect(0, 255, 0, 255);
    // 256 by 256 is 65536 cells, which MergeCreatedCells reports as kMaxMergeCreatedCells.
    EXPECT_EQ(bounded.MergeCreatedCells(), kMaxMergeCreatedCells);
    bounded.Merge();
    EXPECT_EQ(cells().Count(), kMaxMergeCreatedCells);

    TSheet& other = workbook.Sheets().Items(workbook.Sheets().Add(u"Весь лист"));
    other.Cells().Cell(4464, 200).SetValue(Variant::FromInt64(1));
    TRange& whole = other.Ranges().Add();
    whole.AddRect(0, 65535, 0, 255);
    whole.AddRect(0, 0, 0, 0);
    // 65536 rows by 256 columns plus one more rectangle exceeds that bound, so merging creates no
    // cells.
    EXPECT_EQ(whole.MergeCreatedCells(), 0);
    whole.Merge();
    EXPECT_TRUE(whole.Merged());
    EXPECT_EQ(other.Cells().Count(), 1);
    // Over the bound, Merge still flags the one cell that exists.
    EXPECT_TRUE(other.Cells().Find(4464, 200)->ExtraFlag());
}

// 25 cells in a 5 by 5 block; the rectangles clear 2 by 2 = 4 cells and the 5 of row 4, leaving
// 16.
TEST_F(RangesTest, ClearCellsRemovesOnlyTheCellsInside) {
    for (std::int64_t row = 0; row < 5; ++row)
        for (std::int64_t column = 0; column < 5; ++column)
            cells().Cell(row, column).SetValue(Variant::FromInt64(row));
    TRange& range = sheet().Ranges().Add();
    range.AddRect(1, 2, 1, 2);
    range.AddRect(4, 4, 0, 255);
    range.ClearCells();
    EXPECT_EQ(cells().Count(), 25 - 4 - 5);
    EXPECT_EQ(cells().Find(1, 1), nullptr);
    EXPECT_EQ(cells().Find(4, 3), nullptr);
    EXPECT_NE(cells().Find(3, 3), nullptr);
}

// AssignFrom copies the name and appends the source's rectangles to the target's one, giving 2.
TEST_F(RangesTest, AssignFromAppendsTheRectangles) {
    TRange& source = sheet().Ranges().Add();
    source.SetName(u"A");
    source.AddRect(0, 0, 0, 0);
    TRange& target = sheet().Ranges().Add();
    target.AddRect(5, 5, 5, 5);
    target.AssignFrom(source);
    EXPECT_EQ(target.Name(), u"A");
    EXPECT_EQ(target.Count(), 2);
    EXPECT_EQ(sheet().Ranges().Count(), 2);
    // Two ranges now carry the name A, and Find still returns source.
    EXPECT_EQ(sheet().Ranges().Find(u"A"), &source);
}

// A fresh sheet's page setup has no print area and -1 in the title rows and first page number.
TEST_F(RangesTest, PageSetupStartsWithItsDefaultsAndCopiesEveryField) {
    const TPageSetup& fresh = sheet().PageSetup();
    EXPECT_EQ(fresh.TitleRowFirst, -1);
    EXPECT_EQ(fresh.TitleColLast, -1);
    EXPECT_TRUE(fresh.ScaleMode);
    EXPECT_EQ(fresh.Scale, 100);
    EXPECT_EQ(fresh.FirstPageNumber, -1);
    EXPECT_EQ(fresh.Orientation, 1);
    EXPECT_DOUBLE_EQ(fresh.LeftMargin, 0.8);
    EXPECT_DOUBLE_EQ(fresh.TopMargin, 1.0);
    EXPECT_DOUBLE_EQ(fresh.HeaderMargin, 0.5);
    EXPECT_EQ(fresh.PrintArea.Count(), 0);

    TSheet& other = workbook.Sheets().Items(workbook.Sheets().Add(u"Другой"));
    TPageSetup& source = other.PageSetup();
    source.PrintArea.AddRect(0, 20, 0, 9);
    source.TitleRowFirst = 3;
    source.TitleRowLast = 5;
    source.ScaleMode = false;
    source.FitHeight = 0;
    source.FooterLeft = u"&D";
    source.SummaryRowsAbove = true;
    source.CenterHorizontally = true;
    // The target's own print area rectangle is replaced rather than kept, unlike
    // TRange::AssignFrom, so one rectangle remains, equal to the source's.
    sheet().PageSetup().PrintArea.AddRect(1, 1, 1, 1);
    sheet().PageSetup().AssignFrom(source);
    const TPageSetup& copy = sheet().PageSetup();
    EXPECT_EQ(copy.PrintArea.Count(), 1);
    EXPECT_EQ(copy.PrintArea.Rect(0), source.PrintArea.Rect(0));
    EXPECT_EQ(copy.TitleRowFirst, 3);
    EXPECT_EQ(copy.TitleRowLast, 5);
    EXPECT_FALSE(copy.ScaleMode);
    EXPECT_EQ(copy.FitHeight, 0);
    EXPECT_EQ(copy.FooterLeft, u"&D");
    EXPECT_TRUE(copy.SummaryRowsAbove);
    EXPECT_TRUE(copy.CenterHorizontally);
}

TEST_F(RangesTest, PageBreaksAndImagesCheckTheirInput) {
    sheet().PageBreaks().Add(30, 0);
    // Column 256 is refused with code 5, and the list keeps its one page break.
    EXPECT_XLS_ERROR(sheet().PageBreaks().Add(0, 256), 5, "Invalid row or column number.");
    EXPECT_EQ(sheet().PageBreaks().Count(), 1);

    TEasyStream source(std::vector<std::uint8_t>{1, 2, 3, 4, 5});
    // The picture is the 3 bytes starting at offset 1 of the stream, {2, 3, 4}.
    TXLSImage& image = sheet().Images().AddStream(source, 1, 3, 2, 4, 100, 50, 7, 8);
    EXPECT_EQ(image.Stream->Data(), (std::vector<std::uint8_t>{2, 3, 4}));
    EXPECT_EQ(image.Kind, 0);
    // Images added from a stream have Kind 0 and -1 as last column and last row, while OffsetY
    // takes the last argument.
    EXPECT_EQ(image.LastCol, -1);
    EXPECT_EQ(image.LastRow, -1);
    EXPECT_EQ(image.OffsetY, 8);
    // 3 bytes at offset 3 reach past the 5-byte stream, so the call fails with code 15.
    EXPECT_XLS_ERROR(sheet().Images().AddStream(source, 3, 3, 0, 0, 0, 0, 0, 0), 15,
                     "Invalid data. Error in drawing stream. picture of 3 bytes at 3 in a stream of 5");
    TXLSImage& file = sheet().Images().AddFile("logo.png", 1, 2, 3, 4);
    // Images added from a file have Kind 1, Width 0 and take their last row from the last
    // argument.
    EXPECT_EQ(file.Kind, 1);
    EXPECT_EQ(file.Width, 0);
    EXPECT_EQ(file.LastRow, 4);
    EXPECT_EQ(sheet().Images().Count(), 2);
}

}  // namespace
}  // namespace xls::test
