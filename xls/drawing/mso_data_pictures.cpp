// TMSOData, writing side: pictures entering the store, deduplicated by file name or by content, and the
// shapes that show pictures and comments.
#include <stdexcept>
#include <string>

#include "platform/files.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/range_check.hpp"
#include "xls/drawing/mso_data.hpp"

namespace xls {

namespace {

// A picture file larger than this is refused before it is read whole.
constexpr std::size_t kMaxPictureBytes = std::size_t{64} << 20;

// Opened as templates are: a regular file only (a FIFO would block, a device would never end), read
// with a lock that keeps writers out, and no more of it than a picture may have.
std::vector<std::uint8_t> read_file(std::string_view file_name) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes = platform::read_file_start(file_name, kMaxPictureBytes + 1);
    } catch (const platform::FileError& error) {
        throw std::runtime_error("Cannot open file \"" + std::string(file_name) + "\": " + error.what());
    }
    if (bytes.size() > kMaxPictureBytes)
        throw std::runtime_error("Cannot open file \"" + std::string(file_name) +
                                 "\": a picture has at most " + std::to_string(kMaxPictureBytes) + " bytes");
    return bytes;
}

}  // namespace

PictureRef TMSOData::AddPicture(std::string_view file_name) {
    std::u16string name = to_utf16(file_name);
    for (std::size_t i = 0; i < blips_.size(); ++i) {
        if (!name.empty() && blips_[i]->FileName == name)
            return {static_cast<std::int32_t>(i), blips_[i]->Width, blips_[i]->Height};
    }
    const std::vector<std::uint8_t> bytes = read_file(file_name);
    return add_blip(load_picture(bytes), std::move(name));
}

PictureRef TMSOData::AddPicture(std::span<const std::uint8_t> bytes) {
    PictureData picture = load_picture(bytes);
    for (std::size_t i = 0; i < blips_.size(); ++i) {
        if (blips_[i]->Data == picture.bytes)
            return {static_cast<std::int32_t>(i), blips_[i]->Width, blips_[i]->Height};
    }
    return add_blip(std::move(picture), {});
}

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

void TMSOData::AssignShapeIds() {
    map_.Clear();
    for (const auto& shape : shapes_) map_.Register(*shape);
}

}  // namespace xls
