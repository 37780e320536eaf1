// Rows and columns: sizes in two units and their density constants, hidden flags, outline grouping,
// row and column deletion with the cells and ranges that follow, and column autofit.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"

namespace xls::test {
namespace {

using RowsColumnsTest = ModelTest;

// Each case sets the screen density, rebuilds the constants and then checks them and the default
// sizes of a new workbook.
TEST_F(RowsColumnsTest, SizeConstantsFollowTheScreenDensity) {
    struct Case {
        int dpi;
        SizeConstants expected;
    };
    for (const Case& c : {Case{96, {64, 17, 7, 5, 0.0834, 0.75}}, Case{120, {80, 22, 9, 7, 0.0626, 0.6}},
                          Case{72, {80, 22, 9, 7, 0.0626, 0.6}}}) {
        SCOPED_TRACE(c.dpi);
        platform::set_screen_pixels_per_inch(c.dpi);
        reset_size_constants();
        const SizeConstants& k = size_constants();
        EXPECT_EQ(k.default_column_px, c.expected.default_column_px);
        EXPECT_EQ(k.default_row_px, c.expected.default_row_px);
        EXPECT_EQ(k.c, c.expected.c);
        EXPECT_EQ(k.e, c.expected.e);
        EXPECT_EQ(k.f, c.expected.f);
        EXPECT_EQ(k.points_per_pixel, c.expected.points_per_pixel);
        // The workbook is built after the reset, so its default column and row sizes come from the
        // new constants.
        TWorkbook book(1);
        EXPECT_EQ(book.Sheets().Items(0).Columns().Item(0).SizePx(), c.expected.default_column_px);
        EXPECT_EQ(book.Sheets().Items(0).Rows().Item(0).SizePx(), c.expected.default_row_px);
    }
}

TEST_F(RowsColumnsTest, ColumnWidthsConvertBetweenCharactersAndPixels) {
    struct Case {
        double characters;
        std::int32_t pixels;
    };
    // At 96 dpi: w >= 1 gives w * 7 + 5, narrower widths w / 0.0834.
    for (const Case& c : {Case{8.43, 64}, Case{1, 12}, Case{0.5, 6}, Case{0, 0}, Case{20, 145}}) {
        SCOPED_TRACE(c.characters);
        TColumn& column = sheet().Columns().Item(1);
        column.SetWidth(c.characters);
        EXPECT_EQ(column.SizePx(), c.pixels);
        // The width reads back as set rather than as recomputed from pixels.
        EXPECT_DOUBLE_EQ(column.Width(), c.characters);
    }
    TColumn& column = sheet().Columns().Item(2);
    column.SetWidthPx(64);
    // 64 pixels gives (64 - 5) / 7 characters.
    EXPECT_DOUBLE_EQ(column.Width(), 59.0 / 7);
    column.SetWidthPx(10);  // 11 pixels or fewer: pixels * 0.0834
    EXPECT_DOUBLE_EQ(column.Width(), 10 * 0.0834);
    EXPECT_TRUE(column.CustomSize());
    column.ClearCustomSize();
    EXPECT_FALSE(column.CustomSize());
}

// Rows start at 12.75 points, and setting that same height does not register the row.
TEST_F(RowsColumnsTest, RowHeightsConvertBetweenPointsAndPixels) {
    TRow& row = sheet().Rows().Item(0);
    EXPECT_DOUBLE_EQ(row.Height(), 12.75);
    EXPECT_FALSE(row.Registered());
    row.SetHeight(12.75);  // unchanged: stays transient
    EXPECT_FALSE(row.Registered());
    row.SetHeight(30);
    EXPECT_TRUE(row.Registered());
    // 30 points at 0.75 points per pixel is 40 pixels.
    EXPECT_EQ(row.HeightPx(), 40);
    EXPECT_TRUE(row.CustomSize());
    row.SetHidden(true);
    EXPECT_EQ(row.HeightPx(), 0);
    // A hidden row reports 0 pixels in HeightPx, while SizePx keeps the 40 it had.
    EXPECT_EQ(row.SizePx(), 40);
}

TEST_F(RowsColumnsTest, HiddenRecordsCanBeShownAgain) {
    TColumn& column = sheet().Columns().Item(3);
    // Showing a column that is not hidden changes nothing, so it stays unregistered.
    column.SetHidden(false);
    EXPECT_FALSE(column.Registered());
    column.SetHidden(true);
    EXPECT_TRUE(column.Registered());
    EXPECT_EQ(column.WidthPx(), 0);
    column.SetHidden(false);
    EXPECT_FALSE(column.Hidden());
    // Showing it again brings back the 64-pixel default width.
    EXPECT_EQ(column.WidthPx(), 64);
}

TEST_F(RowsColumnsTest, GroupingStopsAtLevelSeven) {
    // Grouping rows 2..4 registers those 3 rows.
    sheet().GroupRows(2, 4);
    EXPECT_EQ(sheet().Rows().Count(), 3);
    // Nine calls on column 1 leave it at level 7, because the grouping stops there.
    for (int i = 0; i < 9; ++i) sheet().GroupColumns(1, 1);
    EXPECT_EQ(sheet().Columns().Item(1).OutlineLevel(), 7);
    EXPECT_EQ(sheet().Rows().Item(3).OutlineLevel(), 1);
    EXPECT_EQ(sheet().Rows().Item(5).OutlineLevel(), 0);
    // Setting level 8 directly is refused with code 4.
    EXPECT_XLS_ERROR(sheet().Rows().Item(0).SetOutlineLevel(8), 4, "Invalid cell property value.");
}

TEST_F(RowsColumnsTest, RecordsOutsideTheSheetAreRefused) {
    EXPECT_XLS_ERROR(sheet().Rows().Item(65536), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(sheet().Columns().Item(256), 5, "Invalid row or column number.");
    // Exists answers false for a row outside the sheet instead of throwing.
    EXPECT_FALSE(sheet().Rows().Exists(65536));
}

TEST_F(RowsColumnsTest, ResetKeepsTheOutlineLevelAndCollapsedFlag) {
    TRow& row = sheet().Rows().Item(7);
    row.SetHeight(40);
    row.SetHidden(true);
    row.SetBold(true);
    row.Group();
    row.SetCollapsed(true);
    // Reset clears height, hidden flag, custom size and format, but keeps the outline level and
    // the collapsed flag, and the row stays registered.
    row.Reset();
    EXPECT_TRUE(row.Collapsed());
    EXPECT_DOUBLE_EQ(row.Height(), 12.75);
    EXPECT_FALSE(row.Hidden());
    EXPECT_FALSE(row.CustomSize());
    EXPECT_EQ(row.XFIndex(), static_cast<std::uint32_t>(workbook.XFs().DefaultIndex()));
    EXPECT_EQ(row.OutlineLevel(), 1);
    EXPECT_TRUE(row.Registered());
}

TEST_F(RowsColumnsTest, TheCollapsedFlagAloneRegistersARecord) {
    // A collapsed group's flag sits on the summary row below it, which often has nothing else.
    sheet().Rows().Item(5).SetCollapsed(false);
    EXPECT_FALSE(sheet().Rows().Exists(5));
    sheet().Rows().Item(5).SetCollapsed(true);
    sheet().Columns().Item(3).SetCollapsed(true);
    EXPECT_TRUE(sheet().Rows().Exists(5));
    EXPECT_TRUE(sheet().Columns().Exists(3));
    EXPECT_TRUE(sheet().Columns().Item(3).Collapsed());
    // Setting column 3 leaves column 4 unaffected.
    EXPECT_FALSE(sheet().Columns().Item(4).Collapsed());
}

// Rows 0..30 hold their number, rows 20..30 are 20 + row points high and bold.
class DeleteRowsTest : public ModelTest {
protected:
    // 31 rows, each with a number in column 0 and text in column 2, so 62 cells.
    DeleteRowsTest() {
        for (std::int64_t row = 0; row <= 30; ++row) {
            cells().Cell(row, 0).SetValue(Variant::FromInt64(row));
            cells().Cell(row, 2).SetValue(Variant::FromOleStr(u"r" + u16(std::to_string(row))));
        }
        for (std::int64_t row = 20; row <= 30; ++row) {
            sheet().Rows().Item(row).SetHeight(static_cast<double>(20 + row));
            // The row's bold setting reaches its registered cells, which the move test checks
            // after the rows shift.
            sheet().Rows().Item(row).SetBold(true);
        }
    }
    // Merges rows first_row..last_row over columns 0..1, creating and flagging cells in both
    // columns.
    TRange& merged(std::int64_t first_row, std::int64_t last_row) {
        TRange& range = sheet().Ranges().Add();
        range.AddRect(first_row, last_row, 0, 1);
        range.Merge();
        return range;
    }
};

TEST_F(DeleteRowsTest, RowsBelowMoveUpWithTheirRecordsAndCells) {
    // Deleting rows 4..19 removes 16 rows, so old row r >= 20 becomes row r - 16.
    sheet().Rows().DeleteRows(4, 19);
    for (std::int64_t row = 0; row <= 14; ++row) {
        SCOPED_TRACE(row);
        // For example, new row 4 holds old row 20, which was 40 points high.
        const std::int64_t old = row < 4 ? row : row + 16;
        ASSERT_NE(cells().Find(row, 0), nullptr);
        EXPECT_EQ(cells().Find(row, 0)->Value().IntegerValue(), old);
        EXPECT_EQ(cells().Find(row, 2)->Value().OleStrValue(), u"r" + u16(std::to_string(old)));
        if (old >= 20) {
            EXPECT_DOUBLE_EQ(sheet().Rows().Item(row).Height(), static_cast<double>(20 + old));
            EXPECT_TRUE(sheet().Rows().Item(row).Bold());
            EXPECT_TRUE(cells().Find(row, 0)->Bold());
        }
    }
    // 31 - 16 = 15 rows remain, each with 2 cells.
    EXPECT_EQ(cells().Count(), 15 * 2);
    EXPECT_EQ(cells().Find(15, 0), nullptr);
    // Row records move too; no record arrives at rows 20 and 30 because old rows 36 and 46 had
    // none.
    EXPECT_FALSE(sheet().Rows().Exists(20));
    EXPECT_FALSE(sheet().Rows().Exists(30));
}

TEST_F(DeleteRowsTest, RangesFollowTheDeletedRows) {
    struct Case {
        std::int64_t first_row;
        std::int64_t last_row;
        bool kept;
        std::uint16_t new_first;
        std::uint16_t new_last;
    };
    // With rows 4..19 deleted, a range ending at 25 ends at 9, and 10..25 keeps only 20..25, which
    // become 4..9.
    const Case cases[] = {
        {2, 25, true, 2, 9},    // spans the deleted rows: shrinks
        {5, 10, false, 0, 0},   // inside the deleted rows: gone
        {0, 3, true, 0, 3},     // above: stays
        {22, 28, true, 6, 12},  // below: moves up
        {2, 10, true, 2, 3},    // reaches into the deleted rows: cut
        {10, 25, true, 4, 9},   // starts in the deleted rows: keeps its surviving rows
        {4, 19, false, 0, 0},   // exactly the deleted rows
    };
    for (const Case& c : cases) merged(c.first_row, c.last_row);
    sheet().Rows().DeleteRows(4, 19);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(std::to_string(c.first_row) + ".." + std::to_string(c.last_row));
        const TRange& range = sheet().Ranges().Items(static_cast<std::int32_t>(i));
        ASSERT_EQ(range.Count(), c.kept ? 1 : 0);
        if (!c.kept) continue;
        EXPECT_EQ(range.Rect(0).FirstRow, c.new_first);
        EXPECT_EQ(range.Rect(0).LastRow, c.new_last);
        EXPECT_TRUE(range.Merged());
        for (std::int64_t row = c.new_first; row <= c.new_last; ++row)
            EXPECT_TRUE(cells().Cell(row, 1).ExtraFlag());
    }
}

// If upper cleared its flags at 22..24 after lower had set them there, lower's cells would lose
// them.
TEST_F(DeleteRowsTest, AMergedAreaMovingOntoAnothersOldPlaceKeepsItsFlags) {
    TRange& lower = merged(38, 40);  // moves to 22..24, where `upper` was
    TRange& upper = merged(22, 24);  // moves to 6..8
    sheet().Rows().DeleteRows(4, 19);
    EXPECT_EQ(lower.Rect(0).FirstRow, 22);
    EXPECT_EQ(upper.Rect(0).FirstRow, 6);
    for (std::int64_t row : {6, 7, 8, 22, 23, 24}) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(cells().Cell(row, 0).ExtraFlag());
        EXPECT_TRUE(cells().Cell(row, 1).ExtraFlag());
    }
    // The old place of lower is no longer flagged.
    EXPECT_FALSE(cells().Cell(38, 0).ExtraFlag());
}

TEST_F(DeleteRowsTest, NothingHappensWhenLastIsBeforeFirst) {
    merged(2, 25);
    // A last row below the first row deletes nothing and moves neither cells nor ranges.
    sheet().Rows().DeleteRows(10, 9);
    EXPECT_EQ(cells().Find(30, 0)->Value().IntegerValue(), 30);
    EXPECT_EQ(sheet().Ranges().Items(0).Rect(0).LastRow, 25);
}

// The hidden flag moves with its row record: deleting 20..21 shifts everything by 2.
TEST_F(DeleteRowsTest, HiddenRowsDoNotHideTheRowsMovingIntoTheirPlace) {
    sheet().Rows().Item(22).SetHidden(true);
    sheet().Rows().DeleteRows(20, 21);
    EXPECT_TRUE(sheet().Rows().Item(20).Hidden());   // old row 22
    EXPECT_FALSE(sheet().Rows().Item(22).Hidden());  // old row 24
}

TEST_F(DeleteRowsTest, RowsAtTheEndOfTheSheetMoveToo) {
    cells().Cell(65535, 3).SetValue(Variant::FromInteger(9));
    sheet().Rows().Item(65535).SetHeight(50);
    // Deleting row 0 shifts every row by one, including the last row of the sheet, which is left
    // empty.
    sheet().Rows().DeleteRows(0, 0);
    EXPECT_EQ(cells().Find(65534, 3)->Value().IntegerValue(), 9);
    EXPECT_EQ(cells().Find(65535, 3), nullptr);
    EXPECT_DOUBLE_EQ(sheet().Rows().Item(65534).Height(), 50);
    EXPECT_EQ(cells().Find(0, 0)->Value().IntegerValue(), 1);
}

// Cells listed out of the order of their places: a cell whose place another cell takes before it has
// moved itself still moves what it held, and the list keeps the order a move in list order gives (the
// cells that take a place no cell had join the end), which is the order the writer saves them in.
TEST(CellBlockMove, CellsListedOutOfOrderMoveWhatTheyHeld) {
    TWorkbook workbook{1};
    TCells& cells = workbook.Sheets().Items(0).Cells();
    // 36 lands on (20, 0), a place a cell held, and keeps its first spot in the list.
    cells.Cell(36, 0).SetValue(Variant::FromInt64(36));  // moves onto (20, 0) before that cell has moved
    cells.Cell(20, 0).SetValue(Variant::FromInt64(20));
    cells.Cell(20, 0).SetHyperlink(u"https://example.org/20");
    cells.Cell(21, 1).SetValue(Variant::FromOleStr(u"b21"));
    cells.Cell(2, 0).SetValue(Variant::FromInt64(2));  // above the deleted rows: stays
    cells.Cell(5, 0).SetValue(Variant::FromInt64(5));  // in the deleted rows: goes
    workbook.Sheets().Items(0).Rows().DeleteRows(4, 19);

    struct Expected {
        std::uint16_t row;
        std::uint16_t column;
        std::int64_t number;  // -1: the text "b21"
        bool link;
    };
    // (2, 0) stays; 20 and b21 land on (4, 0) and (5, 1), which held no cell, so they join the
    // end; (5, 0) is gone.
    const Expected expected[] = {{20, 0, 36, false}, {2, 0, 2, false}, {4, 0, 20, true}, {5, 1, -1, false}};
    ASSERT_EQ(cells.Count(), static_cast<std::int32_t>(std::size(expected)));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        const TCell& cell = cells.Items(static_cast<std::int32_t>(i));
        EXPECT_EQ(cell.Row(), e.row);
        EXPECT_EQ(cell.Col(), e.column);
        if (e.number >= 0) {
            EXPECT_EQ(cell.Value().IntegerValue(), e.number);
        } else {
            EXPECT_EQ(cell.Value().OleStrValue(), u"b21");
        }
        // The hyperlink travels with its cell to (4, 0).
        EXPECT_EQ(cell.Hyperlink(), e.link ? u"https://example.org/20" : u"");
    }
    EXPECT_EQ(cells.Find(36, 0), nullptr);
    EXPECT_EQ(cells.Find(21, 1), nullptr);
}

