// The drawing records byte for byte, both ways: the drawing group of the globals and a sheet's picture
// and comment records are written exactly as annotated here, and reading them back gives the fields.
#include <gtest/gtest.h>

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

// The smallest PNG the picture loader takes: signature and IHDR up to the height, 7 x 5 pixels.
const Bytes kPng = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A,  // signature
                    0x00, 0x00, 0x00, 0x0D, 0x49, 0x48, 0x44, 0x52,  // IHDR, 13 bytes
                    0x00, 0x00, 0x00, 0x07,                          // width
                    0x00, 0x00, 0x00, 0x05};                         // height

const ClientAnchor kPictureAnchor{1, 16, 2, 32, 3, 48, 4, 64};
const ClientAnchor kCommentAnchor{4, 15, 0, 10, 6, 100, 5, 200};

// A picture on sheet 0 and a comment "Hi" by "Ann" on cell B3 of sheet 1.
void build(TMSOData& data) {
    const xls::PictureRef picture = data.AddPicture(kPng);
    data.AddImageShape(0, picture.position, kPictureAnchor);
    data.AddCommentShape(1, 2, 1, kCommentAnchor, u"Hi", u"Ann",
                         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,    // run: character 0, font 0
                          0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // closing run at the length
    data.AssignShapeIds();
}

const Bytes kDrawingGroup = cat({
    {0x0F, 0x00, 0x00, 0xF0, 0xBF, 0x00, 0x00, 0x00},  // DggContainer, 191 bytes
    {0x00, 0x00, 0x06, 0xF0, 0x20, 0x00, 0x00, 0x00},  // FDGG, 32 bytes
    {0x01, 0x08, 0x00, 0x00},                          //   largest shape identifier 2049
    {0x03, 0x00, 0x00, 0x00},                          //   clusters + 1
    {0x04, 0x00, 0x00, 0x00},                          //   shapes + group shapes
    {0x02, 0x00, 0x00, 0x00},                          //   drawings
    {0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},  //   sheet 0: drawing 1, 2 identifiers used
    {0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00},  //   sheet 1: drawing 2, 2 identifiers used
    {0x1F, 0x00, 0x01, 0xF0, 0x5D, 0x00, 0x00, 0x00},  // BStoreContainer, 1 picture, 93 bytes
    {0x62, 0x00, 0x07, 0xF0, 0x55, 0x00, 0x00, 0x00},  //   FBSE, type PNG, 85 bytes
    {0x06, 0x06},                                      //     Windows type, Mac type
    Bytes(16, 0x00),                                   //     identifier
    {0xFF, 0x00},                                      //     tag
    {0x31, 0x00, 0x00, 0x00},                          //     size 49
    {0x01, 0x00, 0x00, 0x00},                          //     reference count
    {0x00, 0x00, 0x00, 0x00},                          //     delay offset
    {0x00, 0x00, 0x00, 0x00},                          //     usage, name length, unused
    {0x00, 0x6E, 0x1E, 0xF0, 0x29, 0x00, 0x00, 0x00},  //     embedded PNG BLIP, 41 bytes
    Bytes(16, 0x00),                                   //       identifier
    {0xFF},                                            //       tag
    kPng,                                              //       the file
    {0x33, 0x00, 0x0B, 0xF0, 0x12, 0x00, 0x00, 0x00},  // FOPT, 3 properties
    {0xBF, 0x00, 0x08, 0x00, 0x08, 0x00},              //   text fitting
    {0x81, 0x01, 0x41, 0x00, 0x00, 0x08},              //   fill colour
    {0xC0, 0x01, 0x40, 0x00, 0x00, 0x08},              //   line colour
    {0x40, 0x00, 0x1E, 0xF1, 0x10, 0x00, 0x00, 0x00},  // SplitMenuColors
    {0x0D, 0x00, 0x00, 0x08, 0x0C, 0x00, 0x00, 0x08},
    {0x17, 0x00, 0x00, 0x08, 0xF7, 0x00, 0x00, 0x10},
});

const Bytes kPictureDrawing = cat({
    {0x0F, 0x00, 0x02, 0xF0, 0x98, 0x00, 0x00, 0x00},  // DgContainer, 152 bytes
    {0x10, 0x00, 0x08, 0xF0, 0x08, 0x00, 0x00, 0x00},  // FDG, drawing 1
    {0x02, 0x00, 0x00, 0x00},                          //   shapes + 1
    {0x01, 0x04, 0x00, 0x00},                          //   largest shape identifier 1025
    {0x0F, 0x00, 0x03, 0xF0, 0x80, 0x00, 0x00, 0x00},  // SpgrContainer, 128 bytes
    {0x0F, 0x00, 0x04, 0xF0, 0x28, 0x00, 0x00, 0x00},  //   SpContainer of the group shape
    {0x01, 0x00, 0x09, 0xF0, 0x10, 0x00, 0x00, 0x00},  //     FSPGR
    Bytes(16, 0x00),
    {0x02, 0x00, 0x0A, 0xF0, 0x08, 0x00, 0x00, 0x00},  //     FSP
    {0x00, 0x04, 0x00, 0x00},                          //       shape identifier 1024
    {0x05, 0x00, 0x00, 0x00},                          //       group, patriarch
    {0x0F, 0x00, 0x04, 0xF0, 0x48, 0x00, 0x00, 0x00},  //   SpContainer of the picture, 72 bytes
    {0xB2, 0x04, 0x0A, 0xF0, 0x08, 0x00, 0x00, 0x00},  //     FSP, picture frame
    {0x01, 0x04, 0x00, 0x00},                          //       shape identifier 1025
    {0x00, 0x0A, 0x00, 0x00},                          //       has anchor, has shape type
    {0x23, 0x00, 0x0B, 0xF0, 0x0E, 0x00, 0x00, 0x00},  //     FOPT, 2 properties, 14 bytes
    {0x04, 0x41, 0x01, 0x00, 0x00, 0x00},              //       pib 1
    {0x05, 0xC1, 0x02, 0x00, 0x00, 0x00},              //       pibName, 2 bytes
    {0x00, 0x00},                                      //       empty name and its terminator
    {0x00, 0x00, 0x10, 0xF0, 0x12, 0x00, 0x00, 0x00},  //     ClientAnchor
    {0x02, 0x00},                                      //       move with cells
    {0x01, 0x00, 0x10, 0x00, 0x02, 0x00, 0x20, 0x00},  //       B, 16/1024; row 3, 32/256
    {0x03, 0x00, 0x30, 0x00, 0x04, 0x00, 0x40, 0x00},  //       D, 48/1024; row 5, 64/256
    {0x00, 0x00, 0x11, 0xF0, 0x00, 0x00, 0x00, 0x00},  //     ClientData
});

const Bytes kPictureObj = {
    0x15, 0x00, 0x12, 0x00,  // ftCmo, 18 bytes
    0x08, 0x00,              //   picture
    0x01, 0x00,              //   object identifier 1
    0x11, 0x60,              //   flags
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x07, 0x00, 0x02, 0x00, 0xFF, 0xFF,  // ftCf
    0x08, 0x00, 0x02, 0x00, 0x01, 0x00,                    // ftPioGrbit
    0x00, 0x00, 0x00, 0x00,                                // ftEnd
};

const Bytes kCommentDrawing = cat({
    {0x0F, 0x00, 0x02, 0xF0, 0xC8, 0x00, 0x00, 0x00},  // DgContainer, 200 bytes
    {0x20, 0x00, 0x08, 0xF0, 0x08, 0x00, 0x00, 0x00},  // FDG, drawing 2
    {0x02, 0x00, 0x00, 0x00},                          //   shapes + 1
    {0x01, 0x08, 0x00, 0x00},                          //   largest shape identifier 2049
    {0x0F, 0x00, 0x03, 0xF0, 0xB0, 0x00, 0x00, 0x00},  // SpgrContainer, 176 bytes
    {0x0F, 0x00, 0x04, 0xF0, 0x28, 0x00, 0x00, 0x00},  //   SpContainer of the group shape
    {0x01, 0x00, 0x09, 0xF0, 0x10, 0x00, 0x00, 0x00},  //     FSPGR
    Bytes(16, 0x00),
    {0x02, 0x00, 0x0A, 0xF0, 0x08, 0x00, 0x00, 0x00},  //     FSP
    {0x00, 0x08, 0x00, 0x00},                          //       shape identifier 2048
    {0x05, 0x00, 0x00, 0x00},                          //       group, patriarch
    {0x0F, 0x00, 0x04, 0xF0, 0x78, 0x00, 0x00, 0x00},  //   SpContainer of the comment, 120 bytes
    {0xA2, 0x0C, 0x0A, 0xF0, 0x08, 0x00, 0x00, 0x00},  //     FSP, text box
    {0x01, 0x08, 0x00, 0x00},                          //       shape identifier 2049
    {0x00, 0x0A, 0x00, 0x00},                          //       has anchor, has shape type
    {0x93, 0x00, 0x0B, 0xF0, 0x36, 0x00, 0x00, 0x00},  //     FOPT, 9 properties, 54 bytes
    {0x80, 0x00, 0xE8, 0x1A, 0xED, 0x00},              //       lTxid
    {0xBF, 0x00, 0x08, 0x00, 0x08, 0x00},              //       text fitting
    {0x58, 0x01, 0x00, 0x00, 0x00, 0x00},              //       connection sites
    {0x81, 0x01, 0x50, 0x00, 0x00, 0x08},              //       fill colour
    {0x83, 0x01, 0x50, 0x00, 0x00, 0x08},              //       fill back colour
    {0xBF, 0x01, 0x10, 0x00, 0x11, 0x00},              //       fill flags
    {0x01, 0x02, 0x00, 0x00, 0x00, 0x00},              //       shadow colour
    {0x3F, 0x02, 0x03, 0x00, 0x03, 0x00},              //       shadow flags
    {0xBF, 0x03, 0x02, 0x00, 0x0A, 0x00},              //       hidden
    {0x00, 0x00, 0x10, 0xF0, 0x12, 0x00, 0x00, 0x00},  //     ClientAnchor
    {0x02, 0x00},                                      //       move with cells
    {0x04, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x0A, 0x00},  //       E, 15/1024; row 1, 10/256
    {0x06, 0x00, 0x64, 0x00, 0x05, 0x00, 0xC8, 0x00},  //       G, 100/1024; row 6, 200/256
    {0x00, 0x00, 0x11, 0xF0, 0x00, 0x00, 0x00, 0x00},  //     ClientData
});

const Bytes
    kCommentObj =
        {
            0x15, 0x00, 0x12, 0x00,  // ftCmo, 18 bytes
            0x19, 0x00,              //   comment
            0x01, 0x00,              //   object identifier 1
            0x11, 0x40,              //   flags
            0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
            0x00, 0x00, 0x00, 0x0D, 0x00, 0x16, 0x00,  // ftNts, 22 bytes
            0x38, 0x98, 0xEB, 0x79, 0x19, 0x2D, 0x92, 0x42, 0xBE,
            0x49, 0x77, 0x64, 0xE2, 0xC4, 0x18, 0xED, 0x00, 0x00,  //   not shared
            0x10, 0x00, 0x00, 0x00,                                //   unused
            0x00, 0x00, 0x00, 0x00,                                // ftEnd
};

const Bytes kClientTextbox = {0x00, 0x00, 0x0D, 0xF0, 0x00, 0x00, 0x00, 0x00};

const Bytes kTxo = {
    0x12, 0x02,                          // left, top, locked text
    0x00, 0x00,                          // rotation
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // reserved
    0x02, 0x00,                          // 2 characters
    0x10, 0x00,                          // 16 bytes of runs
    0x00, 0x00, 0x00, 0x00,              // no font for an empty text, no formula
};

const Bytes kText = {0x01, 0x48, 0x00, 0x69, 0x00};  // UTF-16 "Hi"

const Bytes kRuns = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,   // character 0, font 0
                     0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};  // closing run

