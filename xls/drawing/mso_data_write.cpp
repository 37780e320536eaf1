// TMSOData, writing side: the drawing group data of the globals and the drawing records of each sheet
// ([MS-ODRAW] OfficeArt records in MSODRAWINGGROUP and MSODRAWING, [MS-XLS] OBJ, TXO and NOTE).
#include <algorithm>
#include <array>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"

namespace xls {

namespace {

namespace dr = drawing_records;

constexpr std::uint32_t kHeaderSize = 8;
constexpr std::uint32_t kFBSEFixed = 36;
constexpr std::uint32_t kRasterPrefix = 17;  // identifier and tag of an embedded JPEG, PNG or DIB
constexpr std::uint32_t kGroupShapeContainer = 40;
constexpr std::uint32_t kAnchorSize = 18;
constexpr std::uint32_t kCommentProperties = 54;
constexpr std::size_t kRunSize = 8;
constexpr std::size_t kMaxTextLength = 0xFFFF;  // TXO cchText is 16 bits

void header(TEasyStream& s, std::uint16_t version_instance, std::uint16_t type, std::uint32_t length) {
    s.WriteWord(version_instance);
    s.WriteWord(type);
    s.WriteDWord(length);
}

void zeros(TEasyStream& s, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) s.WriteByte(0);
}

void property(TEasyStream& s, std::uint16_t id, std::uint32_t value) {
    s.WriteWord(id);
    s.WriteDWord(value);
}

bool is_raster(std::uint8_t type) {
    return type == dr::kBlipJPEG || type == dr::kBlipPNG || type == dr::kBlipDIB;
}

// Version 0 with the instance of a one-identifier BLIP of each type ([MS-ODRAW] 2.2.23-2.2.30).
std::uint16_t blip_header_word(std::uint8_t type) {
    switch (type) {
        case dr::kBlipEMF:
            return 0x3D40;
        case dr::kBlipWMF:
            return 0x2160;
        case dr::kBlipJPEG:
            return 0x46A0;
        case dr::kBlipPNG:
            return 0x6E00;
        case dr::kBlipDIB:
            return 0x7A80;
        default:
            throw std::invalid_argument("picture type " + std::to_string(type) + " cannot be written");
    }
}

std::uint32_t size32(std::size_t size, const char* what) {
    if (size > 0x7FFFFFFF)
        throw std::length_error(std::string(what) + " of " + std::to_string(size) + " bytes");
    return static_cast<std::uint32_t>(size);
}

// The embedded BLIP record's total size, the FBSE size field.
std::uint32_t blip_size(const TMSOBLIP& blip) {
    return size32(blip.Data.size() + kHeaderSize + (is_raster(blip.BlipType) ? kRasterPrefix : 0),
                  "a picture");
}

// The bytes of the picture's entry in the store.
std::size_t blip_entry_size(const TMSOBLIP& blip) {
    return blip.Entry.empty() ? kHeaderSize + kFBSEFixed + blip_size(blip) : blip.Entry.size();
}

void write_blip_entry(TEasyStream& s, const TMSOBLIP& blip) {
    if (!blip.Entry.empty()) {
        std::vector<std::uint8_t> entry = blip.Entry;
        if (entry.size() >= kHeaderSize + 28)  // cRef follows the types, identifier, tag and size
            platform::store_le32(std::span(entry).subspan(kHeaderSize + 24),
                                 static_cast<std::uint32_t>(blip.RefCount));
        s.WriteBytes(std::span<const std::uint8_t>(entry));
        return;
    }
    const std::uint32_t size = blip_size(blip);
    header(s, static_cast<std::uint16_t>(0x0002 | blip.BlipType << 4), dr::kFBSE, kFBSEFixed + size);
    s.WriteByte(blip.BlipType);  // Windows type
    s.WriteByte(blip.BlipType);  // Mac type
    zeros(s, 16);                // identifier
    s.WriteWord(0x00FF);         // tag
    s.WriteDWord(size);
    s.WriteDWord(static_cast<std::uint32_t>(blip.RefCount));
    s.WriteDWord(0);  // delay offset: the picture is embedded
    zeros(s, 4);      // usage, name length, two unused bytes
    header(s, blip_header_word(blip.BlipType), static_cast<std::uint16_t>(dr::kBlipFirst + blip.BlipType),
           size - kHeaderSize);
    if (is_raster(blip.BlipType)) {
        zeros(s, 16);
        s.WriteByte(0xFF);
    }
    s.WriteBytes(std::span<const std::uint8_t>(blip.Data));
}

std::uint16_t anchor_value(std::int32_t value) {
    if (value < 0 || value > 0xFFFF) {
        throw std::out_of_range("client anchor value " + std::to_string(value) + " does not fit 16 bits");
    }
    return static_cast<std::uint16_t>(value);
}

void write_anchor(TEasyStream& s, const ClientAnchor& a) {
    header(s, 0x0000, dr::kClientAnchor, kAnchorSize);
    s.WriteWord(2);  // move with cells, do not size with them
    for (const std::int32_t v : {a.first_column, a.first_column_offset, a.first_row, a.first_row_offset,
                                 a.last_column, a.last_column_offset, a.last_row, a.last_row_offset}) {
        s.WriteWord(anchor_value(v));
    }
}

// The pibName property's data: the file name in UTF-16 with its terminator.
std::string picture_name(const TMSOBLIP& blip) {
    return utf16_to_le_bytes(blip.FileName) + std::string(2, '\0');
}

// Bytes of a shape's container after its own header: FSP, FOPT, anchor, client data (and for a
// comment the client text box that follows in the next MSODRAWING record).
std::uint32_t shape_container_length(const TMSOShape& shape,
                                     const std::vector<std::unique_ptr<TMSOBLIP>>& blips) {
    std::uint32_t properties = kCommentProperties;
    if (shape.Kind() == ShapeKind::Image) {
        const auto& image = static_cast<const TMSOShapeImage&>(shape);
        properties =
            12 + size32(picture_name(*blips[static_cast<std::size_t>(image.BlipNumber)]).size(), "a name");
    }
    std::uint32_t length =
        (kHeaderSize + 8) + (kHeaderSize + properties) + (kHeaderSize + kAnchorSize) + kHeaderSize;
    if (shape.Kind() == ShapeKind::Comment) length += kHeaderSize;
    return length;
}

DrawingRecord record_of(std::uint16_t type, TEasyStream& s) {
    return {type, s.TakeData()};
}

void write_common_object(TEasyStream& s, std::uint16_t object_type, std::int32_t object_id,
                         std::uint16_t flags) {
    s.WriteWord(dr::kFtCmo);
    s.WriteWord(18);
    s.WriteWord(object_type);
    s.WriteWord(static_cast<std::uint16_t>(object_id));
    s.WriteWord(flags);
    zeros(s, 12);
}

DrawingRecord picture_obj(const TMSOShape& shape) {
    TEasyStream s;
    write_common_object(s, dr::kObjectPicture, shape.ObjectId, 0x6011);
    s.WriteWord(0x07);  // ftCf: clipboard format
    s.WriteWord(2);
    s.WriteWord(0xFFFF);
    s.WriteWord(0x08);  // ftPioGrbit
    s.WriteWord(2);
    s.WriteWord(0x0001);
    s.WriteDWord(0);  // ftEnd
    return record_of(kOBJ, s);
}

DrawingRecord comment_obj(const TMSOShape& shape) {
    static constexpr std::array<std::uint8_t, 22> kNoteStructure{
        0x38, 0x98, 0xEB, 0x79, 0x19, 0x2D, 0x92, 0x42, 0xBE, 0x49, 0x77,
        0x64, 0xE2, 0xC4, 0x18, 0xED, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00};
    TEasyStream s;
    write_common_object(s, dr::kObjectComment, shape.ObjectId, 0x4011);
    s.WriteWord(0x0D);  // ftNts
    s.WriteWord(static_cast<std::uint16_t>(kNoteStructure.size()));
    s.WriteBytes(std::span<const std::uint8_t>(kNoteStructure));
    s.WriteDWord(0);  // ftEnd
    return record_of(kOBJ, s);
}

// The runs a TXO carries: a run from character 0 first and the closing run at the text length last,
// added when missing, for readers insist on both ([MS-XLS] 2.5.272 TxORuns).
std::vector<std::uint8_t> text_runs(const TMSOShapeComment& shape) {
    std::vector<std::uint8_t> runs(
        shape.Runs.begin(),
        shape.Runs.begin() + static_cast<std::ptrdiff_t>(shape.Runs.size() / kRunSize * kRunSize));
    const auto length = static_cast<std::uint16_t>(shape.Text.size());
    const auto char_at = [&](std::size_t offset) {
        return platform::load_le16(std::span(runs).subspan(offset));
    };
    if (runs.empty() || char_at(0) != 0) runs.insert(runs.begin(), kRunSize, 0);
    if (char_at(runs.size() - kRunSize) != length) {
        std::array<std::uint8_t, kRunSize> closing{};
        platform::store_le16(closing, length);
        runs.insert(runs.end(), closing.begin(), closing.end());
    }
    return runs;
}

DrawingRecord text_object(const TMSOShapeComment& shape) {
    if (shape.Text.size() > kMaxTextLength) {
        throw std::length_error("a comment of " + std::to_string(shape.Text.size()) +
                                " characters; at most " + std::to_string(kMaxTextLength) +
                                " fit a text object");
    }
    // An empty text has neither text nor runs ([MS-XLS] 2.4.329: no CONTINUE follows when cchText is 0).
    const std::vector<std::uint8_t> runs =
        shape.Text.empty() ? std::vector<std::uint8_t>{} : text_runs(shape);
    TEasyStream txo;
    txo.WriteWord(0x0212);  // left aligned, top aligned, locked text
    txo.WriteWord(0);       // rotation
    zeros(txo, 6);
    txo.WriteWord(static_cast<std::uint16_t>(shape.Text.size()));
    txo.WriteWord(static_cast<std::uint16_t>(runs.size()));
    zeros(txo, 4);
    return {kTXO, txo.TakeData(), shape.Text, runs};
}

DrawingRecord note(const TMSOShapeComment& shape) {
    TEasyStream s;
    s.WriteWord(static_cast<std::uint16_t>(shape.Row));
    s.WriteWord(static_cast<std::uint16_t>(shape.Col));
    s.WriteWord(0);  // not shown permanently
    s.WriteWord(static_cast<std::uint16_t>(shape.ObjectId));
    s.WriteWord(static_cast<std::uint16_t>(shape.Author.size()));
    s.WriteByte(0x01);
    s.WriteBytes(utf16_to_le_bytes(shape.Author));
    // [MS-XLS] 2.4.179: one unused byte; readers such as xlrd refuse a longer tail.
    s.WriteByte(0);
    return record_of(kNOTE, s);
}

// The new identifiers of the sheet's kept shapes, by the identifier each had in the read file: every
// shape record of a kept shape takes the next one from the shape's first.
std::map<std::uint32_t, std::uint32_t> kept_shape_ids(const std::vector<TMSOShape*>& shapes) {
    std::map<std::uint32_t, std::uint32_t> ids;
    for (const TMSOShape* shape : shapes) {
        if (!shape->Kept) continue;
        auto next = static_cast<std::uint32_t>(shape->ShapeId);
        const std::vector<std::uint8_t>& art = shape->Kept->art;
        kept_art::Walk(art, [&](const kept_art::ArtRecord& record) {
            if (record.type == dr::kFSP && record.length >= 4)
                ids.emplace(platform::load_le32(std::span(art).subspan(record.data)), next++);
        });
    }
    return ids;
}

// A kept shape's records: its container cut where the read file had other records between its pieces,
// those records between them. Shape identifiers and references to them take their new values (a
// reference to a shape that is no longer there becomes 0); every OBJ takes the identifier of the shape
// it follows, less the cluster's base, as Excel numbers them. `prefix` opens the first MSODRAWING record.
void append_kept_shape(std::vector<DrawingRecord>& records, std::vector<std::uint8_t> prefix,
                       const TMSOShape& shape, std::uint32_t base_id,
                       const std::map<std::uint32_t, std::uint32_t>& new_ids) {
    std::vector<std::uint8_t> art = shape.Kept->art;
    std::vector<std::pair<std::size_t, std::uint32_t>> shape_at;  // FSP offset -> its new identifier
    auto next_id = static_cast<std::uint32_t>(shape.ShapeId);
    kept_art::Walk(art, [&](const kept_art::ArtRecord& record) {
        if (record.type == dr::kFSP && record.length >= 4) shape_at.emplace_back(record.data, next_id++);
    });
    for (const std::size_t at : kept_art::ShapeIdFields(art)) {
        const std::span<std::uint8_t> field(art.data() + at, 4);
        const auto found = new_ids.find(platform::load_le32(field));
        platform::store_le32(field, found != new_ids.end() ? found->second : 0);
    }
    // The shape's own identifiers follow its position, whatever the read file had twice.
    for (const auto& [at, id] : shape_at) platform::store_le32(std::span(art).subspan(at), id);
    std::size_t done = 0;
    const auto drawing_piece = [&](std::size_t to) {
        if (to <= done && !prefix.empty()) {
            records.push_back({kMSODRAWING, std::move(prefix)});
            prefix.clear();
            return;
        }
        if (to <= done) return;
        std::vector<std::uint8_t> data = std::move(prefix);
        prefix.clear();
        data.insert(data.end(), art.begin() + static_cast<std::ptrdiff_t>(done),
                    art.begin() + static_cast<std::ptrdiff_t>(to));
        records.push_back({kMSODRAWING, std::move(data)});
        done = to;
    };
    for (const KeptClientRecord& client : shape.Kept->clients) {
        drawing_piece(std::min(client.at, art.size()));
        DrawingRecord record = client.record;
        if (record.type == kOBJ && record.data.size() >= 8 &&
            platform::load_le16(std::span(record.data)) == dr::kFtCmo) {
            std::uint32_t id = base_id;
            for (const auto& [at, spid] : shape_at)
                if (at < client.at) id = spid;
            platform::store_le16(std::span(record.data).subspan(6), static_cast<std::uint16_t>(id - base_id));
        }
        records.push_back(std::move(record));
    }
    drawing_piece(art.size());
}

}  // namespace