TEST_F(RowsColumnsTest, DeleteColumnsMovesCellsRecordsAndRanges) {
    // Cells at columns 0, 5, ..., 255 in row 1.
    for (std::int64_t column = 0; column <= 255; column += 5)
        cells().Cell(1, column).SetValue(Variant::FromInt64(column));
    sheet().Columns().Item(10).SetWidth(20);
    sheet().Columns().Item(3).SetWidth(3);
    TRange& named = sheet().Ranges().Add();
    named.SetName(u"Итог");
    named.AddRect(0, 5, 1, 12);  // columns 1..12 lose 2..4
    named.AddRect(0, 5, 250, 255);
    // Deleting columns 2..4 shifts every column from 5 on left by 3: 5 goes to 2, 255 to 252, and
    // column 10's width goes to column 7.
    sheet().Columns().DeleteColumns(2, 4);
    EXPECT_EQ(cells().Find(1, 2)->Value().IntegerValue(), 5);
    EXPECT_EQ(cells().Find(1, 252)->Value().IntegerValue(), 255);
    EXPECT_EQ(cells().Find(1, 255), nullptr);
    EXPECT_DOUBLE_EQ(sheet().Columns().Item(7).Width(), 20);
    // Column 3 now holds old column 6's record, which had no custom width.
    EXPECT_FALSE(sheet().Columns().Item(3).CustomSize());  // reset: it lay in the deleted span
    ASSERT_EQ(named.Count(), 2);
    EXPECT_EQ(named.Rect(0).FirstCol, 1);
    // Columns 1..12 lose 3 inside columns, ending at 9; 250..255 moves to 247..252.
    EXPECT_EQ(named.Rect(0).LastCol, 9);
    EXPECT_EQ(named.Rect(1).FirstCol, 247);
    EXPECT_EQ(named.Rect(1).LastCol, 252);
    EXPECT_FALSE(named.Merged());
    // A last column of 256 is refused with code 5.
    EXPECT_XLS_ERROR(sheet().Columns().DeleteColumns(2, 256), 5, "Invalid row or column number.");
}

