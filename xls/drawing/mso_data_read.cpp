// TMSOData, reading side: the picture store of the drawing group, the shapes of a sheet's MSODRAWING
// records, and the OBJ, TXO and NOTE records that tie them to objects, texts and cells.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"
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
            const std::size_t start = s.Position() - kHeaderSize;
            read_blip_entry(s, h.instance, end);
            blip_entries_.emplace_back(data.begin() + static_cast<std::ptrdiff_t>(start),
                                       data.begin() + static_cast<std::ptrdiff_t>(end));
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
    if (sheet != sheet_) {
        open_.clear();
        drawing_position_ = 0;
        capture_ = nullptr;
    }
    sheet_ = sheet;
    // The shapes whose bytes this record holds part of: the one still open, and those it starts.
    struct Piece {
        std::shared_ptr<KeptShape> shape;
        std::size_t start = 0;
        std::size_t end = 0;
    };
    std::vector<Piece> pieces;
    if (capture_ != nullptr && !capture_bare_)
        pieces.push_back({capture_->Kept, capture_start_, capture_end_});
    const std::size_t base = drawing_position_;
    TEasyStream s = stream_of(data);
    while (s.Remaining() >= kHeaderSize) {
        const std::size_t at = base + s.Position();
        while (!open_.empty() && open_.back().end <= at) open_.pop_back();
        if (capture_ != nullptr && at >= capture_end_) capture_ = nullptr;
        const RecordHeader h = read_header(s);
        const std::size_t depth = open_.size();
        if (h.version == 0x0F || is_container(h.type)) {
            const std::size_t end = at + kHeaderSize + h.length;
            // A shape of the sheet: a container right inside the drawing's top group.
            if (depth == 2 && (h.type == dr::kSpContainer || h.type == dr::kSpgrContainer) &&
                open_[0].type == dr::kDgContainer && open_[1].type == dr::kSpgrContainer) {
                begin_shape(at, end, depth + 1);
                pieces.push_back({capture_->Kept, at, end});
            }
            open_.push_back({h.type, end});
            continue;
        }
        const std::size_t end = s.Position() + h.length;
        // A shape record outside the containers of a drawing still makes a shape, with nothing to keep.
        if (h.type == dr::kFSP && (capture_ == nullptr || (capture_bare_ && shape_has_fsp_)))
            begin_shape(at, at, depth);
        read_shape_record(s, h.instance, h.type, depth);
        s.Seek(static_cast<std::int64_t>(end), SeekFrom::Begin);
    }
    drawing_position_ = base + data.size();
    for (const Piece& piece : pieces) {
        const std::size_t from = std::max(piece.start, base);
        const std::size_t to = std::min(piece.end, drawing_position_);
        if (from < to)
            piece.shape->art.insert(piece.shape->art.end(),
                                    data.begin() + static_cast<std::ptrdiff_t>(from - base),
                                    data.begin() + static_cast<std::ptrdiff_t>(to - base));
    }
}

void TMSOData::begin_shape(std::size_t start, std::size_t end, std::size_t depth) {
    auto shape = std::make_unique<TMSOShape>();
    shape->Sheet = sheet_;
    shape->Kept = std::make_shared<KeptShape>();
    capture_ = shape.get();
    capture_start_ = start;
    capture_bare_ = start == end;
    capture_end_ = capture_bare_ ? SIZE_MAX : end;
    shape_depth_ = depth;
    shape_has_fsp_ = false;
    shape_has_anchor_ = false;
    client_ready_ = false;
    shapes_.push_back(std::move(shape));
}

