// TMSOData: the picture and shape lists, their lookups and the end of a read.
#include "xls/drawing/mso_data.hpp"

#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/drawing/drawing_records.hpp"

#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace xls {

namespace {

namespace dr = drawing_records;

// Raises std::out_of_range naming the kind, the position asked for and the count held. For
// example, position 5 in a store of three pictures gives "picture 5 of 3".
[[noreturn]] void out_of_range(const char* what, std::size_t position, std::size_t count) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(position) + " of " +
                            std::to_string(count));
}

// Every chart of the shape has its substream: a chart OBJ written without one breaks the file.
bool charts_complete(const KeptShape& shape) {
    // Counts chart OBJs by their first sub-record: an FtCmo (0x15 in the first two bytes) whose
    // object type at offset 4 is 5. Each BOF among the client records counts as one substream, so
    // two chart OBJs with one BOF fail.
    std::size_t charts = 0;
    std::size_t substreams = 0;
    for (const KeptClientRecord& client : shape.clients) {
        const std::vector<std::uint8_t>& data = client.record.data;
        if (client.record.type == kOBJ && data.size() >= 6 && platform::load_le16(data) == dr::kFtCmo &&
            platform::load_le16(std::span(data).subspan(4)) == dr::kObjectChart)
            ++charts;
        if (client.record.type == kBOF) ++substreams;
    }
    // The test is at least, not equal: a shape with no chart OBJ passes whatever its BOF count.
    return substreams >= charts;
}

}  // namespace

TMSOData::TMSOData() = default;
TMSOData::~TMSOData() = default;

// Every Blip and Shape accessor checks the 0-based position against its list and throws rather
// than index past the end.
TMSOBLIP& TMSOData::Blip(std::size_t position) {
    if (position >= blips_.size()) out_of_range("picture", position, blips_.size());
    return *blips_[position];
}

const TMSOBLIP& TMSOData::Blip(std::size_t position) const {
    if (position >= blips_.size()) out_of_range("picture", position, blips_.size());
    return *blips_[position];
}

TMSOShape& TMSOData::Shape(std::size_t position) {
    if (position >= shapes_.size()) out_of_range("shape", position, shapes_.size());
    return *shapes_[position];
}

const TMSOShape& TMSOData::Shape(std::size_t position) const {
    if (position >= shapes_.size()) out_of_range("shape", position, shapes_.size());
    return *shapes_[position];
}

