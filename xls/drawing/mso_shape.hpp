// TMSOShape: a shape of a sheet's drawing with its client anchor and identifiers; the base of the
// picture and comment shapes.
#pragma once

#include <cstdint>
#include <memory>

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

struct KeptShape;

enum class ShapeKind { Plain, Image, Comment };

class TMSOShape {
public:
    virtual ~TMSOShape() = default;
    virtual ShapeKind Kind() const { return ShapeKind::Plain; }

    std::int32_t Sheet = 0;
    ClientAnchor Anchor;
    std::int32_t ObjectId = -1;  // the OBJ identifier; -1 until an OBJ record names the shape
    std::int32_t ShapeId = 0;    // spid
    // The shape identifiers the shape takes from its sheet's cluster: one, or those of a kept group
    // and every shape in it; ShapeId is the first.
    std::int32_t IdCount = 1;
    // The object type of the shape's OBJ, -1 until one is read (reading only).
    std::int32_t ObjectType = -1;
    // The drawing's own group shape, made again on save (reading only).
    bool Patriarch = false;
    // The shape as read, for a shape the model may not hold (reading), or the kept shape to write.
    std::shared_ptr<KeptShape> Kept;
};

}  // namespace xls
