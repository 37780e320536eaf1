// TToken: one element of the compiler's token lists, from the tokenizer through the postfix form to the
// bytes it emits.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "xls/links/link_parameters.hpp"

namespace xls {

enum class TokenKind : std::uint8_t { Operator = 0, Function = 1, Operand = 2, Separator = 3 };

enum class OperandType : std::uint8_t {
    None = 0,
    Number = 1,
    Cell = 2,
    Area = 3,
    String = 4,
    SheetCell = 5,
    SheetArea = 6,
    Boolean = 7,
    DefinedName = 8,
    ExternalName = 9,
    ExternalCell = 10,
    ExternalArea = 11,
    MissingArgument = 12,
    SheetRangeCell = 13,
};

struct TToken {
    TokenKind Kind = TokenKind::Operator;
    OperandType Operand = OperandType::None;
    std::string Text;           // as written in the formula, trimmed
    std::int32_t Position = 0;  // offset of its first character in the text given to the tokenizer
    std::int32_t Priority = 0;
    // A function: argument separators seen; "+" and "-": 1 when unary.
    std::int32_t Count = 0;
    std::int32_t ParenDepth = 0;  // a function being read: its open parentheses
    bool HasArguments = false;
    bool InRange = false;     // part of an operand of a range operator
    std::int32_t Extent = 0;  // postfix tokens of the subexpression this token completes
    std::variant<std::monostate, double, bool, TXLSLinkParameters> Value;
    std::string Bytes;  // the BIFF tokens emitted for it
};

}  // namespace xls
