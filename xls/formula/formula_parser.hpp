// TXLSFormulaParser: the formula compiler, from formula text to the BIFF8 token array.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xls/formula/rpn_parser.hpp"
#include "xls/links/formula_services.hpp"
#include "xls/links/link_table.hpp"

namespace xls {

class TXLSFormulaParser : public IFormulaCompiler {
public:
    // References resolve through the link table, which gains what they name.
    explicit TXLSFormulaParser(TXLSLinkTable& links);

    // Every reference with absolute coordinates. Any failure raises EXLSError 8: "Invalid formula."
    // followed by a space and the text.
    std::string Compile(std::string_view text);
    // References with a relative part as offsets from the base cell (tRefN, tAreaN), as data
    // validations store them.
    std::string CompileRelative(std::string_view text, std::uint16_t base_row,
                                std::uint8_t base_col) override;

private:
    std::string compile(std::string_view text);
    void classify(TToken& token);
    void compute_extents();
    void emit(TToken& token) const;
    void emit_operand(TToken& token) const;
    std::string assemble() const;

    TXLSLinkTable& links_;
    TRPNParser rpn_;
    bool relative_ = false;
    std::uint16_t base_row_ = 0;
    std::uint8_t base_col_ = 0;
    char decimal_separator_ = ',';
};

}  // namespace xls
