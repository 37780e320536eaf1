// Drawing records that LibreOffice wrote (make_libreoffice_fixture.py): a comment, a picture, a
// rectangle and a text box. Dispatched as the workbook reader does, only the picture and the comment
// remain.
#include <gtest/gtest.h>

#include <algorithm>

#include "drawing_test_util.hpp"
#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"
#include "xls/drawing/picture_format.hpp"

namespace {

using drawing_test::Bytes;
namespace dr = xls::drawing_records;

// One record cut out of a BIFF stream: its 16-bit type and its body, without the four-byte header.
struct Record {
    std::uint16_t type;
    Bytes data;
};

// Each record is read as a little-endian 16-bit type, a 16-bit length and that many body bytes.
// The loop stops once fewer than four bytes remain, so a shorter tail is dropped.
std::vector<Record> records_of(const Bytes& stream) {
    std::vector<Record> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::uint16_t type = platform::load_le16(std::span(stream).subspan(at));
        const std::uint16_t length = platform::load_le16(std::span(stream).subspan(at + 2));
        EXPECT_LE(at + 4 + length, stream.size());
        records.push_back({type, Bytes(stream.begin() + static_cast<std::ptrdiff_t>(at + 4),
                                       stream.begin() + static_cast<std::ptrdiff_t>(at + 4 + length))});
        // The next header follows the body. For example, a body of length 18 moves `at` on by 22
        // bytes.
        at += 4 + std::size_t{length};
    }
    return records;
}

// The reader's dispatch: the drawing group with its continuations; per sheet MSODRAWING, OBJ, the TXO
// with the CONTINUE records of its text and runs, and NOTE.
void read_drawings(xls::TMSOData& data, const std::vector<Record>& records) {
    // `sheet` starts at -1, so the globals' BOF makes it 0 and the first worksheet's BOF makes it
    // 1. For that reason every sheet call below passes `sheet - 1`, which gives 0 for the first
    // worksheet.
    std::int32_t sheet = -1;
    // `text_part` is 0 when a CONTINUE belongs to no TXO. It is 1 when the next CONTINUE carries
    // the comment text, and 2 when it carries the runs.
    int text_part = 0;
    Bytes group;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // Any other record breaks a TXO's chain, so a later CONTINUE is not mistaken for its text.
        if (r.type != xls::kCONTINUE) text_part = 0;
        switch (r.type) {
            case xls::kBOF:
                ++sheet;
                break;
            case xls::kMSODRAWINGGROUP:
                group = r.data;
                // A drawing group larger than one record goes on in CONTINUE or further
                // MSODRAWINGGROUP records. Their bodies are appended, and the joined bytes are
                // read once.
                while (i + 1 < records.size() && (records[i + 1].type == xls::kCONTINUE ||
                                                  records[i + 1].type == xls::kMSODRAWINGGROUP)) {
                    ++i;
                    group.insert(group.end(), records[i].data.begin(), records[i].data.end());
                }
                data.ReadDrawingGroup(group);
                break;
            case xls::kMSODRAWING:
                data.ReadDrawing(r.data, sheet - 1);
                break;
            case xls::kOBJ:
                data.ReadObj(r.data);
                break;
            case xls::kTXO:
                data.ReadTextPart(r.data, 0);
                text_part = 1;
                break;
            case xls::kCONTINUE:
                // A CONTINUE that follows no TXO is not a drawing record here and is skipped.
                if (text_part == 0) break;
                data.ReadTextPart(r.data, text_part);
                // After the text part, TextPartPending says whether runs still follow. If they do,
                // the next CONTINUE is read as part 2; otherwise the chain ends.
                text_part = data.TextPartPending() ? 2 : 0;
                break;
            case xls::kNOTE:
                data.ReadNote(r.data, sheet - 1);
                break;
            default:
                break;
        }
    }
}

