// Reading drawing records: what survives a read, the picture store's variants, and malformed or
// truncated records, which raise EXLSError 15 and never read past their data.
#include <gtest/gtest.h>

#include "drawing_test_util.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"

namespace {

using drawing_test::Bytes;
using drawing_test::cat;
using xls::TMSOData;
namespace dr = xls::drawing_records;

// EXPECT_XLS_ERROR checks this message together with code 15.
constexpr const char* kDrawingError = "Invalid data. Error in drawing stream.";

using test_support::le16;
using test_support::le32;

// A drawing record header of 8 bytes, all little-endian: a 16-bit word with the version in its low
// 4 bits and the instance above them, then the 16-bit type and the 32-bit body length.
Bytes header(std::uint16_t version_instance, std::uint16_t type, std::uint32_t length) {
    return cat({le16(version_instance), le16(type), le32(length)});
}

// An FBSE entry of a type with an embedded BLIP record of the given instance and body.
Bytes blip_entry(std::uint8_t type, std::uint16_t blip_instance, const Bytes& body, const Bytes& name = {}) {
    // The BLIP record is its 8-byte header plus the body. The FBSE entry adds 36 fixed bytes and
    // the name: the two type bytes, a 16-byte identifier, a tag, the BLIP size, a count of 1, an
    // offset of 0 and four bytes holding the name length. For example, type 6 with a 21-byte body
    // gives a size of 29 and an entry length of 65. The BLIP record type is 0xF018 plus the
    // picture type.
    const auto size = static_cast<std::uint32_t>(8 + body.size());
    return cat({header(static_cast<std::uint16_t>(0x0002 | type << 4), 0xF007,
                       static_cast<std::uint32_t>(36 + name.size()) + size),
                {type, type},
                Bytes(16, 0),
                {0xFF, 0x00},
                le32(size),
                le32(1),
                le32(0),
                {0x00, static_cast<std::uint8_t>(name.size()), 0x00, 0x00},
                name,
                header(static_cast<std::uint16_t>(blip_instance << 4),
                       static_cast<std::uint16_t>(0xF018 + type), static_cast<std::uint32_t>(body.size())),
                body});
}

// A shape record whose instance is the shape type. Its 8-byte body holds the shape id and a fixed
// flags word.
Bytes shape(std::uint16_t shape_type, std::uint32_t spid) {
    return cat(
        {header(static_cast<std::uint16_t>(0x0002 | shape_type << 4), 0xF00A, 8), le32(spid), le32(0x0A00)});
}

// A property record with version 3 and instance 1, that is one property. Its 6-byte body holds id
// 0x4104 and the picture number the shape uses.
Bytes pib(std::uint32_t number) {
    return cat({header(0x0013, 0xF00B, 6), le16(0x4104), le32(number)});
}

// An 18-byte anchor body made of nine 16-bit words. The argument fills the second word, which is
// read back as the first column; the other words are fixed.
Bytes anchor(std::uint16_t first) {
    return cat({header(0x0000, 0xF010, 18), le16(2), le16(first), le16(0), le16(1), le16(0), le16(2), le16(0),
                le16(3), le16(0)});
}

// A common object subrecord of 18 bytes: object type, object id, a flags word and 12 zero bytes.
// It is followed by a 4-byte end subrecord. The tests use object type 8 for a picture, 25 for a
// comment, 6 for a text box and 5 for a chart.
Bytes obj(std::uint16_t object_type, std::uint16_t id) {
    return cat({le16(0x15), le16(18), le16(object_type), le16(id), le16(0x4011), Bytes(12, 0), le32(0)});
}

// Row, column, a zero flags word and the object id of the comment's shape. The author part
// follows: a 16-bit length, a flag byte and the characters.
Bytes note(std::uint16_t row, std::uint16_t column, std::uint16_t id, const Bytes& author_part) {
    return cat({le16(row), le16(column), le16(0), le16(id), author_part});
}

// A comment shape on a sheet with its object identifier, text and NOTE.
void read_comment(TMSOData& data, std::int32_t sheet, std::uint16_t id, std::uint16_t row) {
    // Shape type 202 with OBJ type 25 makes the comment. Each OBJ follows its shape's drawing, and
    // the text follows that OBJ. The NOTE then finds the shape by sheet and object id. A first
    // text byte of 0 means 8-bit characters.
    data.ReadDrawing(cat({shape(202, 1025), anchor(1)}), sheet);
    data.ReadObj(obj(25, id));
    data.ReadTextPart(Bytes{0x00, 'o', 'k'}, 1);
    data.ReadNote(note(row, 0, id, cat({le16(1), {0x00, 'A'}})), sheet);
}

TEST(MSODataRead, BlipStoreVariants) {
    const Bytes jpeg = {0xFF, 0xD8, 0xFF, 0xE0};
    const Bytes metafile = cat({Bytes(16, 0xAA), Bytes(34, 0x34), {0x01, 0x02}});
    TMSOData data;
    // Only the FBSE entries add pictures. The other records are stepped over by their lengths,
    // including the trailing property record.
    data.ReadDrawingGroup(cat({
        header(0x000F, 0xF000, 0),  // container lengths are not followed
        header(0x0000, 0xF006, 16),
        Bytes(16, 0),
        header(0x005F, 0xF001, 0),
        blip_entry(5, 0x46A, cat({Bytes(16, 0), {0xFF}, jpeg})),                  // JPEG
        blip_entry(5, 0x46B, cat({Bytes(32, 0), {0xFF}, jpeg}), {'a', 0, 0, 0}),  // two identifiers, a name
        blip_entry(7, 0x7A8, cat({Bytes(16, 0), {0xFF}, {0x28, 0x00}})),          // DIB
        blip_entry(2, 0x3D5, cat({Bytes(16, 0xAA), Bytes(16, 0xBB), Bytes(34, 0x34), {0x01, 0x02}})),  // EMF
        blip_entry(0x11, 0x6E4, {0x49, 0x49}),                                                         // TIFF
        header(0x0033, 0xF00B, 6),
        Bytes(6, 0),
    }));
    // Five entries make five pictures, even for the TIFF entry, whose data is not kept.
    ASSERT_EQ(data.BlipCount(), 5u);
    EXPECT_EQ(data.Blip(0).Data, jpeg);
    EXPECT_EQ(data.Blip(1).Data, jpeg);
    EXPECT_EQ(data.Blip(2).Data, cat({{'B', 'M', 0x4B}, Bytes(11, 0), {0x28, 0x00}}));
    EXPECT_EQ(data.Blip(3).Data, cat({Bytes(8, 0xFF), {0x02, 0xFF}, metafile}));
    EXPECT_EQ(data.Blip(3).BlipType, dr::kBlipEMF);
    EXPECT_TRUE(data.Blip(4).Empty);  // kept as a place, so that later picture numbers stay right
    for (std::size_t i = 0; i < 4; ++i) EXPECT_FALSE(data.Blip(i).Empty) << i;
}

// With a BLIP size of 0 and no embedded record, the entry still takes a place in the store.
TEST(MSODataRead, AnEntryOfSizeZeroIsAnEmptyPicture) {
    TMSOData data;
    data.ReadDrawingGroup(
        cat({header(0x0062, 0xF007, 36), {6, 6}, Bytes(16, 0), {0xFF, 0x00}, le32(0), Bytes(12, 0)}));
    ASSERT_EQ(data.BlipCount(), 1u);
    EXPECT_TRUE(data.Blip(0).Empty);
}

TEST(MSODataRead, FinishReadKeepsOnlyPicturesAndNotedComments) {
    TMSOData data;
    // The store has a PNG as picture 1 and an empty entry as picture 2.
    data.ReadDrawingGroup(cat({blip_entry(6, 0x6E0, cat({Bytes(17, 0), {0x89, 'P', 'N', 'G'}})),
                               header(0x0062, 0xF007, 36),
                               {6, 6},
                               Bytes(16, 0),
                               {0xFF, 0x00},
                               le32(0),
                               Bytes(12, 0)}));
    struct Case {
        const char* name;
        Bytes drawing;
        Bytes obj;
        bool kept;
    };
    // A shape is kept only if it is a picture shape with a picture OBJ and a number that names a
    // non-empty picture, or a comment that has a NOTE. Numbers 0 and 3 fall outside the two-entry
    // store, and 2 names the empty entry.
    const std::initializer_list<Case> cases{
        {"picture", cat({shape(75, 1025), pib(1), anchor(1)}), obj(8, 1), true},
        {"picture without OBJ", cat({shape(75, 1026), pib(1), anchor(1)}), {}, false},
        {"picture number 0", cat({shape(75, 1027), pib(0), anchor(1)}), obj(8, 3), false},
        {"picture number past the store", cat({shape(75, 1028), pib(3), anchor(1)}), obj(8, 4), false},
        {"empty picture", cat({shape(75, 1029), pib(2), anchor(1)}), obj(8, 5), false},
        {"chart", cat({shape(201, 1030), anchor(1)}), obj(5, 6), false},
        {"rectangle named as a picture", cat({shape(1, 1031), anchor(1)}), obj(8, 7), false},
        {"text box", cat({shape(202, 1032), anchor(1)}), obj(6, 8), false},
        {"comment without NOTE", cat({shape(202, 1033), anchor(1)}), obj(25, 9), false},
    };
    for (const Case& c : cases) {
        data.ReadDrawing(c.drawing, 0);
        if (!c.obj.empty()) data.ReadObj(c.obj);
    }
    read_comment(data, 0, 10, 7);
    data.FinishRead();
    ASSERT_EQ(data.ShapeCount(), 2u);
    // The kept shapes stay in the order they were read: the first picture, then the comment read
    // last.
    EXPECT_EQ(data.Shape(0).ShapeId, 1025);
    EXPECT_EQ(data.Shape(1).ObjectId, 10);
    EXPECT_EQ(static_cast<const xls::TMSOShapeComment&>(data.Shape(1)).Row, 7);
}

TEST(MSODataRead, EightBitTextsAreLatin1AndUtf16TextsAreAsStored) {
    TMSOData data;
    data.ReadDrawing(cat({shape(202, 1025), anchor(1)}), 0);
    data.ReadObj(obj(25, 1));
    // The first byte 0 marks 8-bit text, so 0xE9 becomes U+00E9.
    data.ReadTextPart(Bytes{0x00, 'c', 'a', 'f', 0xE9}, 1);
    // The author's flag byte 1 marks UTF-16 characters, taken as little-endian pairs.
    data.ReadNote(note(0, 0, 1, cat({le16(2), {0x01, 0x26, 0x04, 0x32, 0x04}})), 0);  // "Цв"
    const auto& comment = static_cast<const xls::TMSOShapeComment&>(data.Shape(0));
    EXPECT_EQ(comment.Text, u"caf\u00E9");
    EXPECT_EQ(comment.Author, u"Цв");
}

// Text and runs are stored only for comment objects. A text box's parts are read but leave Text
// and Runs empty, unlike a comment OBJ on a picture shape, which raises the error.
TEST(MSODataRead, TextOfOtherObjectsIsIgnored) {
    TMSOData data;
    data.ReadDrawing(cat({shape(202, 1025), anchor(1)}), 0);
    data.ReadObj(obj(6, 1));  // a text box, not a comment
    data.ReadTextPart(Bytes{0x00, 'x'}, 1);
    data.ReadTextPart(Bytes(16, 0), 2);
    const auto& box = static_cast<const xls::TMSOShapeComment&>(data.Shape(0));
    EXPECT_TRUE(box.Text.empty());
    EXPECT_TRUE(box.Runs.empty());
}

TEST(MSODataRead, MalformedRecordsRaiseTheDrawingError) {
    const Bytes good_blip = blip_entry(6, 0x6E0, cat({Bytes(17, 0), {0x89, 'P', 'N', 'G'}}));
    struct Case {
        const char* name;
        void (*read)(TMSOData&, const Bytes&);
        Bytes data;
    };
    const auto group = [](TMSOData& d, const Bytes& b) { d.ReadDrawingGroup(b); };
    const auto drawing = [](TMSOData& d, const Bytes& b) { d.ReadDrawing(b, 0); };
    // Sets up a picture shape so that the case bytes are read as its OBJ.
    const auto with_image = [](TMSOData& d, const Bytes& b) {
        d.ReadDrawing(cat({shape(75, 1025), anchor(0)}), 0);
        d.ReadObj(b);
    };
    // A comment OBJ placed on a picture shape (type 75) and not a comment shape. Its text part
    // must be refused.
    const auto comment_text_on_picture = [](TMSOData& d, const Bytes& b) {
        d.ReadDrawing(cat({shape(75, 1025), anchor(0)}), 0);
        d.ReadObj(obj(25, 1));
        d.ReadTextPart(b, 1);
    };
    const auto comment_runs_on_picture = [](TMSOData& d, const Bytes& b) {
        d.ReadDrawing(cat({shape(75, 1025), anchor(0)}), 0);
        d.ReadObj(obj(25, 1));
        d.ReadTextPart(b, 2);
    };
    // Sheet 0 gets a comment with object id 1 and a picture with object id 2. A NOTE can then name
    // the comment, a missing id or the picture.
    const auto note_for = [](TMSOData& d, const Bytes& b) {
        d.ReadDrawing(cat({shape(202, 1025), anchor(0)}), 0);
        d.ReadObj(obj(25, 1));
        d.ReadDrawing(cat({shape(75, 1026), anchor(0)}), 0);
        d.ReadObj(obj(8, 2));
        d.ReadNote(b, 0);
    };
    // "BLIP larger" gives a size of 100 with only 12 bytes left. "name past the entry" gives a
    // name length byte of 0xF0 in a 44-byte entry. "properties cut" declares two properties but
    // gives 6 bytes. The NOTE cases cut the fixed 10 bytes, leave out the author's flag byte, or
    // give 3 UTF-16 characters in 3 bytes.
    for (const Case& c : std::initializer_list<Case>{
             {"FBSE cut", group, Bytes(good_blip.begin(), good_blip.end() - 1)},
             {"FBSE fixed part cut", group, cat({header(0x0062, 0xF007, 20), Bytes(20, 0)})},
             {"BLIP larger than its entry", group,
              cat({header(0x0062, 0xF007, 36), {6, 6}, Bytes(16, 0), {0xFF, 0x00}, le32(100), Bytes(12, 0)})},
             {"BLIP shorter than its identifier", group, blip_entry(6, 0x6E0, Bytes(10, 0))},
             {"name past the entry", group,
              cat({header(0x0062, 0xF007, 44),
                   {6, 6},
                   Bytes(16, 0),
                   {0xFF, 0x00},
                   le32(8),
                   Bytes(9, 0),
                   {0xF0},
                   Bytes(2, 0),
                   Bytes(8, 0)})},
             {"shape record cut", drawing, cat({header(0x0CA2, 0xF00A, 8), {0x01, 0x04}})},
             {"properties cut", drawing,
              cat({shape(75, 1025), header(0x0023, 0xF00B, 12), le16(0x4104), le32(1)})},
             {"anchor cut", drawing, cat({shape(75, 1025), header(0x0000, 0xF010, 18), Bytes(17, 0)})},
             {"anchor without shape", drawing, anchor(1)},
             {"common object cut", with_image, {0x15, 0x00, 0x12, 0x00, 0x08}},
             {"comment text on a picture", comment_text_on_picture, {0x00, 'x'}},
             {"comment runs on a picture", comment_runs_on_picture, Bytes(16, 0)},
             {"NOTE cut", note_for, Bytes(9, 0)},
             {"NOTE author flags missing", note_for, note(0, 0, 1, le16(1))},
             {"NOTE author cut", note_for, note(0, 0, 1, cat({le16(3), {0x01, 'A', 0x00, 'B'}}))},
             {"NOTE names no shape", note_for, note(0, 0, 9, le16(0))},
             {"NOTE names a picture", note_for, note(0, 0, 2, le16(0))},
         }) {
        SCOPED_TRACE(c.name);
        TMSOData data;
        EXPECT_XLS_ERROR(c.read(data, c.data), 15, kDrawingError);
    }
}

TEST(MSODataRead, NoteOnAnotherSheetDoesNotFindTheShape) {
    TMSOData data;
    data.ReadDrawing(cat({shape(202, 1025), anchor(0)}), 0);
    data.ReadObj(obj(25, 1));
    // The lookup uses the sheet together with the object id, so the same id on sheet 1 finds
    // nothing.
    EXPECT_XLS_ERROR(data.ReadNote(note(0, 0, 1, le16(0)), 1), 15, kDrawingError);
}

TEST(MSODataRead, RecordsRunningPastTheDataEndTheRead) {
    // Containers and skipped records may continue in the next MSODRAWING record; nothing is read
    // beyond this one.
    TMSOData data;
    // The container's length is not followed, and the child's length of 1000 runs far past the 3
    // bytes left. The read ends quietly, with no error and no shape.
    data.ReadDrawing(cat({header(0x000F, 0xF002, 500), header(0x0000, 0xF011, 1000), Bytes(3, 0)}), 0);
    data.ReadDrawingGroup(cat({header(0x000F, 0xF000, 500), header(0x0033, 0xF00B, 1000), Bytes(3, 0)}));
    EXPECT_EQ(data.ShapeCount(), 0u);
    EXPECT_EQ(data.BlipCount(), 0u);
}

}  // namespace
