// The rectangle a defined name or a data validation covers, in the model's units (8-bit columns).
#pragma once

#include <cstdint>

namespace xls {

struct LinkRect {
    std::uint16_t first_row = 0;
    std::uint16_t last_row = 0;
    std::uint8_t first_col = 0;
    std::uint8_t last_col = 0;

    bool operator==(const LinkRect&) const = default;
};

}  // namespace xls
