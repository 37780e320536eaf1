// TMSOData, writing side: pictures entering the store, deduplicated by file name or by content, and the
// shapes that show pictures and comments.
#include <algorithm>
#include <array>
#include <iterator>
#include <stdexcept>
#include <string>

#include "platform/byte_order.hpp"
#include "platform/files.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/range_check.hpp"
#include "xls/drawing/drawing_records.hpp"
#include "xls/drawing/mso_data.hpp"

namespace xls {

namespace {

// A picture file larger than this is refused before it is read whole.
constexpr std::size_t kMaxPictureBytes = std::size_t{64} << 20;

// Opened as templates are: a regular file only (a FIFO would block, a device would never end), read
// with a lock that keeps writers out, and no more of it than a picture may have.
std::vector<std::uint8_t> read_file(std::string_view file_name) {
    // Asks for one byte more than the limit, so an oversized file shows up as too long instead of
    // passing cut short. A file of exactly 67108864 bytes still passes.
    std::vector<std::uint8_t> bytes;
    try {
        bytes = platform::read_file_start(file_name, kMaxPictureBytes + 1);
    } catch (const platform::FileError& error) {
        // The platform's file error becomes a runtime_error that names the file.
        throw std::runtime_error("Cannot open file \"" + std::string(file_name) + "\": " + error.what());
    }
    if (bytes.size() > kMaxPictureBytes)
        throw std::runtime_error("Cannot open file \"" + std::string(file_name) +
                                 "\": a picture has at most " + std::to_string(kMaxPictureBytes) + " bytes");
    return bytes;
}

}  // namespace

// Looks for a store entry by file name before touching the disk. An empty name never matches, so
// pictures stored without a name (those added from bytes) are not reused here.
PictureRef TMSOData::AddPicture(std::string_view file_name) {
    std::u16string name = to_utf16(file_name);
    for (std::size_t i = 0; i < blips_.size(); ++i) {
        if (!name.empty() && blips_[i]->FileName == name)
            return {static_cast<std::int32_t>(i), blips_[i]->Width, blips_[i]->Height};
    }
    // Only an unmatched name is read and decoded. Matching here is by name alone, so the same
    // bytes under another name become a second entry.
    const std::vector<std::uint8_t> bytes = read_file(file_name);
    return add_blip(load_picture(bytes), std::move(name));
}

PictureRef TMSOData::AddPicture(std::span<const std::uint8_t> bytes) {
    // Decodes first so the comparison is on the stored, normalised form. Any entry with equal
    // Data, named or not, is returned.
    PictureData picture = load_picture(bytes);
    for (std::size_t i = 0; i < blips_.size(); ++i) {
        if (blips_[i]->Data == picture.bytes)
            return {static_cast<std::int32_t>(i), blips_[i]->Width, blips_[i]->Height};
    }
    return add_blip(std::move(picture), {});
}

// The new entry starts with RefCount 0; its count grows only when a shape shows it. The returned
// position is the new last index.
PictureRef TMSOData::add_blip(PictureData picture, std::u16string file_name) {
    auto blip = std::make_unique<TMSOBLIP>();
    blip->Data = std::move(picture.bytes);
    blip->FileName = std::move(file_name);
    blip->Width = picture.width;
    blip->Height = picture.height;
    blip->BlipType = picture.blip_type;
    blips_.push_back(std::move(blip));
    return {static_cast<std::int32_t>(blips_.size() - 1), picture.width, picture.height};
}

void TMSOData::AddImageShape(std::int32_t sheet, std::int32_t blip_position, const ClientAnchor& anchor) {
    // blip_position is 0-based, unlike the 1-based numbers in kept art: position 0 is the first
    // picture.
    if (blip_position < 0 || static_cast<std::size_t>(blip_position) >= blips_.size()) {
        throw std::out_of_range("picture " + std::to_string(blip_position) + " of " +
                                std::to_string(blips_.size()));
    }
    auto shape = std::make_unique<TMSOShapeImage>();
    shape->Sheet = sheet;
    shape->Anchor = anchor;
    shape->BlipNumber = blip_position;
    shapes_.push_back(std::move(shape));
    ++blips_[static_cast<std::size_t>(blip_position)]->RefCount;
}

void TMSOData::AddCommentShape(std::int32_t sheet, std::int32_t row, std::int32_t column,
                               const ClientAnchor& anchor, std::u16string text, std::u16string author,
                               std::vector<std::uint8_t> runs) {
    // check_cell runs before the shape is made, so if it throws nothing is added.
    check_cell(row, column);
    auto shape = std::make_unique<TMSOShapeComment>();
    shape->Sheet = sheet;
    shape->Anchor = anchor;
    shape->Row = row;
    shape->Col = column;
    shape->Text = std::move(text);
    shape->Author = std::move(author);
    shape->Runs = std::move(runs);
    shapes_.push_back(std::move(shape));
}

bool TMSOData::AddKeptShape(std::int32_t sheet, const KeptShape& shape,
                            const std::vector<KeptPicture>& pictures, const std::vector<SheetEdit>& edits) {
    // Works on a shared copy, leaving the caller's shape untouched. Every anchor is checked before
    // any picture enters the store, so a false return leaves both the shape list and the store
    // unchanged.
    auto kept = std::make_shared<KeptShape>(shape);
    std::vector<std::uint8_t>& art = kept->art;
    ClientAnchor first_anchor;
    bool anchored = false;
    for (const std::size_t at : kept_art::ClientAnchors(art)) {
        // Skips the 2 flag bytes. The eight 16-bit words are read into v and written back in the
        // order first column, offset, first row, offset, last column, offset, last row, offset.
        const std::span<std::uint8_t> words(art.data() + at + 2, 16);
        std::array<std::int32_t, 8> v{};
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = platform::load_le16(words.subspan(2 * i));
        ClientAnchor anchor{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
        if (!kept_art::MoveAnchor(anchor, edits)) return false;
        const std::array<std::int32_t, 8> moved{
            anchor.first_column, anchor.first_column_offset, anchor.first_row, anchor.first_row_offset,
            anchor.last_column,  anchor.last_column_offset,  anchor.last_row,  anchor.last_row_offset};
        for (std::size_t i = 0; i < moved.size(); ++i)
            platform::store_le16(words.subspan(2 * i), static_cast<std::uint16_t>(moved[i]));
        // The first anchor found becomes the model shape's anchor; art without one leaves the
        // default ClientAnchor.
        if (!anchored) first_anchor = anchor;
        anchored = true;
    }
    for (const std::size_t at : kept_art::PictureReferences(art)) {
        const std::span<std::uint8_t> value(art.data() + at, 4);
        const std::uint32_t number = platform::load_le32(value);
        // A reference outside the given list is zeroed, so it names no picture.
        if (number < 1 || number > pictures.size()) {
            platform::store_le32(value, 0);
            continue;
        }
        const KeptPicture& picture = pictures[number - 1];
        std::size_t position = 0;
        for (; position < blips_.size(); ++position) {
            const TMSOBLIP& blip = *blips_[position];
            // A picture with bytes matches a store entry on bytes. A picture without bytes can
            // only match an entry carrying the same FBSE record. For example, two kept shapes
            // showing one read picture share a single store entry with RefCount 2.
            if (!picture.data.empty() ? blip.Data == picture.data : blip.Entry == picture.entry) break;
        }
        // When nothing matches, a store entry is appended holding the FBSE record, marked Empty
        // when no bytes came.
        if (position == blips_.size()) {
            auto blip = std::make_unique<TMSOBLIP>();
            blip->Data = picture.data;
            blip->BlipType = picture.type;
            blip->Entry = picture.entry;
            blip->Empty = picture.data.empty();
            blips_.push_back(std::move(blip));
        }
        ++blips_[position]->RefCount;
        // The reference becomes the 1-based store position: the third picture in the store is
        // written as 3.
        platform::store_le32(value, static_cast<std::uint32_t>(position + 1));
    }
    auto made = std::make_unique<TMSOShape>();
    made->Sheet = sheet;
    made->Anchor = first_anchor;
    made->ObjectType = kept->object_type;
    std::int32_t fsp_count = 0;
    kept_art::Walk(art, [&](const kept_art::ArtRecord& record) {
        if (record.type == drawing_records::kFSP) ++fsp_count;
    });
    // Art holding four FSP records claims 4 identifiers; art with none still claims 1.
    made->IdCount = std::max(fsp_count, 1);
    made->Kept = std::move(kept);
    shapes_.push_back(std::move(made));
    return true;
}

// The map is rebuilt from the current list order, so a shape added afterwards is not in the map
// until this runs again.
void TMSOData::AssignShapeIds() {
    map_.Clear();
    for (const auto& shape : shapes_) map_.Register(*shape);
}

}  // namespace xls
