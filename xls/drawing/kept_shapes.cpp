// Kept shapes: the sheet's attachment, and the walk over their OfficeArt bytes that finds what a save
// renumbers or moves ([MS-ODRAW] 2.2).
#include "xls/drawing/kept_shapes.hpp"

#include <algorithm>
#include <array>
#include <memory>

#include "platform/byte_order.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/model/sheet.hpp"

namespace xls {

namespace dr = drawing_records;

TKeptShapes& SheetKeptShapes(TSheet& sheet) {
    if (auto* kept = dynamic_cast<TKeptShapes*>(sheet.Drawing())) return *kept;
    auto kept = std::make_unique<TKeptShapes>();
    TKeptShapes& result = *kept;
    sheet.SetDrawing(std::move(kept));
    return result;
}

const TKeptShapes* FindSheetKeptShapes(const TSheet& sheet) {
    return dynamic_cast<const TKeptShapes*>(sheet.Drawing());
}

namespace kept_art {

namespace {

constexpr std::size_t kHeaderSize = 8;

// Property identifiers that hold a BLIP reference when not complex: pib, fillBlip, lineFillBlip and
// the four line fill BLIPs of a table cell's sides.
constexpr std::array<std::uint16_t, 7> kPictureProperties{0x0104, 0x0186, 0x01C5, 0x0545,
                                                          0x0585, 0x05C5, 0x0605};
// Properties that hold a shape identifier: hspNext (text chaining) and hspMaster.
constexpr std::array<std::uint16_t, 2> kShapeProperties{0x0138, 0x0301};

template <std::size_t N>
bool one_of(const std::array<std::uint16_t, N>& list, std::uint16_t id) {
    return std::find(list.begin(), list.end(), id) != list.end();
}

// The value offsets of the simple properties whose identifier is in the list.
template <std::size_t N>
void property_values(std::span<const std::uint8_t> art, const ArtRecord& record,
                     const std::array<std::uint16_t, N>& ids, std::vector<std::size_t>& out) {
    for (std::size_t i = 0; i < record.instance; ++i) {
        const std::size_t at = record.data + i * 6;
        if (at + 6 > record.data + record.length) break;
        const std::uint16_t id = platform::load_le16(art.subspan(at));
        if ((id & 0x8000) != 0) continue;  // complex: the value is a length
        if (one_of(ids, static_cast<std::uint16_t>(id & 0x3FFF))) out.push_back(at + 2);
    }
}

}  // namespace

void Walk(std::span<const std::uint8_t> art, const std::function<void(const ArtRecord&)>& visit) {
    std::size_t at = 0;
    while (at + kHeaderSize <= art.size()) {
        const std::uint16_t word = platform::load_le16(art.subspan(at));
        ArtRecord record;
        record.version = word & 0x000F;
        record.instance = static_cast<std::uint16_t>(word >> 4);
        record.type = platform::load_le16(art.subspan(at + 2));
        record.data = at + kHeaderSize;
        const std::size_t length = platform::load_le32(art.subspan(at + 4));
        record.length = std::min(length, art.size() - record.data);
        visit(record);
        // A container's records follow its header; anything else is stepped over.
        at = record.version == 0x0F ? record.data : record.data + record.length;
    }
}

std::vector<std::size_t> PictureReferences(std::span<const std::uint8_t> art) {
    std::vector<std::size_t> found;
    Walk(art, [&](const ArtRecord& record) {
        if (record.type == dr::kFOPT || record.type == 0xF121 || record.type == 0xF122)
            property_values(art, record, kPictureProperties, found);
    });
    return found;
}

std::vector<std::size_t> ShapeIdFields(std::span<const std::uint8_t> art) {
    std::vector<std::size_t> found;
    Walk(art, [&](const ArtRecord& record) {
        if (record.type == dr::kFSP && record.length >= 4) found.push_back(record.data);
        if (record.type == dr::kFOPT || record.type == 0xF121 || record.type == 0xF122)
            property_values(art, record, kShapeProperties, found);
    });
    return found;
}

std::vector<std::size_t> ClientAnchors(std::span<const std::uint8_t> art) {
    std::vector<std::size_t> found;
    Walk(art, [&](const ArtRecord& record) {
        if (record.type == dr::kClientAnchor && record.length >= 18) found.push_back(record.data);
    });
    return found;
}

namespace {

struct Point {
    std::int32_t index = 0;
    std::int32_t offset = 0;
    bool operator<=(const Point& other) const {
        return index < other.index || (index == other.index && offset <= other.offset);
    }
};

// A point in a deleted span moves to the start of the first line after it, which then takes the span's
// place; a point after it moves up (left) by the span's size.
Point move_point(Point point, std::int64_t first, std::int64_t last) {
    if (point.index < first) return point;
    if (point.index > last) {
        point.index -= static_cast<std::int32_t>(last - first + 1);
        return point;
    }
    return {static_cast<std::int32_t>(first), 0};
}

bool move_span(std::int32_t& top, std::int32_t& top_offset, std::int32_t& bottom, std::int32_t& bottom_offset,
               std::int64_t first, std::int64_t last) {
    const Point a{top, top_offset};
    const Point b{bottom, bottom_offset};
    const Point new_a = move_point(a, first, last);
    const Point new_b = move_point(b, first, last);
    // What had an extent and has none left was wholly deleted.
    if (!(b <= a) && new_b <= new_a) return false;
    if (a.index >= first && a.index <= last && b.index >= first && b.index <= last) return false;
    top = new_a.index;
    top_offset = new_a.offset;
    bottom = new_b.index;
    bottom_offset = new_b.offset;
    return true;
}

}  // namespace

bool MoveAnchor(ClientAnchor& anchor, const std::vector<SheetEdit>& edits) {
    for (const SheetEdit& edit : edits) {
        if (edit.last < edit.first) continue;
        const bool kept = edit.rows
                              ? move_span(anchor.first_row, anchor.first_row_offset, anchor.last_row,
                                          anchor.last_row_offset, edit.first, edit.last)
                              : move_span(anchor.first_column, anchor.first_column_offset, anchor.last_column,
                                          anchor.last_column_offset, edit.first, edit.last);
        if (!kept) return false;
    }
    return true;
}

}  // namespace kept_art

}  // namespace xls
