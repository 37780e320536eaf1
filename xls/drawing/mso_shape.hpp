// TMSOShape: a shape of a sheet's drawing with its client anchor and identifiers; the base of the
// picture and comment shapes.
#pragma once

#include <cstdint>

namespace xls {

// The cell anchor of a shape ([MS-XLS] 2.5.186 ClientAnchor without its flags): column offsets in
// 1/1024 of the column width, row offsets in 1/256 of the row height.
struct ClientAnchor {
    std::int32_t first_column = 0;
    std::int32_t first_column_offset = 0;
    std::int32_t first_row = 0;
    std::int32_t first_row_offset = 0;
    std::int32_t last_column = 0;
    std::int32_t last_column_offset = 0;
    std::int32_t last_row = 0;
    std::int32_t last_row_offset = 0;
    bool operator==(const ClientAnchor&) const = default;
};

enum class ShapeKind { Plain, Image, Comment };

class TMSOShape {
public:
    virtual ~TMSOShape() = default;
    virtual ShapeKind Kind() const { return ShapeKind::Plain; }

    std::int32_t Sheet = 0;
    ClientAnchor Anchor;
    std::int32_t ObjectId = -1;  // the OBJ identifier; -1 until an OBJ record names the shape
    std::int32_t ShapeId = 0;    // spid
};

}  // namespace xls