class AutoFitTest : public ModelTest {
protected:
    TCell& text(std::int64_t row, std::int64_t column, std::u16string value) {
        TCell& cell = cells().Cell(row, column);
        cell.SetValue(Variant::FromOleStr(std::move(value)));
        return cell;
    }
    // The width in pixels that the autofit result is read from.
    std::int32_t width(std::int64_t column) { return sheet().Columns().Item(column).SizePx(); }
};

// Column 0's exact width depends on the measured text, so only its bounds are checked.
TEST_F(AutoFitTest, ColumnsTakeTheirWidestTextWithinTheLimit) {
    sheet().Columns().Item(0).SetWidthPx(300);
    text(0, 0, u"ab");
    text(1, 0, u"abcdef");
    text(0, 1, u"Очень длинный текст, шире любого столбца по умолчанию");
    text(0, 2, u"x");
    text(0, 4, u"не в диапазоне");
    // Autofits columns 0..3 with a 200-pixel maximum.
    sheet().Columns().AutoFitColumns(0, 3, 200, 0, 10);
    const std::int32_t narrowed = width(0);
    EXPECT_LT(narrowed, 300);  // shorter texts narrow a column
    EXPECT_GT(narrowed, 12);
    EXPECT_EQ(width(1), 200);  // capped at the maximum width
    EXPECT_EQ(width(2), 12);   // the smallest extent
    EXPECT_EQ(width(3), 64);   // no text: unchanged
    EXPECT_EQ(width(4), 64);   // outside first..last
    EXPECT_TRUE(sheet().Columns().Item(0).CustomSize());
}

// With 0 and 10 as the last two arguments, the text in row 50 does not count.
TEST_F(AutoFitTest, WrappedMergedAndOutOfRowsCellsDoNotCount) {
    text(0, 0, u"длинный перенесённый текст").SetWrapText(true);
    text(0, 1, u"короткий").SetWrapText(true);
    text(0, 2, u"объединённый текст").SetExtraFlag(true);
    text(50, 3, u"строка вне диапазона");
    sheet().Columns().AutoFitColumns(0, 255, 1000, 0, 10);
    EXPECT_EQ(width(0), 64);  // a wrapped text wider than its column keeps the width
    // A wrapped text wider than its column leaves column 0 unregistered.
    EXPECT_FALSE(sheet().Columns().Exists(0));
    EXPECT_LT(width(1), 64);  // a wrapped text that fits still counts
    // A cell with ExtraFlag set is left out, so column 2 keeps its default.
    EXPECT_EQ(width(2), 64);
    EXPECT_EQ(width(3), 64);
}

}  // namespace
}  // namespace xls::test