const Bytes kNote = {
    0x02, 0x00,                          // row 3
    0x01, 0x00,                          // column B
    0x00, 0x00,                          // hidden
    0x01, 0x00,                          // object identifier 1
    0x03, 0x00,                          // author, 3 characters
    0x01,                                // UTF-16
    0x41, 0x00, 0x6E, 0x00, 0x6E, 0x00,  // "Ann"
    0x00,                                // unused
};

namespace dr = xls::drawing_records;

TEST(MSODataRecords, DrawingGroupIsWrittenExactly) {
    TMSOData data;
    build(data);
    EXPECT_EQ(data.DrawingGroupData(), kDrawingGroup);
}

TEST(MSODataRecords, PictureSheetRecordsAreWrittenExactly) {
    TMSOData data;
    build(data);
    const std::vector<DrawingRecord> expected{{xls::kMSODRAWING, kPictureDrawing}, {xls::kOBJ, kPictureObj}};
    EXPECT_EQ(data.SheetDrawingRecords(0), expected);
}

TEST(MSODataRecords, CommentSheetRecordsAreWrittenExactly) {
    TMSOData data;
    build(data);
    const std::vector<DrawingRecord> expected{{xls::kMSODRAWING, kCommentDrawing},
                                              {xls::kOBJ, kCommentObj},
                                              {xls::kMSODRAWING, kClientTextbox},
                                              {xls::kTXO, kTxo, u"Hi", kRuns},
                                              {xls::kNOTE, kNote}};
    EXPECT_EQ(data.SheetDrawingRecords(1), expected);
}

TEST(MSODataRecords, NothingForAWorkbookOrSheetWithoutShapes) {
    TMSOData data;
    data.AssignShapeIds();
    EXPECT_TRUE(data.DrawingGroupData().empty());
    build(data);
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
    data.ReadDrawingGroup(kDrawingGroup);
    data.ReadDrawing(kPictureDrawing, 0);
    data.ReadObj(kPictureObj);
    data.ReadDrawing(kCommentDrawing, 1);
    data.ReadObj(kCommentObj);
    data.ReadDrawing(kClientTextbox, 1);
    data.ReadTextPart(kTxo, 0);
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
    EXPECT_EQ(comment.ObjectId, 1);
    EXPECT_EQ(comment.Anchor, kCommentAnchor);
    EXPECT_EQ(comment.Row, 2);
    EXPECT_EQ(comment.Col, 1);
    EXPECT_EQ(comment.Text, u"Hi");
    EXPECT_EQ(comment.Author, u"Ann");
    EXPECT_EQ(comment.Runs, kRuns);
    EXPECT_EQ(data.FindShape(1, 1), 1);
    EXPECT_EQ(data.FindShape(1, 2), -1);
}

}  // namespace
