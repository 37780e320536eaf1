// What data validations need of the formula compiler and decoder, which live in xls/formula above this
// layer and implement these interfaces.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

class IFormulaCompiler {
public:
    virtual ~IFormulaCompiler() = default;
    // The token array of the text with references relative to the base cell where the text has a
    // relative part; failures raise EXLSError 8.
    virtual std::string CompileRelative(std::string_view text, std::uint16_t base_row,
                                        std::uint8_t base_col) = 0;
};

class IFormulaDecoder {
public:
    virtual ~IFormulaDecoder() = default;
    // 0 and the text (without "=") on success, -1 for a token array it cannot render.
    virtual int Decode(std::int32_t sheet, std::uint16_t row, std::uint8_t col, std::string_view tokens,
                       std::uint16_t flags, std::string& text) = 0;
};

}  // namespace xls
