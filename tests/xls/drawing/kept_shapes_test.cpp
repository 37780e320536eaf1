// Shapes the model does not hold: kept on read with the records between their pieces, written back
// after the sheet's pictures and comments with their identifiers, pictures and anchors renumbered or
// moved; old-style pictures (OBJ and IMDATA) and pib references without fBid read as pictures.
#include <gtest/gtest.h>

#include <algorithm>

#include "drawing_test_util.hpp"
#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/kept_shapes.hpp"
#include "xls/drawing/mso_data.hpp"

namespace {

using drawing_test::Bytes;
using drawing_test::cat;
using test_support::le16;
using test_support::le32;
using xls::ClientAnchor;
using xls::DrawingRecord;
using xls::SheetEdit;
using xls::TMSOData;

// An 8-byte OfficeArt record header: the version and instance word, the record type, and the body
// length.
Bytes header(std::uint16_t version_instance, std::uint16_t type, std::uint32_t length) {
    return cat({le16(version_instance), le16(type), le32(length)});
}

// A container has version 0xF. Extra adds to the stated length the bytes of pieces that come in
// later records, as the text box's client text box does.
Bytes container(std::uint16_t type, const Bytes& body, std::uint32_t extra = 0) {
    return cat({header(0x000F, type, static_cast<std::uint32_t>(body.size()) + extra), body});
}

// An FSP record: the instance holds the shape type above the 4-bit version 2, and the body holds
// the shape identifier and the flags.
Bytes fsp(std::uint16_t shape_type, std::uint32_t spid, std::uint32_t flags = 0x0A00) {
    return cat(
        {header(static_cast<std::uint16_t>(0x0002 | shape_type << 4), 0xF00A, 8), le32(spid), le32(flags)});
}

// A client anchor with an 18-byte body: a flags word, then column, offset, row and offset for the
// start and for the end, with every offset zero.
Bytes anchor(std::uint16_t c1, std::uint16_t r1, std::uint16_t c2, std::uint16_t r2) {
    return cat({header(0x0000, 0xF010, 18), le16(2), le16(c1), le16(0), le16(r1), le16(0), le16(c2), le16(0),
                le16(r2), le16(0)});
}

// An empty client data record, the place where an OBJ follows in the record stream.
Bytes client_data() {
    return header(0x0000, 0xF011, 0);
}

Bytes client_textbox() {
    return header(0x0000, 0xF00D, 0);
}

// One property: the id with its flags, and the value.
Bytes fopt(std::initializer_list<std::pair<std::uint16_t, std::uint32_t>> properties) {
    // Each property takes 6 bytes, and the instance field carries the number of properties.
    Bytes body;
    for (const auto& [id, value] : properties) body = cat({body, le16(id), le32(value)});
    return cat({header(static_cast<std::uint16_t>(0x0003 | properties.size() << 4), 0xF00B,
                       static_cast<std::uint32_t>(body.size())),
                body});
}

// An OBJ body whose first sub-record, type 0x15 with 18 bytes, holds the object type and
// identifier, followed by a closing zero dword.
Bytes obj(std::uint16_t object_type, std::uint16_t id) {
    return cat({le16(0x15), le16(18), le16(object_type), le16(id), le16(0x6011), Bytes(12, 0), le32(0)});
}

// Enough of a PNG file for its size to be read: the signature and the IHDR chunk's start.
Bytes png(std::uint8_t tag) {
    // A PNG signature and an IHDR chunk whose width ends in the tag byte, so pictures with
    // different tags differ.
    return cat({{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'},
                {0, 0, 0, tag, 0, 0, 0, 1, 8, 2, 0, 0, 0}});
}

// A store entry (0xF007) with a 36-byte fixed body: two type bytes, a 16-byte identifier filled
// with the tag, the size, a reference count of 1 and offset 0. The embedded picture record follows
// it. Its size is 8 header bytes, 17 bytes of identifier and tag, and the PNG.
Bytes png_entry(std::uint8_t tag) {
    const Bytes png = ::png(tag);
    const auto size = static_cast<std::uint32_t>(8 + 17 + png.size());
    return cat({header(0x0062, 0xF007, 36 + size),
                {6, 6},
                Bytes(16, tag),
                {0xFF, 0x00},
                le32(size),
                le32(1),
                le32(0),
                Bytes(4, 0),
                header(0x6E00, 0xF01E, size - 8),
                Bytes(16, tag),
                {0xFF},
                png});
}

// A drawing of sheet 0 as Excel cuts it into MSODRAWING records, each followed by its client records.
struct SheetDrawing {
    // drawings[i] is the body of one MSODRAWING record, and after[i] lists the records that follow
    // it in the stream.
    std::vector<Bytes> drawings;
    std::vector<std::vector<std::pair<std::uint16_t, Bytes>>> after;
};

// Feeds the pieces in stream order. A TXO goes to ReadTextPart as part 0 and a CONTINUE as part 1,
// and other record types are skipped.
void read_sheet(TMSOData& data, const SheetDrawing& drawing, std::int32_t sheet = 0) {
    for (std::size_t i = 0; i < drawing.drawings.size(); ++i) {
        data.ReadDrawing(drawing.drawings[i], sheet);
        for (const auto& [type, bytes] : drawing.after[i]) {
            if (type == xls::kOBJ) data.ReadObj(bytes, sheet);
            if (type == xls::kTXO) data.ReadTextPart(bytes, 0);
            if (type == xls::kCONTINUE) data.ReadTextPart(bytes, 1);
        }
    }
}

// The patriarch, then: a text box (ot 6) with its text; a group of an oval and a line; a chart; a
// picture shape showing store picture 2 through fillBlip without fBid on an autoshape.
SheetDrawing mixed_drawing() {
    const Bytes patriarch =
        container(0xF004, cat({header(0x0001, 0xF009, 16), Bytes(16, 0), fsp(0, 1024, 5)}));
    const Bytes box_head = cat({fsp(202, 1025), anchor(1, 2, 3, 4), client_data()});
    const Bytes box = container(0xF004, box_head, 8);  // the client text box follows in the next record
    const Bytes group_shape =
        container(0xF004, cat({header(0x0001, 0xF009, 16), Bytes(16, 0), fsp(0, 1026, 0x201),
                               anchor(4, 5, 6, 9), client_data()}));
    const Bytes child1 = container(0xF004, cat({fsp(3, 1027, 0xA02), header(0, 0xF00F, 16), Bytes(16, 0),
                                                fopt({{0x0301, 1025}}), client_data()}));
    const Bytes child2 =
        container(0xF004, cat({fsp(20, 1028, 0xA02), header(0, 0xF00F, 16), Bytes(16, 0), client_data()}));
    const Bytes group_body_head = group_shape;
    const auto group_length = static_cast<std::uint32_t>(group_shape.size() + child1.size() + child2.size());
    const Bytes chart = container(0xF004, cat({fsp(201, 1029), anchor(0, 10, 5, 20), client_data()}));
    const Bytes fill =
        container(0xF004, cat({fsp(1, 1030), fopt({{0x0186, 2}}), anchor(7, 1, 8, 2), client_data()}));
    // The group container's children: the patriarch, the box, 8 bytes for the client text box
    // record that comes later, 8 for the nested group's header, and the nested group, chart and
    // fill shapes.
    const auto shapes_length = static_cast<std::uint32_t>(patriarch.size() + box.size() + 8 + 8 +
                                                          group_length + chart.size() + fill.size());
    // The drawing container's length adds the 8-byte group header and the 16-byte FDG (header and
    // body) to the shapes. The FDG holds a shape count of 6 and a last identifier of 1030.
    const Bytes head = cat({header(0x000F, 0xF002, shapes_length + 8 + 16), header(0x0010, 0xF008, 8),
                            le32(6), le32(1030), header(0x000F, 0xF003, shapes_length), patriarch});
    // A TXO body; the text length 3 matches the three characters of the CONTINUE that follows it.
    const Bytes txo = cat({le16(0x0212), Bytes(8, 0), le16(3), le16(16), Bytes(4, 0)});
    SheetDrawing d;
    // The cuts fall at each client record: the head with the box, the client text box alone, the
    // nested group's header with its own group shape, then each child, the chart and the fill
    // shape.
    d.drawings = {cat({head, box}),
                  client_textbox(),
                  cat({header(0x000F, 0xF003, group_length), group_body_head}),
                  child1,
                  child2,
                  chart,
                  fill};
    // Each MSODRAWING is followed by one OBJ, numbered 1 to 6 in order, except the client text
    // box, which is followed by its TXO and CONTINUE.
    d.after = {{{xls::kOBJ, obj(6, 1)}},  {{xls::kTXO, txo}, {xls::kCONTINUE, {0x00, 'a', 'b', 'c'}}},
               {{xls::kOBJ, obj(0, 2)}},  {{xls::kOBJ, obj(30, 3)}},
               {{xls::kOBJ, obj(30, 4)}}, {{xls::kOBJ, obj(5, 5)}},
               {{xls::kOBJ, obj(30, 6)}}};
    return d;
}

// A chart substream of three records: BOF, a record of type 0x1002, and EOF.
std::vector<DrawingRecord> chart_substream() {
    return {{xls::kBOF, cat({le16(0x0600), le16(0x0020), Bytes(12, 0)})},
            {0x1002, Bytes(16, 1)},
            {xls::kEOF, {}}};
}

// A drawing of one shape on a sheet, in its containers.
Bytes one_shape_drawing(const Bytes& shape) {
    // A drawing of the patriarch and one shape; the FDG states 2 shapes and a last identifier of
    // 1025.
    const Bytes patriarch =
        container(0xF004, cat({header(0x0001, 0xF009, 16), Bytes(16, 0), fsp(0, 1024, 5)}));
    const Bytes group = container(0xF003, cat({patriarch, shape}));
    return container(0xF002, cat({header(0x0010, 0xF008, 8), le32(2), le32(1025), group}));
}

// Reads the mixed drawing one record at a time. AttachSubstream accepts the chart substream only
// right after the chart's OBJ, the sixth piece, and refuses it at every other point.
TEST(KeptShapes, ReadKeepsWhatTheModelDoesNotHoldWithItsRecordsInOrder) {
    TMSOData data;
    data.ReadDrawingGroup(cat({png_entry(1), png_entry(2)}));
    const SheetDrawing drawing = mixed_drawing();
    // The chart's substream comes right after its OBJ.
    for (std::size_t i = 0; i < drawing.drawings.size(); ++i) {
        read_sheet(data, {{drawing.drawings[i]}, {drawing.after[i]}});
        if (i == 5) {
            EXPECT_TRUE(data.AttachSubstream(chart_substream(), 0));
        } else {
            EXPECT_FALSE(data.AttachSubstream(chart_substream(), 0)) << i;
        }
    }
    data.FinishRead();
    // None of the shapes becomes a model shape; all four top-level shapes are kept as they were
    // read.
    EXPECT_EQ(data.ShapeCount(), 0u);
    EXPECT_TRUE(data.DroppedShapes().empty() || data.DroppedShapes()[0] == 0);
    const xls::TKeptShapes& kept = data.KeptShapes().at(0);
    ASSERT_EQ(kept.shapes.size(), 4u);

    const xls::KeptShape& box = kept.shapes[0];
    EXPECT_EQ(box.object_type, 6);
    // The read head takes 80 bytes: the drawing container header 8, the FDG 16, the group header 8
    // and the patriarch 48. The rest is the box's container, and 8 more bytes come from the client
    // text box record.
    EXPECT_EQ(box.art.size(), drawing.drawings[0].size() - 80 + 8);  // its container, text box included
    ASSERT_EQ(box.clients.size(), 3u);
    EXPECT_EQ(box.clients[0].record.type, xls::kOBJ);
    // The OBJ sits at the position where it followed in the stream, 8 bytes before the end, in
    // front of the client text box. The TXO comes after the whole art.
    EXPECT_EQ(box.clients[0].at, box.art.size() - 8);
    EXPECT_EQ(box.clients[1].record.type, xls::kTXO);
    EXPECT_EQ(box.clients[1].at, box.art.size());
    EXPECT_EQ(box.clients[2].record, (DrawingRecord{xls::kCONTINUE, {0x00, 'a', 'b', 'c'}}));

    const xls::KeptShape& group = kept.shapes[1];
    EXPECT_EQ(group.object_type, 0);
    // The word at offset 2 is the record type, so the kept art starts with the nested group
    // container.
    EXPECT_EQ(platform::load_le16(std::span(group.art).subspan(2)), xls::drawing_records::kSpgrContainer);
    EXPECT_EQ(group.clients.size(), 3u);

    const xls::KeptShape& chart = kept.shapes[2];
    EXPECT_EQ(chart.object_type, 5);
    // The chart's clients are its OBJ followed by the three substream records, kept in that order.
    ASSERT_EQ(chart.clients.size(), 4u);
    EXPECT_EQ(chart.clients[1].record.type, xls::kBOF);
    EXPECT_EQ(chart.clients[3].record.type, xls::kEOF);

    // The autoshape's fill picture, store picture 2, is the first picture the sheet keeps.
    ASSERT_EQ(kept.pictures.size(), 1u);
    EXPECT_EQ(kept.pictures[0].entry, png_entry(2));
    // PictureReferences gives the offsets of the picture numbers in the art. The fill's reference
    // now reads 1, the sheet's first kept picture, instead of store picture 2.
    const std::vector<std::size_t> refs = xls::kept_art::PictureReferences(kept.shapes[3].art);
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(platform::load_le32(std::span(kept.shapes[3].art).subspan(refs[0])), 1u);
}

// The chart without its substream, an old OBJ with no IMDATA, and a comment box that no NOTE names
// are dropped. Sheet 0 keeps three shapes instead of four, and sheet 2 keeps none.
TEST(KeptShapes, WhatCannotBeKeptIsCountedAsDropped) {
    TMSOData data;
    SheetDrawing drawing = mixed_drawing();
    read_sheet(data, drawing);  // the chart's substream never came: the chart cannot be written back
    data.ReadObj(cat({le32(1), le16(8), le16(9), Bytes(24, 0)}), 1);  // an old OBJ without its IMDATA
    // A comment's box that no NOTE names.
    data.ReadDrawing(
        one_shape_drawing(container(0xF004, cat({fsp(202, 1025), anchor(1, 1, 2, 2), client_data()}))), 2);
    data.ReadObj(obj(25, 1), 2);
    data.FinishRead();
    EXPECT_EQ(data.KeptShapes().at(0).shapes.size(), 3u);
    EXPECT_EQ(data.KeptShapes().count(2), 0u);
    EXPECT_EQ(data.DroppedShapes(), (std::vector<std::uint32_t>{1, 1, 1}));
}

// A pib property of 1 on a shape without the fBid flag still makes a model image of store picture
// 1, so nothing is kept.
TEST(KeptShapes, PictureReferenceWithoutFbidReadsAsAPicture) {
    TMSOData data;
    data.ReadDrawingGroup(png_entry(1));
    const Bytes picture =
        container(0xF004, cat({fsp(75, 1025), fopt({{0x0104, 1}}), anchor(1, 1, 2, 2), client_data()}));
    data.ReadDrawing(one_shape_drawing(picture), 0);
    data.ReadObj(obj(8, 1), 0);
    data.FinishRead();
    ASSERT_EQ(data.ShapeCount(), 1u);
    EXPECT_EQ(static_cast<const xls::TMSOShapeImage&>(data.Shape(0)).BlipNumber, 1);
    EXPECT_TRUE(data.KeptShapes().empty());
}

// An old-style picture OBJ followed by bitmap IMDATA becomes a model image anchored as the OBJ
// states. A second one whose IMDATA is not a bitmap is refused and counted as dropped.
TEST(KeptShapes, OldStylePictureObjectWithImageDataIsAPicture) {
    TMSOData data;
    // cObj, ot 8, id 1, flags, then columns and rows of the anchor with their offsets.
    const Bytes old_obj = cat({le32(1), le16(8), le16(1), le16(0x0614), le16(1), le16(0), le16(2), le16(0),
                               le16(1), le16(240), le16(2), le16(105), Bytes(34, 0)});
    const Bytes core = cat({le32(12), le16(2), le16(1), le16(1), le16(24)});
    const Bytes pixels = {0, 0, 255, 0, 0, 255, 0, 0};
    data.ReadObj(old_obj, 0);
    // The IMDATA length of 20 is the 12-byte core header plus 8 pixel bytes.
    EXPECT_TRUE(data.ReadImageData(cat({le16(9), le16(1), le32(20), core, pixels}), 0));
    data.ReadObj(old_obj, 0);
    EXPECT_FALSE(data.ReadImageData(cat({le16(5), le16(1), le32(4), Bytes(16, 0)}), 0));  // not a bitmap
    data.FinishRead();
    ASSERT_EQ(data.ShapeCount(), 1u);
    const auto& image = static_cast<const xls::TMSOShapeImage&>(data.Shape(0));
    EXPECT_EQ(image.Anchor, (ClientAnchor{1, 0, 2, 0, 1, 240, 2, 105}));
    // The stored picture is the core header and pixels, preceded by a 14-byte header that starts
    // with "BM".
    EXPECT_EQ(data.Blip(0).Data, cat({{'B', 'M', 0x4B}, Bytes(11, 0), core, pixels}));
    ASSERT_EQ(data.DroppedShapes().size(), 1u);
    EXPECT_EQ(data.DroppedShapes()[0], 1u);
}

// Each edit deletes rows (true) or columns (false) from first to last. Deleting rows 1 to 2 moves
// rows 5..9 to 3..7. When a deletion removes the anchor's start or end row, that edge moves to
// offset 0 of the next remaining row. When every covered row or column goes, MoveAnchor gives
// false.
TEST(KeptShapes, AnchorsMoveWithDeletedRowsAndColumnsAsMergedAreas) {
    struct Case {
        const char* name;
        ClientAnchor anchor;
        std::vector<SheetEdit> edits;
        bool kept;
        ClientAnchor moved;
    };
    // Field order: start column and offset, start row and offset, end column and offset, end row
    // and offset.
    const ClientAnchor a{2, 10, 5, 20, 4, 30, 9, 40};  // columns 2..4, rows 5..9
    const std::initializer_list<Case> cases{
        {"rows below", a, {{true, 20, 30}}, true, a},
        {"rows above", a, {{true, 1, 2}}, true, {2, 10, 3, 20, 4, 30, 7, 40}},
        {"top rows", a, {{true, 4, 6}}, true, {2, 10, 4, 0, 4, 30, 6, 40}},
        {"bottom rows", a, {{true, 8, 12}}, true, {2, 10, 5, 20, 4, 30, 8, 0}},
        {"inner rows", a, {{true, 6, 7}}, true, {2, 10, 5, 20, 4, 30, 7, 40}},
        {"every row", a, {{true, 5, 9}}, false, {}},
        {"more than every row", a, {{true, 0, 100}}, false, {}},
        {"columns before", a, {{false, 0, 0}}, true, {1, 10, 5, 20, 3, 30, 9, 40}},
        {"every column", a, {{false, 2, 4}}, false, {}},
        {"left columns then rows above", a, {{false, 1, 2}, {true, 0, 0}}, true, {1, 0, 4, 20, 2, 30, 8, 40}},
        {"rows up to the bottom edge", ClientAnchor{0, 0, 5, 0, 1, 0, 8, 0}, {{true, 5, 7}}, false, {}},
        {"a line in a kept row",
         ClientAnchor{0, 0, 5, 0, 3, 0, 5, 0},
         {{true, 6, 7}},
         true,
         ClientAnchor{0, 0, 5, 0, 3, 0, 5, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClientAnchor anchor = c.anchor;
        // The anchor is changed in place; it is compared only when the shape is kept, since a
        // removed shape has no moved anchor.
        EXPECT_EQ(xls::kept_art::MoveAnchor(anchor, c.edits), c.kept);
        if (c.kept) {
            EXPECT_EQ(anchor, c.moved);
        }
    }
}

// The sheet's kept shapes read from the mixed drawing, with the chart's substream.
xls::TKeptShapes read_mixed() {
    // The same reading as in the first test, with the chart substream attached at the same point,
    // so all four shapes are kept.
    TMSOData data;
    data.ReadDrawingGroup(cat({png_entry(1), png_entry(2)}));
    const SheetDrawing drawing = mixed_drawing();
    for (std::size_t i = 0; i < drawing.drawings.size(); ++i) {
        read_sheet(data, {{drawing.drawings[i]}, {drawing.after[i]}});
        if (i == 5) data.AttachSubstream(chart_substream(), 0);
    }
    data.FinishRead();
    return data.KeptShapes().at(0);
}

std::vector<std::uint16_t> types_of(const std::vector<DrawingRecord>& records) {
    std::vector<std::uint16_t> types;
    for (const DrawingRecord& record : records) types.push_back(record.type);
    return types;
}

TEST(KeptShapes, WrittenAfterTheModelsShapesRenumbered) {
    const xls::TKeptShapes kept = read_mixed();
    TMSOData data;
    // The model's own picture is added first, so it is written before every kept shape.
    data.AddImageShape(0, data.AddPicture(png(2)).position, {0, 0, 0, 0, 1, 0, 1, 0});
    for (const xls::KeptShape& shape : kept.shapes)
        EXPECT_TRUE(data.AddKeptShape(0, shape, kept.pictures, {{true, 0, 0}}));
    // Identifiers follow the write order: the patriarch gets 1024, the model's picture 1025, then
    // the kept shapes and their children.
    data.AssignShapeIds();
    // The fill picture equals the model's picture and shares its store entry.
    ASSERT_EQ(data.BlipCount(), 1u);
    // The fill's picture has the same bytes as the model's picture, so one store entry serves both
    // with a reference count of 2.
    EXPECT_EQ(data.Blip(0).RefCount, 2);

    const std::vector<DrawingRecord> records = data.SheetDrawingRecords(0);
    using namespace xls;
    EXPECT_EQ(types_of(records),
              (std::vector<std::uint16_t>{kMSODRAWING, kOBJ,                                  // picture
                                          kMSODRAWING, kOBJ, kMSODRAWING, kTXO,   kCONTINUE,  // text box
                                          kMSODRAWING, kOBJ, kMSODRAWING, kOBJ,   kMSODRAWING, kOBJ,  // group
                                          kMSODRAWING, kOBJ, kBOF,        0x1002, kEOF,               // chart
                                          kMSODRAWING, kOBJ}));  // autoshape
    Bytes art;
    for (const DrawingRecord& record : records)
        if (record.type == kMSODRAWING) art.insert(art.end(), record.data.begin(), record.data.end());
    std::vector<std::uint32_t> spids;
    std::vector<std::uint32_t> anchors_rows;
    std::vector<std::uint32_t> masters;
    std::uint32_t fill = 0;
    std::uint32_t drawing_length = 0;
    // Walk visits every record of the joined art, children of containers included, and gives the
    // body offset, length and instance of each.
    xls::kept_art::Walk(art, [&](const xls::kept_art::ArtRecord& r) {
        const std::span<const std::uint8_t> d(art.data() + r.data, r.length);
        if (r.type == 0xF002) drawing_length = static_cast<std::uint32_t>(r.length);
        if (r.type == 0xF00A) spids.push_back(platform::load_le32(d));
        // The start row follows the flags, start column and start offset words, at byte 6 of the
        // anchor body.
        if (r.type == 0xF010) anchors_rows.push_back(platform::load_le16(d.subspan(6)));
        if (r.type == 0xF00B)
            for (std::size_t i = 0; i < r.instance; ++i) {
                const std::uint16_t id = platform::load_le16(d.subspan(6 * i));
                if (id == 0x0301) masters.push_back(platform::load_le32(d.subspan(6 * i + 2)));
                if (id == 0x0186) fill = platform::load_le32(d.subspan(6 * i + 2));
            }
    });
    EXPECT_EQ(drawing_length, art.size() - 8);  // the containers' lengths hold all pieces
    // Eight identifiers: the patriarch, the model's picture, the text box, the group and its two
    // children, the chart and the fill shape.
    EXPECT_EQ(spids, (std::vector<std::uint32_t>{1024, 1025, 1026, 1027, 1028, 1029, 1030, 1031}));
    EXPECT_EQ(masters, (std::vector<std::uint32_t>{1026}));  // the text box, now 1026
    EXPECT_EQ(fill, 1u);
    // Row 0 deleted: the kept anchors move up one row; the model's picture is as placed.
    EXPECT_EQ(anchors_rows, (std::vector<std::uint32_t>{0, 1, 4, 9, 0}));
    std::vector<std::uint16_t> object_ids;
    for (const DrawingRecord& record : records)
        if (record.type == kOBJ) object_ids.push_back(platform::load_le16(std::span(record.data).subspan(6)));
    // OBJ identifiers are numbered again from 1 in write order over all seven objects, the model's
    // picture included.
    EXPECT_EQ(object_ids, (std::vector<std::uint16_t>{1, 2, 3, 4, 5, 6, 7}));

    // The drawing group: spidMax, one cluster of 8 identifiers and the patriarch's.
    const Bytes group = data.DrawingGroupData();
    EXPECT_EQ(platform::load_le32(std::span(group).subspan(16)), 1031u);
    EXPECT_EQ(platform::load_le32(std::span(group).subspan(24)), 8u);  // cspSaved
    EXPECT_EQ(platform::load_le32(std::span(group).subspan(36)), 8u);  // the cluster's cspidCur
}

// A picture that only a kept shape uses is put into the store from its kept entry, unchanged. On
// sheet 2 the shape writes just an MSODRAWING and an OBJ, with object identifier 1.
TEST(KeptShapes, PictureOnlyAKeptShapeShowsIsWrittenAsRead) {
    xls::TKeptShapes kept = read_mixed();
    TMSOData data;
    ASSERT_TRUE(data.AddKeptShape(2, kept.shapes[3], kept.pictures, {}));
    data.AssignShapeIds();
    ASSERT_EQ(data.BlipCount(), 1u);
    const Bytes group = data.DrawingGroupData();
    const Bytes entry = png_entry(2);
    const auto found = std::search(group.begin(), group.end(), entry.begin(), entry.end());
    EXPECT_NE(found, group.end());
    const std::vector<DrawingRecord> records = data.SheetDrawingRecords(2);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(platform::load_le16(std::span(records[1].data).subspan(6)), 1);
}

// The text box is anchored from row 2 to row 4 with zero offsets. Deleting rows 2 to 4 removes it.
// Deleting 2 to 3 leaves it from the top of row 4 to the top of row 4, which covers nothing, so it
// is also not written. Deleting only row 2 keeps it.
TEST(KeptShapes, ShapeWhoseCellsWereDeletedIsNotWritten) {
    const xls::TKeptShapes kept = read_mixed();
    TMSOData data;
    EXPECT_FALSE(data.AddKeptShape(0, kept.shapes[0], kept.pictures, {{true, 2, 4}}));  // rows 2..4
    EXPECT_EQ(data.ShapeCount(), 0u);
    EXPECT_FALSE(data.AddKeptShape(0, kept.shapes[0], kept.pictures, {{true, 2, 3}}));  // ends at row 4's top
    EXPECT_TRUE(data.AddKeptShape(0, kept.shapes[0], kept.pictures, {{true, 2, 2}}));
    EXPECT_EQ(data.ShapeCount(), 1u);
}

}  // namespace
