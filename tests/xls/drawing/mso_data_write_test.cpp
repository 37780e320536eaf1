// Writing drawing records beyond the annotated layouts: identifiers, long and empty comment texts, the
// runs a text object needs, picture names, and values that do not fit their fields.
#include <gtest/gtest.h>

#include "drawing_test_util.hpp"
#include "platform/byte_order.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"

namespace {

using drawing_test::Bytes;
using drawing_test::cat;
using drawing_test::le16;
using xls::DrawingRecord;
using xls::TMSOData;
namespace dr = xls::drawing_records;

// Keeps only the record types, in order, so a test can compare the sequence a sheet writes with
// one vector.
std::vector<std::uint16_t> types_of(const std::vector<DrawingRecord>& records) {
    std::vector<std::uint16_t> types;
    for (const DrawingRecord& r : records) types.push_back(r.type);
    return types;
}

// One eight-byte formatting run: the character index where the run starts and its font index, each
// a little-endian 16-bit word, then four zero bytes.
Bytes run(std::uint16_t character, std::uint16_t font) {
    return cat({le16(character), le16(font), Bytes(4, 0)});
}

// Feeds a sheet's records to a reader as the workbook reader dispatches them; a TXO's text and runs
// come whole, each as the one CONTINUE record that holds them when they are short.
void read_back(TMSOData& reader, const std::vector<DrawingRecord>& records, std::int32_t sheet) {
    for (const DrawingRecord& r : records) {
        switch (r.type) {
            case xls::kMSODRAWING:
                reader.ReadDrawing(r.data, sheet);
                break;
            case xls::kOBJ:
                reader.ReadObj(r.data);
                break;
            case xls::kTXO: {
                // Part 0 is the TXO record body. For an empty text nothing more follows, which
                // matches the writer, since it emits no text or runs then.
                reader.ReadTextPart(r.data, 0);
                if (r.text.empty()) break;
                // The leading 0x01 marks the characters as 16-bit, so each char16_t goes in as two
                // little-endian bytes and no Cyrillic character is narrowed.
                Bytes text{0x01};
                for (const char16_t c : r.text) platform::append_le16(text, c);
                reader.ReadTextPart(text, 1);
                // The runs come last, as part 2. After them the reader should hold no pending text
                // part, and the long-text test checks that.
                reader.ReadTextPart(r.runs, 2);
                break;
            }
            case xls::kNOTE:
                reader.ReadNote(r.data, sheet);
                break;
            default:
                // Any other type is a record the reader is not dispatched for here, so the test
                // fails and names it.
                FAIL() << "record " << r.type;
        }
    }
}

// Shapes go to sheets 2, 0, 2 and 0 in that order. ObjectId counts per sheet in list order (1, 1,
// 2, 2). Each sheet's shape identifiers start one past 1024 times its drawing number, which is the
// sheet plus one: sheet 0 gives 1025 and 1026, and sheet 2 gives 3*1024+1 = 3073 and 3074.
TEST(MSODataWrite, IdentifiersFollowListOrderPerSheet) {
    TMSOData data;
    const xls::PictureRef png = data.AddPicture(drawing_test::fixture("picture_7x5.png"));
    data.AddImageShape(2, png.position, {});
    data.AddImageShape(0, png.position, {});
    data.AddImageShape(2, png.position, {});
    data.AddCommentShape(0, 0, 0, {}, u"a", u"", run(1, 0));
    data.AssignShapeIds();
    const std::vector<std::pair<std::int32_t, std::int32_t>> expected{
        {1, 3073}, {1, 1025}, {2, 3074}, {2, 1026}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(data.Shape(i).ObjectId, expected[i].first) << i;
        EXPECT_EQ(data.Shape(i).ShapeId, expected[i].second) << i;
    }
    // Only sheets that have shapes are mapped, so sheet 1 is absent and the highest sheet is 2.
    EXPECT_EQ(data.ShapeMap().MaxShapeId(), 3074);
    EXPECT_EQ(data.ShapeMap().MaxSheet(), 2);
    EXPECT_EQ(data.ShapeMap().Sheets(), (std::vector<std::int32_t>{0, 2}));
    // The drawing group's clusters: drawings 1 and 3, three identifiers used by each.
    const Bytes group = data.DrawingGroupData();
    // The FDGG fields start 16 bytes into the group data. The test reads the highest identifier
    // 3074, then 3, then 6 (the two clusters' counts, 3 + 3), then 2 drawings.
    const auto fdgg = std::span(group).subspan(16);
    EXPECT_EQ(platform::load_le32(fdgg), 3074u);
    EXPECT_EQ(platform::load_le32(fdgg.subspan(4)), 3u);
    EXPECT_EQ(platform::load_le32(fdgg.subspan(8)), 6u);
    EXPECT_EQ(platform::load_le32(fdgg.subspan(12)), 2u);
    // Each cluster entry is a drawing number and its identifier count, both 32-bit little-endian.
    EXPECT_EQ(Bytes(fdgg.begin() + 16, fdgg.begin() + 32),
              cat({{1, 0, 0, 0, 3, 0, 0, 0}, {3, 0, 0, 0, 3, 0, 0, 0}}));
}

TEST(MSODataWrite, ASheetHoldsAtMost1023Shapes) {
    TMSOData data;
    // Adding 1024 comments to one sheet succeeds; the limit is checked only when identifiers are
    // assigned.
    for (int i = 0; i < 1024; ++i) data.AddCommentShape(0, i, 0, {}, u"", u"", {});
    try {
        data.AssignShapeIds();
        ADD_FAILURE() << "no exception";
    } catch (const std::length_error& e) {
        EXPECT_STREQ(e.what(), "sheet 0 has more than 1023 pictures and comments");
    }
}

TEST(MSODataWrite, PictureNameIsItsFileNameInUtf16) {
    TMSOData data;
    const std::string path = drawing_test::fixture_path("picture_7x5.png");
    data.AddImageShape(0, data.AddPicture(path).position, {});
    data.AssignShapeIds();
    const std::vector<DrawingRecord> records = data.SheetDrawingRecords(0);
    ASSERT_EQ(records.size(), 2u);
    const Bytes& drawing = records[0].data;
    std::string name16;
    // Following each byte with a zero byte gives UTF-16LE for the ASCII characters of the fixture
    // path. The two extra zero bytes are the terminating NUL stored with the name.
    for (const char c : path) name16 += {c, '\0'};
    name16 += std::string(2, '\0');
    const Bytes expected_name(name16.begin(), name16.end());
    // The drawing must hold the name plus the 34 bytes of anchor and client data that follow it.
    ASSERT_GE(drawing.size(), expected_name.size() + 34);
    // The property table ends the name; anchor (26) and client data (8) follow it.
    EXPECT_EQ(
        Bytes(drawing.end() - 34 - static_cast<std::ptrdiff_t>(expected_name.size()), drawing.end() - 34),
        expected_name);
    // The property table starts 20 bytes before the name: an 8-byte record header and two 6-byte
    // property entries. Its length at offset 4 is those 12 bytes plus the name. Offset 16 is the
    // value of the second entry, which holds the name's byte count.
    const auto fopt = std::span(drawing).subspan(drawing.size() - 34 - expected_name.size() - 20);
    EXPECT_EQ(platform::load_le32(fopt.subspan(4)), 12 + expected_name.size());
    EXPECT_EQ(platform::load_le32(fopt.subspan(16)), expected_name.size());
}

// 5000 characters take 10000 bytes, more than one 8224-byte BIFF8 record body. The TXO record
// object still carries the text and runs whole.
TEST(MSODataWrite, LongCommentTextComesWholeInItsTextObjectAndReadsBack) {
    std::u16string text(5000, u'Ж');
    // Two Latin letters sit among Cyrillic ones at 4110 and 4111, and a run begins at 4111. The
    // round trip must keep both characters and that run offset in place.
    text[4110] = u'x';
    text[4111] = u'y';
    // The runs start at 0, switch to font 5 at character 4111 and close at 5000, the text length,
    // so the writer keeps them as given.
    Bytes runs = cat({run(0, 0), run(4111, 5), run(5000, 0)});
    TMSOData data;
    data.AddCommentShape(0, 4, 2, {}, text, u"Автор", runs);
    data.AssignShapeIds();
    const std::vector<DrawingRecord> records = data.SheetDrawingRecords(0);
    // The record layer cuts the text into CONTINUE records (tests/xls/biff/continue_records_test.cpp).
    EXPECT_EQ(types_of(records), (std::vector<std::uint16_t>{xls::kMSODRAWING, xls::kOBJ, xls::kMSODRAWING,
                                                             xls::kTXO, xls::kNOTE}));
    EXPECT_EQ(records[3].text, text);
    EXPECT_EQ(records[3].runs, runs);

    TMSOData reader;
    read_back(reader, records, 0);
    EXPECT_FALSE(reader.TextPartPending());
    // FinishRead builds the comment shape from the drawing, OBJ, TXO parts and NOTE that were read
    // before it.
    reader.FinishRead();
    ASSERT_EQ(reader.ShapeCount(), 1u);
    // The shape read back is a comment, so the static_cast reaches its text, runs, author and
    // cell.
    const auto& comment = static_cast<const xls::TMSOShapeComment&>(reader.Shape(0));
    EXPECT_EQ(comment.Text, text);
    EXPECT_EQ(comment.Runs, runs);
    EXPECT_EQ(comment.Author, u"Автор");
    EXPECT_EQ(comment.Row, 4);
    EXPECT_EQ(comment.Col, 2);
}

// Each case gives runs for the three-character text "abc". If the first run starts later, the
// writer puts a run at character 0 with font 0 in front. If the last run does not end at 3, it
// appends a closing run at character 3 with font 0. Trailing bytes shorter than a whole run are
// dropped.
TEST(MSODataWrite, TextObjectRunsAlwaysStartAtZeroAndClose) {
    struct Case {
        const char* name;
        Bytes given;
        Bytes written;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"closing run only", run(3, 0), cat({run(0, 0), run(3, 0)})},
             {"none", {}, cat({run(0, 0), run(3, 0)})},
             {"no closing run", cat({run(0, 2), run(1, 5)}), cat({run(0, 2), run(1, 5), run(3, 0)})},
             {"first run later", cat({run(1, 5), run(3, 0)}), cat({run(0, 0), run(1, 5), run(3, 0)})},
             {"complete", cat({run(0, 6), run(3, 0)}), cat({run(0, 6), run(3, 0)})},
             {"a stray byte", cat({run(0, 6), run(3, 0), {0x7F}}), cat({run(0, 6), run(3, 0)})},
         }) {
        SCOPED_TRACE(c.name);
        TMSOData data;
        data.AddCommentShape(0, 0, 0, {}, u"abc", u"", c.given);
        data.AssignShapeIds();
        const std::vector<DrawingRecord> records = data.SheetDrawingRecords(0);
        ASSERT_EQ(records.size(), 5u);
        EXPECT_EQ(records[3].runs, c.written);
        // Offset 12 of the TXO body is the byte count of the runs written, 8 per run; for example
        // 16 for two runs.
        EXPECT_EQ(platform::load_le16(std::span(records[3].data).subspan(12)), c.written.size());
    }
}

