// Records cut into CONTINUE records at the 8224-byte limit: plain data, the comment of the drawing
// fixture byte for byte, and a long text object (each text piece with its flags byte and whole characters
// only, then the runs) read back as the reader dispatches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bytes.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/continue_records.hpp"
#include "xls/drawing/drawing_records_fixture.hpp"
#include "xls/drawing/mso_data.hpp"

namespace {

using test_support::Bytes;
using test_support::cat;
using test_support::le16;

// One record as the split reports it: its type, and its data copied out of the callback's span so
// the test keeps the bytes after the callback returns.
struct Piece {
    std::uint16_t type;
    Bytes data;
};

// Flattens every drawing record into the records split_drawing_record emits for it, in order, so a
// test can compare the types and bodies of the whole sequence at once.
std::vector<Piece> pieces_of(const std::vector<xls::DrawingRecord>& records) {
    std::vector<Piece> pieces;
    for (const xls::DrawingRecord& record : records) {
        xls::split_drawing_record(record, [&](std::uint16_t type, std::span<const std::uint8_t> data) {
            pieces.push_back({type, Bytes(data.begin(), data.end())});
        });
    }
    return pieces;
}

// One 8-byte entry of a TXO run array as these tests lay it out: a 16-bit character index and a
// 16-bit font index, both little-endian, then 4 zero bytes.
Bytes run(std::uint16_t character, std::uint16_t font) {
    return cat({le16(character), le16(font), Bytes(4, 0)});
}

// The first piece keeps the record's own type and every later piece is CONTINUE. For example, 8225
// bytes give 8224 then 1. Zero bytes still give one empty piece, so types is never empty.
TEST(ContinueRecords, DataIsCutEvery8224Bytes) {
    struct Case {
        std::size_t size;
        std::vector<std::size_t> pieces;
    };
    for (const Case& c : std::initializer_list<Case>{
             {0, {0}}, {1, {1}}, {8224, {8224}}, {8225, {8224, 1}}, {2 * 8224 + 5, {8224, 8224, 5}}}) {
        SCOPED_TRACE(c.size);
        Bytes data(c.size);
        // The byte at i is i*7 cut to 8 bits, so the bytes are not all alike and joining the
        // pieces back checks that none is moved, dropped or repeated.
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7);
        std::vector<std::uint16_t> types;
        std::vector<std::size_t> sizes;
        Bytes joined;
        xls::split_record(xls::kMSODRAWINGGROUP, data,
                          [&](std::uint16_t type, std::span<const std::uint8_t> piece) {
                              types.push_back(type);
                              sizes.push_back(piece.size());
                              joined.insert(joined.end(), piece.begin(), piece.end());
                          });
        EXPECT_EQ(sizes, c.pieces);
        ASSERT_FALSE(types.empty());
        EXPECT_EQ(types[0], xls::kMSODRAWINGGROUP);
        for (std::size_t i = 1; i < types.size(); ++i) EXPECT_EQ(types[i], xls::kCONTINUE);
        EXPECT_EQ(joined, data);
    }
}

// The comment of the drawing tests' fixture, as the stream holds it: the TXO's text and runs each in a
// CONTINUE record of their own, exactly the arrays the drawing reader tests read.
TEST(ContinueRecords, CommentRecordsAreWrittenExactly) {
    namespace fx = drawing_fixture;
    xls::TMSOData data;
    fx::build(data);
    const std::vector<Piece> pieces = pieces_of(data.SheetDrawingRecords(1));
    const std::vector<Piece> expected{{xls::kMSODRAWING, fx::kCommentDrawing},
                                      {xls::kOBJ, fx::kCommentObj},
                                      {xls::kMSODRAWING, fx::kClientTextbox},
                                      {xls::kTXO, fx::kTxo},
                                      {xls::kCONTINUE, fx::kText},
                                      {xls::kCONTINUE, fx::kRuns},
                                      {xls::kNOTE, fx::kNote}};
    ASSERT_EQ(pieces.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pieces[i].type, expected[i].type) << i;
        EXPECT_EQ(pieces[i].data, expected[i].data) << i;
    }
}

