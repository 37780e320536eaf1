// A1 cell and area references as formula texts write them: parsing ("$B$12", "A1:C3") and rendering.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace xls {

// One corner of a reference: 0-based row and column with their absolute marks ("$").
struct CellAddress {
    std::uint16_t row = 0;
    std::uint8_t col = 0;
    bool row_absolute = false;
    bool col_absolute = false;

    bool operator==(const CellAddress&) const = default;
};

struct AreaAddress {
    CellAddress first;
    CellAddress last;
};

// An optional "$", letters (either case), an optional "$", a row number. A column beyond IV or a row
// outside 1..65536 does not fit BIFF8 references and is not a cell: Excel 97 reads such a text as a
// name too.
std::optional<CellAddress> parse_cell(std::string_view text);
// Two cells joined by the first ":".
std::optional<AreaAddress> parse_area(std::string_view text);

// Column letters in bijective base 26: 0 "A", 25 "Z", 26 "AA", 255 "IV".
std::string column_letters(unsigned col);
// "$A$1", "B2": the column letters and row + 1, each preceded by "$" when absolute.
std::string cell_text(const CellAddress& cell);

}  // namespace xls
