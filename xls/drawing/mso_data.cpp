// TMSOData: the picture and shape lists, their lookups and the end of a read.
#include "xls/drawing/mso_data.hpp"

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace xls {

namespace {

[[noreturn]] void out_of_range(const char* what, std::size_t position, std::size_t count) {
    throw std::out_of_range(std::string(what) + " " + std::to_string(position) + " of " +
                            std::to_string(count));
}

}  // namespace

TMSOData::TMSOData() = default;
TMSOData::~TMSOData() = default;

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

std::int32_t TMSOData::FindShape(std::int32_t object_id, std::int32_t sheet) const {
    for (std::size_t i = 0; i < shapes_.size(); ++i) {
        if (shapes_[i]->ObjectId == object_id && shapes_[i]->Sheet == sheet)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

bool TMSOData::AttachSubstream(std::vector<DrawingRecord> records, std::int32_t sheet) {
    static_cast<void>(records);
    static_cast<void>(sheet);
    return false;
}

void TMSOData::FinishRead() {
    const auto unusable = [this](const TMSOShape& shape) {
        if (shape.ObjectId == -1) return true;
        switch (shape.Kind()) {
            case ShapeKind::Image: {
                const auto number = static_cast<const TMSOShapeImage&>(shape).BlipNumber;
                return number < 1 || static_cast<std::size_t>(number) > blips_.size() ||
                       blips_[static_cast<std::size_t>(number) - 1]->Empty;
            }
            case ShapeKind::Comment:
                // A text box that no NOTE record tied to a cell has no place in the model.
                return !static_cast<const TMSOShapeComment&>(shape).HasNote;
            case ShapeKind::Plain:
                break;
        }
        return true;
    };
    dropped_shapes_.clear();
    std::erase_if(shapes_, [&](const std::unique_ptr<TMSOShape>& shape) {
        if (!unusable(*shape)) return false;
        // The group shape of a sheet's drawing has no object of its own and is made again on save.
        if (shape->ObjectId != -1 && shape->Sheet >= 0) {
            const auto sheet = static_cast<std::size_t>(shape->Sheet);
            if (dropped_shapes_.size() <= sheet) dropped_shapes_.resize(sheet + 1, 0);
            ++dropped_shapes_[sheet];
        }
        return true;
    });
    shape_open_ = false;
}

}  // namespace xls
