// TCellValidation: one data validation of a sheet, and its DV record body ([MS-XLS] Dv).
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xls/links/formula_services.hpp"
#include "xls/links/link_rect.hpp"

namespace xls {

class TCellValidation {
public:
    // 0 any value, 1 whole number, 2 decimal, 3 list from a formula, 4 list of explicit values, 5 date,
    // 6 time, 7 text length, 8 custom.
    std::uint8_t ValidationType = 0;
    // 1 between, 2 not between, 3 equal, 4 not equal, 5 greater, 6 less, 7 greater or equal, 8 less or
    // equal; 0 is written like 1.
    std::uint8_t Operator = 0;
    std::uint8_t ErrorStyle = 0;  // 0 stop, 1 warning, 2 information
    bool ShowInput = true;
    bool ShowError = true;
    bool AllowBlank = true;
    bool ShowDropDown = true;
    std::u16string PromptTitle;
    std::u16string PromptText;
    std::u16string ErrorTitle;
    std::u16string ErrorText;
    std::string Formula1;  // formula texts without "="
    std::string Formula2;  // the upper bound of between and not between
    std::vector<LinkRect> Ranges;

    // Fills the validation from a DV body. A formula the decoder cannot render raises EXLSError 13
    // ("Formula not recognized.") when strict, else stays empty. A body cut short leaves the fields it
    // does not reach as they were.
    void ReadDV(std::span<const std::uint8_t> body, IFormulaDecoder& decoder, bool strict);
    // The DV body; formulas are compiled relative to the first range's top-left cell, and a formula the
    // compiler refuses raises its EXLSError 8.
    std::vector<std::uint8_t> DVBody(IFormulaCompiler& compiler) const;
};

}  // namespace xls
