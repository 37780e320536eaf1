// The drawing records byte for byte, both ways: the drawing group of the globals and a sheet's picture
// and comment records are written exactly as annotated in drawing_records_fixture.hpp, and reading them
// back gives the fields.
#include <gtest/gtest.h>

#include "drawing_records_fixture.hpp"
#include "drawing_test_util.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"

namespace {

using drawing_test::Bytes;
using drawing_test::cat;
using xls::ClientAnchor;
using xls::DrawingRecord;
using xls::TMSOData;

using namespace drawing_fixture;

namespace dr = xls::drawing_records;

TEST(MSODataRecords, DrawingGroupIsWrittenExactly) {
    TMSOData data;
    // `build` fills the data that every write test compares with the annotated fixture bytes.
    build(data);
    EXPECT_EQ(data.DrawingGroupData(), kDrawingGroup);
}

TEST(MSODataRecords, PictureSheetRecordsAreWrittenExactly) {
    TMSOData data;
    build(data);
    // Sheet 0 holds the picture: its MSODRAWING, then its OBJ.
    const std::vector<DrawingRecord> expected{{xls::kMSODRAWING, kPictureDrawing}, {xls::kOBJ, kPictureObj}};
    EXPECT_EQ(data.SheetDrawingRecords(0), expected);
}

TEST(MSODataRecords, CommentSheetRecordsAreWrittenExactly) {
    TMSOData data;
    build(data);
    // The comment's own MSODRAWING and OBJ come first, then a separate MSODRAWING for the text
    // box. The TXO record carries its text and runs, and the NOTE comes last.
    const std::vector<DrawingRecord> expected{{xls::kMSODRAWING, kCommentDrawing},
                                              {xls::kOBJ, kCommentObj},
                                              {xls::kMSODRAWING, kClientTextbox},
                                              {xls::kTXO, kTxo, u"Hi", kRuns},
                                              {xls::kNOTE, kNote}};
    EXPECT_EQ(data.SheetDrawingRecords(1), expected);
}

TEST(MSODataRecords, NothingForAWorkbookOrSheetWithoutShapes) {
    TMSOData data;
    // Assigning ids with no shapes still leaves no drawing group to write.
    data.AssignShapeIds();
    EXPECT_TRUE(data.DrawingGroupData().empty());
    build(data);
    // After `build`, sheet 2 has no shapes and gets no records.
    EXPECT_TRUE(data.SheetDrawingRecords(2).empty());
}

TEST(MSODataRecords, DrawingGroupReadsBackItsPicture) {
    TMSOData data;
    data.ReadDrawingGroup(kDrawingGroup);
    ASSERT_EQ(data.BlipCount(), 1u);
    const xls::TMSOBLIP& blip = data.Blip(0);
    EXPECT_EQ(blip.BlipType, dr::kBlipPNG);
    EXPECT_FALSE(blip.Empty);
    EXPECT_EQ(blip.Data, kPng);
    EXPECT_TRUE(blip.FileName.empty());
}

TEST(MSODataRecords, SheetRecordsReadBackTheirShapes) {
    TMSOData data;
    // The reads follow the same order in which the records are written.
    data.ReadDrawingGroup(kDrawingGroup);
    data.ReadDrawing(kPictureDrawing, 0);
    data.ReadObj(kPictureObj);
    data.ReadDrawing(kCommentDrawing, 1);
    data.ReadObj(kCommentObj);
    data.ReadDrawing(kClientTextbox, 1);
    data.ReadTextPart(kTxo, 0);
    // After the TXO, the text part and the runs are still pending. Once the runs are read, nothing
    // is pending.
    EXPECT_TRUE(data.TextPartPending());
    data.ReadTextPart(kText, 1);
    data.ReadTextPart(kRuns, 2);
    EXPECT_FALSE(data.TextPartPending());
    data.ReadNote(kNote, 1);
    // Read: the group shapes of both sheets, the picture and the comment; the group shapes go.
    EXPECT_EQ(data.ShapeCount(), 4u);
    data.FinishRead();
    ASSERT_EQ(data.ShapeCount(), 2u);

    ASSERT_EQ(data.Shape(0).Kind(), xls::ShapeKind::Image);
    const auto& picture = static_cast<const xls::TMSOShapeImage&>(data.Shape(0));
    EXPECT_EQ(picture.Sheet, 0);
    EXPECT_EQ(picture.ShapeId, 1025);
    EXPECT_EQ(picture.ObjectId, 1);
    EXPECT_EQ(picture.BlipNumber, 1);
    EXPECT_EQ(picture.Anchor, kPictureAnchor);

    ASSERT_EQ(data.Shape(1).Kind(), xls::ShapeKind::Comment);
    const auto& comment = static_cast<const xls::TMSOShapeComment&>(data.Shape(1));
    EXPECT_EQ(comment.Sheet, 1);
    EXPECT_EQ(comment.ShapeId, 2049);
    // Object ids count per sheet, so the comment on sheet 1 and the picture on sheet 0 both have
    // 1.
    EXPECT_EQ(comment.ObjectId, 1);
    EXPECT_EQ(comment.Anchor, kCommentAnchor);
    EXPECT_EQ(comment.Row, 2);
    EXPECT_EQ(comment.Col, 1);
    EXPECT_EQ(comment.Text, u"Hi");
    EXPECT_EQ(comment.Author, u"Ann");
    EXPECT_EQ(comment.Runs, kRuns);
    // FindShape looks a shape up by sheet and object id. It returns the index, 1 for the comment,
    // and -1 when nothing matches.
    EXPECT_EQ(data.FindShape(1, 1), 1);
    EXPECT_EQ(data.FindShape(1, 2), -1);
}

}  // namespace