void TMSOData::read_shape_record(TEasyStream& s, std::uint16_t instance, std::uint16_t type,
                                 std::size_t depth) {
    if (capture_ == nullptr) {
        if (type == dr::kClientAnchor) drawing_error();
        return;
    }
    switch (type) {
        case dr::kFSP: {
            std::uint32_t spid = 0;
            std::uint32_t flags = 0;
            if (!s.ReadDWord(spid)) drawing_error();
            s.ReadDWord(flags);
            if (shape_has_fsp_) break;  // a shape inside a kept group
            shape_has_fsp_ = true;
            std::unique_ptr<TMSOShape> shape;
            // Only a shape of its own (not a group) can be a picture or a comment of the model.
            if (depth == shape_depth_ && instance == dr::kShapeTextBox) {
                shape = std::make_unique<TMSOShapeComment>();
            } else if (depth == shape_depth_ && instance == dr::kShapePictureFrame) {
                shape = std::make_unique<TMSOShapeImage>();
            }
            if (shape) {
                shape->Sheet = capture_->Sheet;
                shape->Kept = capture_->Kept;
                shapes_.back() = std::move(shape);
                capture_ = shapes_.back().get();
            }
            capture_->ShapeId = static_cast<std::int32_t>(spid);
            capture_->Patriarch = (flags & 0x0004) != 0;
            break;
        }
        case dr::kFOPT: {
            // instance properties of 6 bytes each, then the data of the complex ones.
            if (std::size_t{instance} * 6 > s.Remaining()) drawing_error();
            if (depth != shape_depth_ || capture_->Kind() != ShapeKind::Image) break;
            for (std::uint16_t i = 0; i < instance; ++i) {
                std::uint16_t id = 0;
                std::uint32_t value = 0;
                s.ReadWord(id);
                s.ReadDWord(value);
                // Some writers leave fBid (0x4000) unset on pib; a value that is not complex is the
                // picture's 1-based store position all the same.
                if ((id & 0x3FFF) == dr::kPropPib && (id & 0x8000) == 0)
                    static_cast<TMSOShapeImage&>(*capture_).BlipNumber = static_cast<std::int32_t>(value);
            }
            break;
        }
        case dr::kClientAnchor: {
            if (s.Remaining() < kAnchorSize) drawing_error();
            if (shape_has_anchor_) break;
            shape_has_anchor_ = true;
            std::array<std::uint16_t, 8> v{};
            s.Skip(2);  // flags
            for (auto& value : v) s.ReadWord(value);
            capture_->Anchor = {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
            break;
        }
        case dr::kClientData:
            client_ready_ = true;
            break;
        default:
            break;
    }
}

TMSOShape* TMSOData::current_shape() {
    if (shapes_.empty() || !shapes_.back()->Kept || shapes_.back()->Sheet != sheet_) return nullptr;
    return shapes_.back().get();
}

void TMSOData::keep_client(std::uint16_t type, std::span<const std::uint8_t> data) {
    TMSOShape* shape = current_shape();
    if (shape == nullptr || !object_kept_) return;
    KeptShape& kept = *shape->Kept;
    kept.clients.push_back({kept.art.size(), DrawingRecord{type, {data.begin(), data.end()}}});
}

void TMSOData::ReadObj(std::span<const std::uint8_t> data) {
    ReadObj(data, sheet_);
}

void TMSOData::ReadObj(std::span<const std::uint8_t> data, std::int32_t sheet) {
    last_object_type_ = -1;
    text_pending_ = 0;
    runs_pending_ = 0;
    // An OBJ belongs to the shape whose client data came just before it; one without (a picture of an
    // old writer, with its IMDATA) has no shape to go with.
    object_kept_ =
        sheet == sheet_ && current_shape() != nullptr && (client_ready_ || current_shape()->ObjectType == -1);
    client_ready_ = false;
    if (!object_kept_) {
        if (sheet >= 0) {
            const auto index = static_cast<std::size_t>(sheet);
            if (stray_objects_.size() <= index) stray_objects_.resize(index + 1, 0);
            ++stray_objects_[index];
        }
    }
    // An OBJ of the BIFF5 form: cObj (4), ot (2), id (2), flags (2), then the anchor's eight values.
    legacy_picture_ = !object_kept_ && data.size() >= 26 && word_at(data, 0) != dr::kFtCmo &&
                      word_at(data, 4) == dr::kObjectPicture;
    if (legacy_picture_) {
        legacy_sheet_ = sheet;
        legacy_id_ = word_at(data, 6);
        legacy_anchor_ = {word_at(data, 10), word_at(data, 12), word_at(data, 14), word_at(data, 16),
                          word_at(data, 18), word_at(data, 20), word_at(data, 22), word_at(data, 24)};
    }
    TMSOShape* shape = object_kept_ ? current_shape() : nullptr;
    const bool first_object = shape != nullptr && shape->ObjectType == -1;
    keep_client(kOBJ, data);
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
            if (first_object) {
                shape->ObjectType = object_type;
                shape->ObjectId = object_id;
                shape->Kept->object_type = object_type;
            }
            break;
        }
        s.Skip(size);
    }
}

