// The comments of a sheet: lookups that create nothing lasting, the pending comment entering the list,
// box defaults by screen density, and cell checks.
#include <gtest/gtest.h>

#include "platform/text_metrics.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/drawing/cell_comments.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/sheets.hpp"
#include "xls/model/size_units.hpp"
#include "xls/model/workbook.hpp"

namespace {

using xls::TCellComment;
using xls::TCellComments;

// Sets the screen density for one test and restores it, with the size constants read from it.
class DensityGuard {
public:
    // The size constants are read again after the density changes, so comments made in the test
    // get boxes for the new density and not for the one that was last read.
    explicit DensityGuard(int dots_per_inch) {
        platform::set_screen_pixels_per_inch(dots_per_inch);
        xls::reset_size_constants();
    }
    // Puts the platform density back and reads the constants again, so later tests see the default
    // box sizes.
    ~DensityGuard() {
        platform::reset_screen_pixels_per_inch();
        xls::reset_size_constants();
    }
};

// Comment(row, col) on an absent cell hands out a pending comment that is not in the list. Setters
// given empty values leave it pending, so Count stays 0 and Find gives nullptr.
TEST(CellComments, AskingForAnAbsentCommentLeavesNoComment) {
    TCellComments comments;
    TCellComment& comment = comments.Comment(3, 4);
    EXPECT_FALSE(comment.InList());
    EXPECT_TRUE(comment.Text().empty());
    comment.SetText(u"");
    comment.SetAuthor(u"");
    comment.SetDescriptor("");
    EXPECT_EQ(comments.Count(), 0u);
    EXPECT_EQ(comments.Find(3, 4), nullptr);
}

// Any setter counts as content: even setting the width to its current value puts the pending
// comment into the list. The same object is then reached through Item, Find and Comment.
TEST(CellComments, ASetterWithContentPutsThePendingCommentIntoTheList) {
    struct Case {
        const char* name;
        void (*set)(TCellComment&);
    };
    for (const Case& c : std::initializer_list<Case>{
             {"text", [](TCellComment& m) { m.SetText(u"Проверено"); }},
             {"author", [](TCellComment& m) { m.SetAuthor(u"Иванов"); }},
             {"descriptor", [](TCellComment& m) { m.SetDescriptor("1-2(size:12;)"); }},
             {"width, same value", [](TCellComment& m) { m.SetWidth(m.Width()); }},
             {"height", [](TCellComment& m) { m.SetHeight(40); }}}) {
        SCOPED_TRACE(c.name);
        TCellComments comments;
        // Row 65535 and column 255 are the largest accepted, as the refused cases below show.
        TCellComment& comment = comments.Comment(65535, 255);
        c.set(comment);
        EXPECT_TRUE(comment.InList());
        ASSERT_EQ(comments.Count(), 1u);
        EXPECT_EQ(&comments.Item(0), &comment);
        EXPECT_EQ(comments.Find(65535, 255), &comment);
        EXPECT_EQ(&comments.Comment(65535, 255), &comment);
        EXPECT_EQ(comment.Row(), 65535);
        EXPECT_EQ(comment.Col(), 255);
    }
}

// Item follows the order in which the comments entered the list, not row and column order. Setting
// text on a listed comment changes it in place, so Count and position stay the same.
TEST(CellComments, ListKeepsInsertionOrderAndFindsByCell) {
    TCellComments comments;
    comments.Comment(10, 1).SetText(u"a");
    comments.Comment(1, 10).SetText(u"b");  // the same key bytes in the other order
    comments.Comment(0, 0).SetText(u"c");
    ASSERT_EQ(comments.Count(), 3u);
    EXPECT_EQ(comments.Item(0).Text(), u"a");
    EXPECT_EQ(comments.Item(1).Text(), u"b");
    EXPECT_EQ(comments.Item(2).Text(), u"c");
    EXPECT_EQ(comments.Find(1, 10)->Text(), u"b");
    EXPECT_EQ(comments.Find(10, 1)->Text(), u"a");
    comments.Comment(1, 10).SetText(u"b2");
    EXPECT_EQ(comments.Count(), 3u);
    EXPECT_EQ(comments.Item(1).Text(), u"b2");
    // Item past the last index throws std::out_of_range rather than an XLS error.
    EXPECT_THROW(comments.Item(3), std::out_of_range);
}

// Asking for a second absent cell while one comment is still pending moves that pending object to
// the new cell. It is not freed, so the first reference still works, and the comment enters the
// list at row 2, column 2.
TEST(CellComments, APendingCommentIsReusedForTheNextAbsentCell) {
    TCellComments comments;
    TCellComment& first = comments.Comment(1, 1);
    TCellComment& second = comments.Comment(2, 2);
    EXPECT_EQ(&first, &second);  // never freed under a caller's reference
    first.SetText(u"x");
    ASSERT_EQ(comments.Count(), 1u);
    EXPECT_EQ(comments.Item(0).Row(), 2);
    EXPECT_EQ(comments.Item(0).Col(), 2);
    EXPECT_EQ(comments.Find(1, 1), nullptr);
    // The next absent cell gets a fresh pending comment with the defaults.
    TCellComment& third = comments.Comment(1, 1);
    EXPECT_NE(&third, &first);
    EXPECT_FALSE(third.InList());
    EXPECT_TRUE(third.Text().empty());
}

// Column 256, row 65536 and a negative row raise XLS error 5. Find on the same kind of cell just
// gives nullptr.
TEST(CellComments, OutOfRangeCellsAreRefused) {
    TCellComments comments;
    EXPECT_XLS_ERROR(comments.Comment(0, 256), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(comments.Comment(65536, 0), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(comments.Comment(-1, 0), 5, "Invalid row or column number.");
    EXPECT_EQ(comments.Find(0, 256), nullptr);
}

// The default box grows with the density: 96 dpi gives 128 by 75 and 120 dpi gives 160 by 100,
// 1.25 times each side.
TEST(CellComments, NewBoxSizeFollowsTheScreenDensity) {
    struct Case {
        int dots_per_inch;
        std::uint16_t width;
        std::uint16_t height;
    };
    for (const Case& c : std::initializer_list<Case>{{96, 128, 75}, {120, 160, 100}}) {
        SCOPED_TRACE(c.dots_per_inch);
        DensityGuard guard(c.dots_per_inch);
        TCellComments comments;
        const TCellComment& comment = comments.Comment(0, 0);
        EXPECT_EQ(comment.Width(), c.width);
        EXPECT_EQ(comment.Height(), c.height);
    }
}

// Clear drops the listed comments and the pending one, so the next Comment gives a new pending
// comment.
TEST(CellComments, ClearFreesEverything) {
    TCellComments comments;
    comments.Comment(1, 1).SetAuthor(u"A");
    comments.Comment(2, 2);
    comments.Clear();
    EXPECT_EQ(comments.Count(), 0u);
    EXPECT_EQ(comments.Find(1, 1), nullptr);
    EXPECT_FALSE(comments.Comment(1, 1).InList());
}

// SheetComments gives the same object on every call. FindSheetComments is nullptr before any use
// and stays so for the untouched second sheet.
TEST(CellComments, ASheetHoldsItsCommentsFromTheFirstUse) {
    xls::TWorkbook workbook(2);
    xls::TSheet& first = workbook.Sheets().Items(0);
    const xls::TSheet& second = workbook.Sheets().Items(1);
    EXPECT_EQ(xls::FindSheetComments(first), nullptr);
    TCellComments& comments = xls::SheetComments(first);
    EXPECT_EQ(&xls::SheetComments(first), &comments);
    comments.Comment(2, 3).SetText(u"x");
    ASSERT_EQ(xls::FindSheetComments(first), &comments);
    EXPECT_EQ(xls::FindSheetComments(first)->Count(), 1u);
    EXPECT_EQ(xls::FindSheetComments(second), nullptr);
    // Comments() reaches the same object, so clearing through it empties the reference held above.
    first.Comments()->Clear();  // as the sheet clears its attachments
    EXPECT_EQ(comments.Count(), 0u);
}

}  // namespace
