// The shared-formula store of the decoder.
#include "xls/formula/shared_formulas.hpp"

#include <algorithm>

#include "platform/byte_order.hpp"

namespace xls {

namespace {

// The token array starts at byte 10, after the range in bytes 0 to 5 and the token length in bytes
// 8 and 9; a body shorter than this holds no formula.
constexpr std::size_t kTokensOffset = 10;

}  // namespace

void TXLSSharedFormulas::AddSharedFormula(std::uint16_t sheet, std::span<const std::uint8_t> body) {
    if (body.size() < kTokensOffset) return;
    TXLSSharedFormula formula;
    formula.Sheet = sheet;
    formula.FirstRow = platform::load_le16(body);
    formula.LastRow = platform::load_le16(body.subspan(2));
    formula.FirstCol = body[4];
    formula.LastCol = body[5];
    // The token length at offset 8 bounds the tokens: what follows them (array constants) is no token.
    const std::size_t length =
        std::min<std::size_t>(platform::load_le16(body.subspan(8)), body.size() - kTokensOffset);
    // Example: a 30-byte body declaring 25 token bytes keeps 20, all that follows offset 10; one
    // declaring 12 keeps 12 and leaves the rest out.
    const auto tokens = body.subspan(kTokensOffset, length);
    formula.Tokens.assign(tokens.begin(), tokens.end());
    items_.push_back(std::move(formula));
}

std::optional<std::string> TXLSSharedFormulas::FindSharedFormula(std::uint16_t sheet, std::uint16_t row,
                                                                 std::uint8_t col) const {
    // Scans in insertion order, so where ranges of one sheet overlap, the formula added first
    // answers.
    for (const TXLSSharedFormula& formula : items_) {
        if (formula.Sheet == sheet && row >= formula.FirstRow && row <= formula.LastRow &&
            col >= formula.FirstCol && col <= formula.LastCol) {
            return formula.Tokens;
        }
    }
    return std::nullopt;
}

}  // namespace xls