// Ж is outside Latin-1, so the text is stored as 2-byte characters: 5000 of them are 10000 bytes
// and cannot fit one piece. With its flags byte, a piece holds 4111 characters (1 + 8222 = 8223
// bytes). 4112 characters would need 8225 bytes, which is over 8224, so the cut falls between
// characters 4110 and 4111. The 'x' and 'y' mark the two sides of that cut.
TEST(ContinueRecords, LongCommentTextIsSplitOverContinueRecordsAndReadsBack) {
    std::u16string text(5000, u'Ж');
    text[4110] = u'x';
    text[4111] = u'y';
    // The run at 4111 starts exactly where the second text piece starts. The run at 5000 ends at
    // the text's length.
    const Bytes runs = cat({run(0, 0), run(4111, 5), run(5000, 0)});
    xls::TMSOData data;
    // The comment is placed at row 4, column 2 and is later read back with those values. Its
    // records are taken from sheet 0.
    data.AddCommentShape(0, 4, 2, {}, text, u"Автор", runs);
    data.AssignShapeIds();
    const std::vector<Piece> pieces = pieces_of(data.SheetDrawingRecords(0));
    std::vector<std::uint16_t> types;
    for (const Piece& p : pieces) types.push_back(p.type);
    EXPECT_EQ(types,
              (std::vector<std::uint16_t>{xls::kMSODRAWING, xls::kOBJ, xls::kMSODRAWING, xls::kTXO,
                                          xls::kCONTINUE, xls::kCONTINUE, xls::kCONTINUE, xls::kNOTE}));
    for (const Piece& p : pieces) EXPECT_LE(p.data.size(), xls::kMaxRecordData);
    ASSERT_EQ(pieces.size(), 8u);
    // Piece 4 is the first text CONTINUE: 1 flags byte + 2 × 4111 = 8223 bytes.
    EXPECT_EQ(pieces[4].data.size(), 1u + 2 * 4111);
    // Every text piece starts with its own flags byte. Here it is 0x01 in both pieces because the
    // characters are 2 bytes wide.
    EXPECT_EQ(pieces[4].data[0], 0x01);
    // The remaining 889 characters: 1 + 1778 = 1779 bytes.
    EXPECT_EQ(pieces[5].data.size(), 1u + 2 * (5000 - 4111));
    EXPECT_EQ(pieces[5].data[0], 0x01);
    // Byte 1 is the low byte of the first little-endian character, so 'y' is found here.
    EXPECT_EQ(pieces[5].data[1], 'y');  // the second piece starts at character 4111
    EXPECT_EQ(pieces[6].data, runs);

    // The reader's dispatch: TXO is part 0, its first CONTINUE part 1, later ones part 2.
    xls::TMSOData reader;
    // text_part is set to 1 by the TXO and to 2 after any CONTINUE. Piece 4 is therefore read as
    // part 1, and pieces 5 and 6 (the second text piece and the runs) as part 2. It never goes
    // back to 1, since this stream has only one TXO.
    int text_part = 0;
    for (const Piece& p : pieces) {
        switch (p.type) {
            case xls::kMSODRAWING:
                reader.ReadDrawing(p.data, 0);
                break;
            case xls::kOBJ:
                reader.ReadObj(p.data);
                break;
            case xls::kTXO:
                reader.ReadTextPart(p.data, 0);
                text_part = 1;
                break;
            case xls::kCONTINUE:
                reader.ReadTextPart(p.data, text_part);
                text_part = 2;
                break;
            case xls::kNOTE:
                reader.ReadNote(p.data, 0);
                break;
            default:
                FAIL() << "record " << p.type;
        }
    }
    // Once the runs have been read, the reader is left with no text part waiting. So the split
    // into three CONTINUEs ends where the reader expects.
    EXPECT_FALSE(reader.TextPartPending());
    reader.FinishRead();
    ASSERT_EQ(reader.ShapeCount(), 1u);
    // The cast assumes that the only shape read is the comment, which the ShapeCount check above
    // holds to one.
    const auto& comment = static_cast<const xls::TMSOShapeComment&>(reader.Shape(0));
    // The two text pieces join back to all 5000 characters, with 'x' and 'y' still at 4110 and
    // 4111.
    EXPECT_EQ(comment.Text, text);
    EXPECT_EQ(comment.Runs, runs);
    EXPECT_EQ(comment.Author, u"Автор");
    EXPECT_EQ(comment.Row, 4);
    EXPECT_EQ(comment.Col, 2);
}

}  // namespace
