// The formula token numbers of [MS-XLS] (the Ptg structures) that this library writes or reads. Operand and
// function tokens are given in their reference class (0x20-0x3F); the value class adds 0x20 and the
// array class 0x40.
#pragma once

#include <cstdint>

namespace xls::ptg {

inline constexpr std::uint8_t kAdd = 0x03;
inline constexpr std::uint8_t kSub = 0x04;
inline constexpr std::uint8_t kMul = 0x05;
inline constexpr std::uint8_t kDiv = 0x06;
inline constexpr std::uint8_t kPower = 0x07;
inline constexpr std::uint8_t kConcat = 0x08;
inline constexpr std::uint8_t kLt = 0x09;
inline constexpr std::uint8_t kLe = 0x0A;
inline constexpr std::uint8_t kEq = 0x0B;
inline constexpr std::uint8_t kGe = 0x0C;
inline constexpr std::uint8_t kGt = 0x0D;
inline constexpr std::uint8_t kNe = 0x0E;
inline constexpr std::uint8_t kUnion = 0x10;
inline constexpr std::uint8_t kRange = 0x11;
inline constexpr std::uint8_t kUplus = 0x12;
inline constexpr std::uint8_t kUminus = 0x13;
inline constexpr std::uint8_t kPercent = 0x14;
inline constexpr std::uint8_t kParen = 0x15;
inline constexpr std::uint8_t kMissArg = 0x16;
inline constexpr std::uint8_t kStr = 0x17;
inline constexpr std::uint8_t kAttr = 0x19;
inline constexpr std::uint8_t kBool = 0x1D;
inline constexpr std::uint8_t kInt = 0x1E;
inline constexpr std::uint8_t kNum = 0x1F;

inline constexpr std::uint8_t kFunc = 0x21;
inline constexpr std::uint8_t kFuncVar = 0x22;
inline constexpr std::uint8_t kName = 0x23;
inline constexpr std::uint8_t kRef = 0x24;
inline constexpr std::uint8_t kArea = 0x25;
inline constexpr std::uint8_t kMemFunc = 0x29;
inline constexpr std::uint8_t kRefN = 0x2C;
inline constexpr std::uint8_t kAreaN = 0x2D;
inline constexpr std::uint8_t kNameX = 0x39;
inline constexpr std::uint8_t kRef3d = 0x3A;
inline constexpr std::uint8_t kArea3d = 0x3B;

inline constexpr std::uint8_t kValueClass = 0x20;  // added to a reference-class token

// The options of tAttr that change nothing in the text: volatile, if, goto, space.
inline constexpr std::uint8_t kAttrSilent = 0x01 | 0x02 | 0x08 | 0x40;
inline constexpr std::uint8_t kAttrSum = 0x10;

// The function number of an add-in or user-defined function call.
inline constexpr std::uint16_t kUserDefinedFunction = 255;

// The reference-class form of an operand or function token of any class; other tokens unchanged.
constexpr std::uint8_t reference_form(std::uint8_t token) {
    return token >= 0x20 && token < 0x80 ? static_cast<std::uint8_t>((token & 0x1F) | 0x20) : token;
}

// Column fields of references: the row-relative and column-relative bits of the 16-bit column.
inline constexpr std::uint16_t kRowRelative = 0x8000;
inline constexpr std::uint16_t kColRelative = 0x4000;

}  // namespace xls::ptg
