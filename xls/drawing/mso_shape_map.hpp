// TMSOShapeMap: the shapes of each sheet in list order, with the identifiers handed out to them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "xls/drawing/mso_shape.hpp"

namespace xls {

class TMSOShapeMap {
public:
    // A shape of sheet s gets the next shape identifier (s + 1) * 1024 + k (k from 1), and object
    // identifier k; a shape that takes IdCount identifiers takes k .. k + IdCount - 1. A sheet holds
    // at most 1023 identifiers: the next would be another sheet's (std::length_error). Sheets 0..4093
    // have drawings (std::out_of_range).
    void Register(TMSOShape& shape);
    void Clear();

    // The shapes of a sheet (not owned), in registration order; empty for a sheet without shapes.
    const std::vector<TMSOShape*>& SheetShapes(std::int32_t sheet) const;
    // Ascending sheet indexes that have shapes.
    std::vector<std::int32_t> Sheets() const;
    std::size_t ShapeCount() const { return shape_count_; }
    // The largest shape identifier of all sheets and of one sheet; 0 when none.
    std::int32_t MaxShapeId() const { return max_shape_id_; }
    std::int32_t MaxShapeId(std::int32_t sheet) const;
    // The shape identifiers given on all sheets and on one sheet (a kept group takes several).
    std::size_t IdCount() const { return id_count_; }
    std::int32_t IdCount(std::int32_t sheet) const;
    // -1 when no sheet has shapes.
    std::int32_t MaxSheet() const { return max_sheet_; }

    // Shape identifiers of a sheet start at (sheet + 1) * 1024, the group shape's own.
    static constexpr std::int32_t kIdsPerSheet = 1024;
    static constexpr std::int32_t kMaxSheets = 0xFFF - 1;

private:
    std::map<std::int32_t, std::vector<TMSOShape*>> sheets_;
    const std::vector<TMSOShape*> none_{};
    std::size_t shape_count_ = 0;
    std::size_t id_count_ = 0;
    std::int32_t max_shape_id_ = 0;
    std::int32_t max_sheet_ = -1;
};

}  // namespace xls
