// TMSOShapeImage: a picture frame that shows one stored picture.
#pragma once

#include <cstdint>

#include "xls/drawing/mso_shape.hpp"

namespace xls {

class TMSOShapeImage : public TMSOShape {
public:
    ShapeKind Kind() const override { return ShapeKind::Image; }

    // 1-based, as the pib property of a file, when read; the 0-based picture position when built for
    // writing.
    std::int32_t BlipNumber = 0;
};

}  // namespace xls