TEST(MSODataWrite, EmptyCommentTextHasNoContinueRecords) {
    TMSOData data;
    // An empty text still gives all five records. Only the TXO counts fall to zero, so read_back
    // stops after part 0.
    data.AddCommentShape(0, 1, 1, {}, u"", u"Ann", run(0, 0));
    data.AssignShapeIds();
    const std::vector<DrawingRecord> records = data.SheetDrawingRecords(0);
    EXPECT_EQ(types_of(records), (std::vector<std::uint16_t>{xls::kMSODRAWING, xls::kOBJ, xls::kMSODRAWING,
                                                             xls::kTXO, xls::kNOTE}));
    EXPECT_EQ(platform::load_le16(std::span(records[3].data).subspan(10)), 0);  // characters
    EXPECT_EQ(platform::load_le16(std::span(records[3].data).subspan(12)), 0);  // run bytes
    EXPECT_TRUE(records[3].text.empty());
    EXPECT_TRUE(records[3].runs.empty());
    TMSOData reader;
    read_back(reader, records, 0);
    reader.FinishRead();
    ASSERT_EQ(reader.ShapeCount(), 1u);
    EXPECT_EQ(static_cast<const xls::TMSOShapeComment&>(reader.Shape(0)).Author, u"Ann");
}

// Oversized values pass AddCommentShape and AssignShapeIds. They are refused only when the sheet's
// records are built. An anchor value of 65536 is one past a 16-bit field, and 65536 characters are
// one past the TXO's 16-bit character count.
TEST(MSODataWrite, ValuesThatDoNotFitTheirFieldsAreRefused) {
    {
        TMSOData data;
        data.AddCommentShape(0, 0, 0, {0, 0, 0, 0, 0, 0, 65536, 0}, u"a", u"", {});
        data.AssignShapeIds();
        try {
            data.SheetDrawingRecords(0);
            ADD_FAILURE() << "no exception";
        } catch (const std::out_of_range& e) {
            EXPECT_STREQ(e.what(), "client anchor value 65536 does not fit 16 bits");
        }
    }
    {
        TMSOData data;
        data.AddCommentShape(0, 0, 0, {}, std::u16string(65536, u'a'), u"", {});
        data.AssignShapeIds();
        try {
            data.SheetDrawingRecords(0);
            ADD_FAILURE() << "no exception";
        } catch (const std::length_error& e) {
            EXPECT_STREQ(e.what(), "a comment of 65536 characters; at most 65535 fit a text object");
        }
    }
    TMSOData data;
    // A column of 256 is refused at once, with error code 5, before any shape is added.
    EXPECT_XLS_ERROR(data.AddCommentShape(0, 0, 256, {}, u"a", u"", {}), 5, "Invalid row or column number.");
}

}  // namespace