void TMSOData::ReadTextPart(std::span<const std::uint8_t> data, int part) {
    keep_client(part == 0 ? kTXO : kCONTINUE, data);
    if (part == 0) {
        // [MS-XLS] 2.4.329 TXO: cchText at offset 10, cbRuns at 12.
        text_pending_ = data.size() >= 14 ? word_at(data, 10) : 0;
        runs_pending_ = data.size() >= 14 ? word_at(data, 12) : 0;
        return;
    }
    const bool comment = last_object_type_ == dr::kObjectComment && object_kept_;
    const bool text = part == 1 || (part == 2 && text_pending_ > 0);
    if (text) {
        if (data.empty()) return;
        std::u16string piece = decode_characters(data.subspan(1), (data[0] & 1) != 0);
        text_pending_ -= std::min(text_pending_, piece.size());
        if (!comment) return;
        TMSOShapeComment& shape = last_comment();
        if (part == 1) shape.Text.clear();
        shape.Text += piece;
    } else if (part == 2) {
        runs_pending_ -= std::min(runs_pending_, data.size());
        if (!comment) return;
        TMSOShapeComment& shape = last_comment();
        shape.Runs.insert(shape.Runs.end(), data.begin(), data.end());
    }
}

bool TMSOData::TextPartPending() const {
    return text_pending_ > 0 || runs_pending_ > 0;
}

TMSOShapeComment& TMSOData::last_comment() {
    if (shapes_.empty() || shapes_.back()->Kind() != ShapeKind::Comment) drawing_error();
    return static_cast<TMSOShapeComment&>(*shapes_.back());
}

bool TMSOData::ReadImageData(std::span<const std::uint8_t> data, std::int32_t sheet) {
    const bool pending = legacy_picture_ && legacy_sheet_ == sheet;
    legacy_picture_ = false;
    // [MS-XLS] 2.4.140: cf 0x09 (a bitmap: BITMAPCOREHEADER and pixels), env 1 (Windows), lcb.
    constexpr std::size_t kImageHeader = 8;
    if (!pending || data.size() < kImageHeader + 12 || word_at(data, 0) != 0x09) return false;
    const std::size_t size =
        std::min<std::size_t>(data.size() - kImageHeader, static_cast<std::size_t>(word_at(data, 4)) |
                                                              std::size_t{word_at(data, 6)} << 16);
    auto blip = std::make_unique<TMSOBLIP>();
    blip->BlipType = dr::kBlipDIB;
    // Laid out in one allocation: mingw-w64's i686 compiler at -O3 takes a growing insert after the
    // pseudo-header for an overrun.
    std::vector<std::uint8_t> bytes(kDibPseudoHeader.size() + size);
    std::copy(kDibPseudoHeader.begin(), kDibPseudoHeader.end(), bytes.begin());
    std::copy(data.begin() + kImageHeader, data.begin() + static_cast<std::ptrdiff_t>(kImageHeader + size),
              bytes.begin() + static_cast<std::ptrdiff_t>(kDibPseudoHeader.size()));
    blip->Data = std::move(bytes);
    blips_.push_back(std::move(blip));
    blip_entries_.emplace_back();  // no entry of the store to keep
    auto shape = std::make_unique<TMSOShapeImage>();
    shape->Sheet = sheet;
    shape->Anchor = legacy_anchor_;
    shape->ObjectId = legacy_id_;
    shape->ObjectType = dr::kObjectPicture;
    shape->BlipNumber = static_cast<std::int32_t>(blips_.size());
    shapes_.push_back(std::move(shape));
    // The OBJ counted as one without a shape has one now.
    const auto index = static_cast<std::size_t>(sheet);
    if (index < stray_objects_.size() && stray_objects_[index] > 0) --stray_objects_[index];
    return true;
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
