// TMSOShapeComment: the text box of a cell comment with its cell, text, author and formatting runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xls/drawing/mso_shape.hpp"

namespace xls {

class TMSOShapeComment : public TMSOShape {
public:
    ShapeKind Kind() const override { return ShapeKind::Comment; }

    std::int32_t Row = 0;
    std::int32_t Col = 0;
    std::u16string Text;
    std::u16string Author;
    // Text-object formatting runs, 8 bytes each ([MS-XLS] 2.5.272 TxORuns).
    std::vector<std::uint8_t> Runs;
    // A NOTE record named the shape (reading only).
    bool HasNote = false;
};

}  // namespace xls