std::vector<std::uint8_t> TMSOData::DrawingGroupData() const {
    if (shapes_.empty()) return {};
    if (map_.ShapeCount() != shapes_.size())
        throw std::logic_error("drawing group written before AssignShapeIds");
    const std::vector<std::int32_t> sheets = map_.Sheets();
    const auto n = static_cast<std::uint32_t>(sheets.size());

    TEasyStream s;
    header(s, 0x000F, dr::kDggContainer, 0);  // length filled in below
    header(s, 0x0000, dr::kFDGG, 16 + 8 * n);
    s.WriteDWord(static_cast<std::uint32_t>(map_.MaxShapeId()));
    s.WriteDWord(n + 1);
    s.WriteDWord(static_cast<std::uint32_t>(map_.IdCount()) + n);
    s.WriteDWord(n);
    for (const std::int32_t sheet : sheets) {
        s.WriteDWord(static_cast<std::uint32_t>(sheet + 1));
        s.WriteDWord(static_cast<std::uint32_t>(map_.IdCount(sheet) + 1));
    }
    if (!blips_.empty()) {
        std::size_t store = 0;
        for (const auto& blip : blips_) store += blip_entry_size(*blip);
        header(s, static_cast<std::uint16_t>(0x000F | blips_.size() << 4), dr::kBStoreContainer,
               size32(store, "a picture store"));
        for (const auto& blip : blips_) write_blip_entry(s, *blip);
    }
    header(s, 0x0033, dr::kFOPT, 18);
    property(s, 0x00BF, 0x00080008);  // text fitting flags
    property(s, 0x0181, 0x08000041);  // fill colour
    property(s, 0x01C0, 0x08000040);  // line colour
    header(s, 0x0040, dr::kSplitMenuColors, 16);
    for (const std::uint32_t colour : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
        s.WriteDWord(colour);

    std::vector<std::uint8_t> data = s.TakeData();
    platform::store_le32(std::span(data).subspan(4), size32(data.size() - kHeaderSize, "the drawing group"));
    return data;
}

std::vector<DrawingRecord> TMSOData::SheetDrawingRecords(std::int32_t sheet) const {
    const std::vector<TMSOShape*>& shapes = map_.SheetShapes(sheet);
    if (shapes.empty()) return {};

    // Container lengths count every record that belongs to them, also those of later MSODRAWING records.
    std::vector<std::uint32_t> lengths;
    std::uint32_t group_length = kHeaderSize + kGroupShapeContainer;
    for (const TMSOShape* shape : shapes) {
        if (shape->Kept) {
            lengths.push_back(size32(shape->Kept->art.size(), "a shape"));
            group_length += lengths.back();
        } else {
            lengths.push_back(shape_container_length(*shape, blips_));
            group_length += kHeaderSize + lengths.back();
        }
    }
    const std::uint32_t drawing_length = (kHeaderSize + 8) + (kHeaderSize + group_length);
    const std::uint32_t base_id = static_cast<std::uint32_t>(sheet + 1) * TMSOShapeMap::kIdsPerSheet;
    const std::map<std::uint32_t, std::uint32_t> kept_ids = kept_shape_ids(shapes);

    std::vector<DrawingRecord> records;
    for (std::size_t i = 0; i < shapes.size(); ++i) {
        const TMSOShape& shape = *shapes[i];
        TEasyStream s;
        if (i == 0) {
            header(s, 0x000F, dr::kDgContainer, drawing_length);
            header(s, static_cast<std::uint16_t>((sheet + 1) << 4), dr::kFDG, 8);
            s.WriteDWord(static_cast<std::uint32_t>(map_.IdCount(sheet) + 1));
            s.WriteDWord(static_cast<std::uint32_t>(map_.MaxShapeId(sheet)));
            header(s, 0x000F, dr::kSpgrContainer, group_length);
            header(s, 0x000F, dr::kSpContainer, kGroupShapeContainer);
            header(s, 0x0001, dr::kFSPGR, 16);
            zeros(s, 16);
            header(s, 0x0002, dr::kFSP, 8);
            s.WriteDWord(base_id);
            s.WriteDWord(0x0005);  // group shape, patriarch
        }
        if (shape.Kept) {
            append_kept_shape(records, s.TakeData(), shape, base_id, kept_ids);
            continue;
        }
        header(s, 0x000F, dr::kSpContainer, lengths[i]);
        if (shape.Kind() == ShapeKind::Image) {
            const auto& image = static_cast<const TMSOShapeImage&>(shape);
            const std::string name = picture_name(*blips_[static_cast<std::size_t>(image.BlipNumber)]);
            header(s, 0x04B2, dr::kFSP, 8);  // picture frame
            s.WriteDWord(static_cast<std::uint32_t>(shape.ShapeId));
            s.WriteDWord(0x0A00);  // has an anchor, has a shape type
            header(s, 0x0023, dr::kFOPT, 12 + static_cast<std::uint32_t>(name.size()));
            property(s, 0x4104, static_cast<std::uint32_t>(image.BlipNumber + 1));  // pib
            property(s, 0xC105, static_cast<std::uint32_t>(name.size()));           // pibName
            s.WriteBytes(name);
        } else {
            header(s, 0x0CA2, dr::kFSP, 8);  // text box
            s.WriteDWord(static_cast<std::uint32_t>(shape.ShapeId));
            s.WriteDWord(0x0A00);
            header(s, 0x0093, dr::kFOPT, kCommentProperties);
            property(s, 0x0080, 0x00ED1AE8);  // lTxid
            property(s, 0x00BF, 0x00080008);  // text fitting
            property(s, 0x0158, 0);           // connection sites
            property(s, 0x0181, 0x08000050);  // fill colour: the comment yellow
            property(s, 0x0183, 0x08000050);  // fill back colour
            property(s, 0x01BF, 0x00110010);  // fill flags
            property(s, 0x0201, 0);           // shadow colour
            property(s, 0x023F, 0x00030003);  // shadow flags
            property(s, 0x03BF, 0x000A0002);  // group flags: hidden
        }
        write_anchor(s, shape.Anchor);
        header(s, 0x0000, dr::kClientData, 0);
        records.push_back(record_of(kMSODRAWING, s));

        if (shape.Kind() == ShapeKind::Image) {
            records.push_back(picture_obj(shape));
        } else {
            records.push_back(comment_obj(shape));
            TEasyStream box;
            header(box, 0x0000, dr::kClientTextbox, 0);
            records.push_back(record_of(kMSODRAWING, box));
            records.push_back(text_object(static_cast<const TMSOShapeComment&>(shape)));
        }
    }
    for (const TMSOShape* shape : shapes) {
        if (!shape->Kept && shape->Kind() == ShapeKind::Comment)
            records.push_back(note(static_cast<const TMSOShapeComment&>(*shape)));
    }
    return records;
}

}  // namespace xls
