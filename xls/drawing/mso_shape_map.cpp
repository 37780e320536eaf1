// TMSOShapeMap: identifiers by sheet ([MS-ODRAW] 2.2.46: one 1024-identifier cluster per drawing).
#include "xls/drawing/mso_shape_map.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace xls {

// The next offset k comes from the sheet's identifiers already used: on sheet 2 the first shape
// gets k = 1, ShapeId 3 * 1024 + 1 = 3073; a following shape with IdCount 3 gets k = 2 and takes
// 3074..3076, so the next k is 5.
void TMSOShapeMap::Register(TMSOShape& shape) {
    // The drawing's number, sheet + 1, is the 12-bit instance of its FDG record.
    if (shape.Sheet < 0 || shape.Sheet >= kMaxSheets) {
        throw std::out_of_range("a shape on sheet " + std::to_string(shape.Sheet) +
                                ": drawings exist for sheets 0.." + std::to_string(kMaxSheets - 1));
    }
    // operator[] inserts an empty list for the sheet even when the length check below throws;
    // Sheets() skips such empty lists.
    auto& list = sheets_[shape.Sheet];
    const std::int32_t k = IdCount(shape.Sheet) + 1;
    const std::int32_t count = std::max(shape.IdCount, 1);
    // Offset 1024 would be the next sheet's group identifier, so k = 1022 with count 3 (last
    // offset 1024) is refused.
    if (k + count - 1 >= kIdsPerSheet) {
        throw std::length_error("sheet " + std::to_string(shape.Sheet) + " has more than " +
                                std::to_string(kIdsPerSheet - 1) + " pictures and comments");
    }
    shape.ObjectId = k;
    shape.ShapeId = (shape.Sheet + 1) * kIdsPerSheet + k;
    // The map keeps only pointers, so a registered shape must outlive its entry or Clear().
    list.push_back(&shape);
    ++shape_count_;
    id_count_ += static_cast<std::size_t>(count);
    max_shape_id_ = std::max(max_shape_id_, shape.ShapeId + count - 1);
    max_sheet_ = std::max(max_sheet_, shape.Sheet);
}

void TMSOShapeMap::Clear() {
    sheets_.clear();
    shape_count_ = 0;
    id_count_ = 0;
    max_shape_id_ = 0;
    max_sheet_ = -1;
}

const std::vector<TMSOShape*>& TMSOShapeMap::SheetShapes(std::int32_t sheet) const {
    const auto found = sheets_.find(sheet);
    return found == sheets_.end() ? none_ : found->second;
}

std::vector<std::int32_t> TMSOShapeMap::Sheets() const {
    std::vector<std::int32_t> result;
    for (const auto& [sheet, shapes] : sheets_) {
        if (!shapes.empty()) result.push_back(sheet);
    }
    return result;
}

std::int32_t TMSOShapeMap::MaxShapeId(std::int32_t sheet) const {
    const auto& shapes = SheetShapes(sheet);
    // The last registered shape holds the sheet's highest identifiers, because Register hands them
    // out in ascending order.
    return shapes.empty() ? 0 : shapes.back()->ShapeId + std::max(shapes.back()->IdCount, 1) - 1;
}

std::int32_t TMSOShapeMap::IdCount(std::int32_t sheet) const {
    const auto& shapes = SheetShapes(sheet);
    // Offsets run without gaps from 1, so the highest offset equals the number of identifiers
    // used.
    return shapes.empty() ? 0 : MaxShapeId(sheet) - (sheet + 1) * kIdsPerSheet;
}

}  // namespace xls
