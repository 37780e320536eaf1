// TMSOData, reading side: the picture store of the drawing group, the shapes of a sheet's MSODRAWING
// records, and the OBJ, TXO and NOTE records that tie them to objects, texts and cells.
#include <algorithm>
#include <array>
#include <vector>

#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"

namespace xls {

namespace {

namespace dr = drawing_records;

constexpr std::size_t kHeaderSize = 8;
constexpr std::size_t kFBSEFixed = 36;  // [MS-ODRAW] 2.2.32 OfficeArtFBSE without name and BLIP
constexpr std::size_t kBlipUid = 16;
constexpr std::size_t kAnchorSize = 18;
constexpr std::array<std::uint8_t, 14> kDibPseudoHeader{'B', 'M', 0x4B, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

[[noreturn]] void drawing_error() {
    throw EXLSError(kErrorDrawingStream);
}

// [MS-ODRAW] 2.2.1 OfficeArtRecordHeader.
struct RecordHeader {
    std::uint16_t version = 0;
    std::uint16_t instance = 0;
    std::uint16_t type = 0;
    std::uint32_t length = 0;
};

RecordHeader read_header(TEasyStream& s) {
    std::uint16_t word = 0;
    RecordHeader h;
    s.ReadWord(word);
    s.ReadWord(h.type);
    s.ReadDWord(h.length);
    h.version = word & 0x000F;
    h.instance = static_cast<std::uint16_t>(word >> 4);
    return h;
}

bool is_container(std::uint16_t type) {
    return type >= dr::kDggContainer && type <= dr::kLastContainer;
}

TEasyStream stream_of(std::span<const std::uint8_t> data) {
    return TEasyStream({data.begin(), data.end()});
}

std::uint16_t word_at(std::span<const std::uint8_t> data, std::size_t at) {
    return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// A string of a TXO or NOTE record ([MS-XLS] 2.5.296): UTF-16LE when fHighByte is set, else the low
// bytes of UTF-16 code units (not code-page text).
std::u16string decode_characters(std::span<const std::uint8_t> bytes, bool high_byte) {
    std::u16string text;
    if (high_byte) {
        text.reserve(bytes.size() / 2);
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
            text.push_back(static_cast<char16_t>(word_at(bytes, i)));
    } else {
        text.assign(bytes.begin(), bytes.end());
    }
    return text;
}

}  // namespace

void TMSOData::ReadDrawingGroup(std::span<const std::uint8_t> data) {
    TEasyStream s = stream_of(data);
    while (s.Remaining() >= kHeaderSize) {
        const RecordHeader h = read_header(s);
        if (is_container(h.type)) continue;
        const std::size_t end = s.Position() + h.length;
        if (h.type == dr::kFBSE) {
            if (h.length > s.Remaining()) drawing_error();
            read_blip_entry(s, h.instance, end);
        }
        s.Seek(static_cast<std::int64_t>(end), SeekFrom::Begin);
    }
}

void TMSOData::read_blip_entry(TEasyStream& s, std::uint16_t instance, std::size_t end) {
    if (end - s.Position() < kFBSEFixed) drawing_error();
    std::uint32_t size = 0;
    std::uint8_t name_length = 0;
    s.Skip(20);  // Windows type, Mac type, identifier, tag
    s.ReadDWord(size);
    s.Skip(9);  // reference count, delay offset, usage
    s.ReadByte(name_length);
    s.Skip(2);
    s.Skip(name_length);  // [MS-ODRAW]: cbName counts the bytes of the name, its terminator included

    auto blip = std::make_unique<TMSOBLIP>();
    blip->BlipType = static_cast<std::uint8_t>(instance);
    blip->Empty = size == 0;
    if (size != 0) {
        if (s.Position() > end || end - s.Position() < size || size < kHeaderSize) drawing_error();
        const RecordHeader embedded = read_header(s);
        // An odd instance of the embedded BLIP means a second 16-byte identifier follows the first.
        const bool two_uids = (embedded.instance & 1) != 0;
        std::vector<std::uint8_t> body(size - kHeaderSize);
        s.ReadBytes(body);
        switch (instance) {
            case dr::kBlipEMF:
            case dr::kBlipWMF: {
                // Kept with its identifier and metafile header, marked for the picture loader; a second
                // identifier is dropped so that the body matches the one-identifier header it gets on
                // writing.
                if (two_uids) {
                    if (body.size() < 2 * kBlipUid) drawing_error();
                    body.erase(body.begin() + kBlipUid, body.begin() + 2 * kBlipUid);
                }
                blip->Data.assign(8, 0xFF);
                blip->Data.push_back(static_cast<std::uint8_t>(instance));
                blip->Data.push_back(0xFF);
                blip->Data.insert(blip->Data.end(), body.begin(), body.end());
                break;
            }
            case dr::kBlipJPEG:
            case dr::kBlipPNG:
            case dr::kBlipDIB: {
                const std::size_t skip = (two_uids ? 2 : 1) * kBlipUid + 1;  // identifiers, tag
                if (body.size() < skip) drawing_error();
                if (instance == dr::kBlipDIB)
                    blip->Data.assign(kDibPseudoHeader.begin(), kDibPseudoHeader.end());
                blip->Data.insert(blip->Data.end(), body.begin() + static_cast<std::ptrdiff_t>(skip),
                                  body.end());
                break;
            }
            default:
                // TIFF, PICT and CMYK JPEG pictures are not kept; shapes showing them are dropped.
                blip->Empty = true;
                break;
        }
    }
    blips_.push_back(std::move(blip));
}

void TMSOData::ReadDrawing(std::span<const std::uint8_t> data, std::int32_t sheet) {
    sheet_ = sheet;
    TEasyStream s = stream_of(data);
    while (s.Remaining() >= kHeaderSize) {
        const RecordHeader h = read_header(s);
        if (is_container(h.type)) continue;
        const std::size_t end = s.Position() + h.length;
        switch (h.type) {
            case dr::kFSP: {
                std::uint32_t spid = 0;
                if (!s.ReadDWord(spid)) drawing_error();
                std::unique_ptr<TMSOShape> shape;
                if (h.instance == dr::kShapeTextBox) {
                    shape = std::make_unique<TMSOShapeComment>();
                } else if (h.instance == dr::kShapePictureFrame) {
                    shape = std::make_unique<TMSOShapeImage>();
                } else {
                    shape = std::make_unique<TMSOShape>();
                }
                shape->Sheet = sheet;
                shape->ShapeId = static_cast<std::int32_t>(spid);
                shapes_.push_back(std::move(shape));
                shape_open_ = true;
                break;
            }
            case dr::kFOPT: {
                // instance properties of 6 bytes each, then the data of the complex ones.
                if (std::size_t{h.instance} * 6 > std::min<std::size_t>(h.length, s.Remaining()))
                    drawing_error();
                for (std::uint16_t i = 0; i < h.instance; ++i) {
                    std::uint16_t id = 0;
                    std::uint32_t value = 0;
                    s.ReadWord(id);
                    s.ReadDWord(value);
                    const bool blip_id = (id & 0x4000) != 0 && (id & 0x8000) == 0;
                    if ((id & 0x3FFF) == dr::kPropPib && blip_id && !shapes_.empty() &&
                        shapes_.back()->Kind() == ShapeKind::Image) {
                        static_cast<TMSOShapeImage&>(*shapes_.back()).BlipNumber =
                            static_cast<std::int32_t>(value);
                    }
                }
                break;
            }
            case dr::kClientAnchor: {
                if (s.Remaining() < kAnchorSize || shapes_.empty()) drawing_error();
                std::array<std::uint16_t, 8> v{};
                s.Skip(2);  // flags
                for (auto& value : v) s.ReadWord(value);
                if (shape_open_) shapes_.back()->Anchor = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
                break;
            }
            default:
                break;
        }
        s.Seek(static_cast<std::int64_t>(end), SeekFrom::Begin);
    }
}

void TMSOData::ReadObj(std::span<const std::uint8_t> data) {
    last_object_type_ = -1;
    text_pending_ = 0;
    runs_pending_ = 0;
    TEasyStream s = stream_of(data);
    // Sub-records: type (2), size (2), data; the common-object one comes first ([MS-XLS] 2.4.181).
    while (s.Remaining() >= 4) {
        std::uint16_t type = 0;
        std::uint16_t size = 0;
        s.ReadWord(type);
        s.ReadWord(size);
        if (type == 0) break;  // ftEnd
        if (type == dr::kFtCmo) {
            std::uint16_t object_type = 0;
            std::uint16_t object_id = 0;
            if (size < 4 || s.Remaining() < 4) drawing_error();
            s.ReadWord(object_type);
            s.ReadWord(object_id);
            last_object_type_ = object_type;
            if ((object_type == dr::kObjectComment || object_type == dr::kObjectPicture) &&
                !shapes_.empty()) {
                shapes_.back()->ObjectId = object_id;
            }
            break;
        }
        s.Skip(size);
    }
}

void TMSOData::ReadTextPart(std::span<const std::uint8_t> data, int part) {
    if (part == 0) {
        // [MS-XLS] 2.4.329 TXO: cchText at offset 10, cbRuns at 12.
        text_pending_ = data.size() >= 14 ? word_at(data, 10) : 0;
        runs_pending_ = data.size() >= 14 ? word_at(data, 12) : 0;
        return;
    }
    if (last_object_type_ != dr::kObjectComment) return;
    const bool text = part == 1 || (part == 2 && text_pending_ > 0);
    if (text) {
        TMSOShapeComment& shape = last_comment();
        if (data.empty()) return;
        std::u16string piece = decode_characters(data.subspan(1), (data[0] & 1) != 0);
        text_pending_ -= std::min(text_pending_, piece.size());
        if (part == 1) shape.Text.clear();
        shape.Text += piece;
    } else if (part == 2) {
        TMSOShapeComment& shape = last_comment();
        runs_pending_ -= std::min(runs_pending_, data.size());
        shape.Runs.insert(shape.Runs.end(), data.begin(), data.end());
    }
}

bool TMSOData::TextPartPending() const {
    return last_object_type_ == dr::kObjectComment && (text_pending_ > 0 || runs_pending_ > 0);
}

TMSOShapeComment& TMSOData::last_comment() {
    if (shapes_.empty() || shapes_.back()->Kind() != ShapeKind::Comment) drawing_error();
    return static_cast<TMSOShapeComment&>(*shapes_.back());
}

void TMSOData::ReadNote(std::span<const std::uint8_t> data, std::int32_t sheet) {
    // [MS-XLS] 2.4.179 NoteSh: row, column, flags, object identifier, then the author string.
    if (data.size() < 10) drawing_error();
    const std::uint16_t row = word_at(data, 0);
    const std::uint16_t column = word_at(data, 2);
    const std::uint16_t object_id = word_at(data, 6);
    const std::uint16_t length = word_at(data, 8);
    std::u16string author;
    if (length != 0) {
        if (data.size() < 11) drawing_error();
        const bool high_byte = (data[10] & 1) != 0;
        const std::size_t bytes = std::size_t{length} * (high_byte ? 2 : 1);
        if (data.size() - 11 < bytes) drawing_error();
        author = decode_characters(data.subspan(11, bytes), high_byte);
    }
    const std::int32_t position = FindShape(object_id, sheet);
    if (position < 0) drawing_error();
    TMSOShape& shape = *shapes_[static_cast<std::size_t>(position)];
    if (shape.Kind() != ShapeKind::Comment) drawing_error();
    auto& comment = static_cast<TMSOShapeComment&>(shape);
    comment.Author = std::move(author);
    comment.Row = row;
    comment.Col = column;
    comment.Sheet = sheet;
    comment.HasNote = true;
}

}  // namespace xls
