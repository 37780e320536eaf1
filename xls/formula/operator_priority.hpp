// The compiler's operator priorities, which the decoder follows when it decides where a text needs
// parentheses to group as the token array does. They are this library's own: "/" binds tighter than
// "*", "&" as tightly as "+" and "-", and a leading sign as loosely as "+" and "-". Equal priorities
// group to the left.
#pragma once

#include <cstdint>

namespace xls::priority {

inline constexpr std::int32_t kOpenParenthesis = 20;
inline constexpr std::int32_t kCloseParenthesis = 30;
inline constexpr std::int32_t kComparison = 35;  // = < > <= >= <>
inline constexpr std::int32_t kRange = 36;       // :
inline constexpr std::int32_t kAdditive = 40;    // + - & and the signs
inline constexpr std::int32_t kMultiply = 45;    // *
inline constexpr std::int32_t kDivide = 50;      // /
inline constexpr std::int32_t kPower = 55;       // ^
inline constexpr std::int32_t kPercent = 60;     // % after its operand
// An operand, a call or a parenthesised text: nothing splits it.
inline constexpr std::int32_t kPrimary = 100;

}  // namespace xls::priority
