// TXLSSharedFormulas: the shared formulas of the sheets read so far ([MS-XLS] ShrFmla), for the cells
// whose FORMULA record points at one.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace xls {

struct TXLSSharedFormula {
    std::uint16_t Sheet = 0;
    std::uint16_t FirstRow = 0;
    std::uint16_t LastRow = 0;
    std::uint8_t FirstCol = 0;
    std::uint8_t LastCol = 0;
    std::string Tokens;
};

class TXLSSharedFormulas {
public:
    // Takes the range and the token array of a SHRFMLA body; a body too short to hold its range and
    // token length is not added.
    void AddSharedFormula(std::uint16_t sheet, std::span<const std::uint8_t> body);
    // The tokens of the first shared formula of the sheet whose range holds the cell.
    std::optional<std::string> FindSharedFormula(std::uint16_t sheet, std::uint16_t row,
                                                 std::uint8_t col) const;

    std::size_t Count() const { return items_.size(); }
    const TXLSSharedFormula& Item(std::size_t position) const { return items_[position]; }

private:
    std::vector<TXLSSharedFormula> items_;
};

}  // namespace xls