// A linear scan in list order. The first shape matching both object identifier and sheet wins, so
// a duplicate identifier on one sheet resolves to the earlier shape.
std::int32_t TMSOData::FindShape(std::int32_t object_id, std::int32_t sheet) const {
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        if (shapes_[i]->ObjectId == object_id && shapes_[i]->Sheet == sheet)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool TMSOData::AttachSubstream(std::vector<DrawingRecord> records, std::int32_t sheet) {
    // Only the chart OBJ just read on this same sheet, and only when that OBJ went with a shape,
    // takes the substream. In every other case the records are left to the caller.
    if (sheet != sheet_ || !object_kept_ || last_object_type_ != dr::kObjectChart) return false;
    TMSOShape* shape = current_shape();
    if (shape == nullptr) return false;
    KeptShape& kept = *shape->Kept;
    // Each record is placed at the current end of the shape's art bytes, so it is written after
    // everything of the container read so far.
    for (DrawingRecord& record : records) kept.clients.push_back({kept.art.size(), std::move(record)});
    return true;
}

void TMSOData::FinishRead() {
    // A shape goes to the model as a picture OBJ (ot 8) whose 1-based BlipNumber names a stored
    // picture that is not Empty. For example, BlipNumber 3 needs at least three pictures, with the
    // third not Empty. It also goes as a comment box tied to a cell by a NOTE. A Plain shape never
    // goes to the model.
    const auto usable = [this](const TMSOShape& shape) {
        switch (shape.Kind()) {
            case ShapeKind::Image: {
                const auto number = static_cast<const TMSOShapeImage&>(shape).BlipNumber;
                return shape.ObjectType == dr::kObjectPicture && number >= 1 &&
                       static_cast<std::size_t>(number) <= blips_.size() &&
                       !blips_[static_cast<std::size_t>(number) - 1]->Empty;
            }
            case ShapeKind::Comment:
                // A text box that no NOTE record tied to a cell has no place in the model.
                return static_cast<const TMSOShapeComment&>(shape).HasNote;
            case ShapeKind::Plain:
                break;
        }
        return false;
    };
    // The per-sheet stray OBJ counts start the dropped counts, and whatever an earlier FinishRead
    // kept is discarded.
    dropped_shapes_ = stray_objects_;
    kept_.clear();
    // Grows the count list on demand; a negative sheet is not counted. Dropping a shape on sheet 3
    // with two entries resizes the list to four, zero-filled, then adds one.
    const auto count_dropped = [this](std::int32_t sheet) {
        if (sheet < 0) return;
        const auto index = static_cast<std::size_t>(sheet);
        if (dropped_shapes_.size() <= index) dropped_shapes_.resize(index + 1, 0);
        ++dropped_shapes_[index];
    };
    // The store positions of the read pictures already kept on a sheet.
    std::map<std::pair<std::int32_t, std::uint32_t>, std::uint32_t> kept_pictures;
    // A usable shape stays in the list with its kept bytes released. Every other shape leaves the
    // list, either moved into kept_ under its sheet or counted as dropped.
    std::erase_if(shapes_, [&](std::unique_ptr<TMSOShape>& shape) {
        // The group shape of a sheet's drawing is made again on save.
        if (shape->Patriarch) return true;
        if (usable(*shape)) {
            shape->Kept.reset();
            return false;
        }
        // A comment's box without its NOTE, or a chart without its substream, would be written broken.
        if (!shape->Kept || shape->Kept->art.empty() || shape->ObjectType == dr::kObjectComment ||
            !charts_complete(*shape->Kept)) {
            count_dropped(shape->Sheet);
            return true;
        }
        // kept_[sheet] creates the sheet's entry on first use, so picture positions below are
        // counted per sheet.
        TKeptShapes& kept = kept_[shape->Sheet];
        KeptShape& art = *shape->Kept;
        // A container cut short by the end of the drawing claims no more than it holds.
        if (art.art.size() >= 8) {
            // For example, 100 bytes hold 92 after the 8-byte header: a declared length of 200 is
            // rewritten to 92, while a declared length of 50 stays.
            const auto held = static_cast<std::uint32_t>(art.art.size() - 8);
            if (platform::load_le32(std::span(art.art).subspan(4)) > held)
                platform::store_le32(std::span(art.art).subspan(4), held);
        }
        // Rewrites each reference from a 1-based read store number to a 1-based position in this
        // sheet's KeptPicture list. A number beyond either the read entries or the store becomes
        // 0.
        for (const std::size_t at : kept_art::PictureReferences(art.art)) {
            const std::span<std::uint8_t> value(art.art.data() + at, 4);
            const std::uint32_t number = platform::load_le32(value);
            std::uint32_t position = 0;
            if (number >= 1 && number <= blip_entries_.size() && number <= blips_.size()) {
                // Keying by (sheet, store number) lists a picture once per sheet however many kept
                // shapes show it. The first reference appends the picture and records the list
                // size; later references reuse that position.
                auto [found, added] = kept_pictures.try_emplace({shape->Sheet, number}, 0);
                if (added) {
                    const TMSOBLIP& blip = *blips_[number - 1];
                    // An Empty picture keeps its FBSE record but carries no bytes.
                    kept.pictures.push_back({blip_entries_[number - 1],
                                             blip.Empty ? std::vector<std::uint8_t>{} : blip.Data,
                                             blip.BlipType});
                    found->second = static_cast<std::uint32_t>(kept.pictures.size());
                }
                position = found->second;
            }
            platform::store_le32(value, position);
        }
        // The art is moved out into the sheet's kept list, and the shape itself is erased from
        // shapes_.
        kept.shapes.push_back(std::move(art));
        return true;
    });
    // Clears the read's transient state, so a later read starts with no open containers, no
    // capture and no stray counts.
    stray_objects_.clear();
    capture_ = nullptr;
    open_.clear();
    drawing_position_ = 0;
}

}  // namespace xls
