// TPtgParser: the formula decoder, from a BIFF8 token array back to formula text.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "xls/formula/shared_formulas.hpp"
#include "xls/links/formula_services.hpp"
#include "xls/links/link_table.hpp"

namespace xls {

enum class PtgKind : std::uint8_t { Operator = 0, Function = 1, AddInCall = 2, Operand = 3 };

struct TPtgToken {
    PtgKind Kind = PtgKind::Operand;
    std::uint8_t Ptg = 0;
    std::string Bytes;  // the token byte and its body
    std::string Text;
    int Arguments = 0;
    bool Skip = false;  // adds nothing to the text (tAttr options, tMemFunc)
};

class TPtgParser : public IFormulaDecoder {
public:
    // Names and sheet prefixes are rendered from the link table; its EXLSError 14 for an index outside
    // its lists passes through Decode.
    explicit TPtgParser(const TXLSLinkTable& links) : links_(links) {}

    // 0 and the text without "=", or -1 for an array holding a token this library does not render, or
    // one cut short. Bit 3 of flags (the FORMULA record's shared-formula bit) decodes the shared formula
    // that covers the cell instead, when there is one. Row and column are the base of relative tokens.
    int Decode(std::int32_t sheet, std::uint16_t row, std::uint8_t col, std::string_view tokens,
               std::uint16_t flags, std::string& text) override;

    void AddSharedFormula(std::uint16_t sheet, std::span<const std::uint8_t> body) {
        shared_.AddSharedFormula(sheet, body);
    }
    std::optional<std::string> FindSharedFormula(std::uint16_t sheet, std::uint16_t row,
                                                 std::uint8_t col) const {
        return shared_.FindSharedFormula(sheet, row, col);
    }

private:
    // A rendered subexpression and the priority of its outermost operator, which tells whether it
    // needs parentheses where it becomes an operand.
    struct Rendered {
        std::string text;
        std::int32_t priority = 0;
    };

    bool split(std::string_view tokens);
    bool render(std::string& text);

    const TXLSLinkTable& links_;
    TXLSSharedFormulas shared_;
    std::vector<TPtgToken> tokens_;
    std::vector<Rendered> stack_;
    std::uint16_t base_row_ = 0;
    std::uint8_t base_col_ = 0;
};

}  // namespace xls