// The fixture sheet holds a comment, a picture, a rectangle and a text box under one group shape.
// All five shapes are read, and FinishRead then drops the group shape, the rectangle and the text
// box.
TEST(LibreOfficeDrawing, OnlyThePictureAndTheCommentRemain) {
    xls::TMSOData data;
    read_drawings(data,
                  records_of(drawing_test::fixture("libreoffice_comment_picture_rectangle_textbox.biff")));
    ASSERT_EQ(data.BlipCount(), 1u);
    EXPECT_EQ(data.Blip(0).BlipType, dr::kBlipPNG);
    const xls::PictureData picture = xls::load_picture(data.Blip(0).Data);
    EXPECT_EQ(picture.width, 7);
    EXPECT_EQ(picture.height, 5);
    EXPECT_EQ(data.ShapeCount(), 5u);  // the group shape and four shapes

    data.FinishRead();
    ASSERT_EQ(data.ShapeCount(), 2u);
    const xls::TMSOShape* image = nullptr;
    const xls::TMSOShapeComment* comment = nullptr;
    for (std::size_t i = 0; i < data.ShapeCount(); ++i) {
        const xls::TMSOShape& shape = data.Shape(i);
        if (shape.Kind() == xls::ShapeKind::Image) image = &shape;
        if (shape.Kind() == xls::ShapeKind::Comment)
            comment = static_cast<const xls::TMSOShapeComment*>(&shape);
    }
    ASSERT_NE(image, nullptr);
    ASSERT_NE(comment, nullptr);
    // Picture numbers count from 1, so 1 refers to Blip(0).
    EXPECT_EQ(static_cast<const xls::TMSOShapeImage*>(image)->BlipNumber, 1);
    EXPECT_EQ(image->Sheet, 0);
    // Cell A4, as LibreOffice's own xlsx export of the same file places the picture.
    EXPECT_EQ(image->Anchor.first_column, 0);
    // Column and row count from 0, so column 0 and row 3 are cell A4. The comment below, at row 0
    // and column 1, sits in B1.
    EXPECT_EQ(image->Anchor.first_row, 3);
    EXPECT_EQ(comment->Sheet, 0);
    EXPECT_EQ(comment->Row, 0);
    EXPECT_EQ(comment->Col, 1);
    EXPECT_EQ(comment->Text, u"Note text");
    EXPECT_EQ(comment->Author, u"Petrov");
    EXPECT_EQ(comment->Runs.size(), 16u);
}

// For each drawing record, the records up to and including it are read again with that record's
// body cut to every shorter length, from 0 to one byte short. Records after it are left out. Each
// read must either succeed or raise EXLSError code 15; any other exception fails the test.
TEST(LibreOfficeDrawing, EveryTruncatedRecordIsReadOrRefusedAsDrawingError) {
    const std::vector<Record> records =
        records_of(drawing_test::fixture("libreoffice_comment_picture_rectangle_textbox.biff"));
    const std::vector<std::uint16_t> drawing_types{
        xls::kMSODRAWINGGROUP, xls::kMSODRAWING, xls::kOBJ, xls::kTXO, xls::kCONTINUE, xls::kNOTE};
    int refused = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (std::find(drawing_types.begin(), drawing_types.end(), records[i].type) == drawing_types.end())
            continue;
        for (std::size_t cut = 0; cut < records[i].data.size(); ++cut) {
            SCOPED_TRACE(::testing::Message() << "record " << i << " cut to " << cut);
            std::vector<Record> prefix(records.begin(), records.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            // Only the body shrinks, so the reader sees a record that ends early.
            prefix.back().data.resize(cut);
            xls::TMSOData data;
            try {
                read_drawings(data, prefix);
                // FinishRead runs as well, so a cut that only shows once the shapes are matched is
                // also checked.
                data.FinishRead();
            } catch (const xls::EXLSError& e) {
                EXPECT_EQ(e.Code(), 15);
                ++refused;
            }
        }
    }
    // Makes sure at least one cut actually reached the error path, rather than every cut being
    // read without complaint.
    EXPECT_GT(refused, 0);
}

}  // namespace
