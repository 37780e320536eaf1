// The worksheet functions the compiler knows, with their BIFF numbers ([MS-XLS] Ftab) and the argument
// count the decoder assumes for a fixed-argument function token.
#pragma once

#include <cstdint>
#include <string_view>

namespace xls {

inline constexpr int kVariableArguments = -1;

struct FunctionEntry {
    std::string_view name;
    std::uint16_t number;
    int arguments;  // kVariableArguments for a variable count
};

// The argument count a fixed-argument function token (tFunc) of this function carries: the table's
// count, or for a function the table takes as variable but [MS-XLS] Ftab fixes (SUMXMY2, SUMX2MY2,
// SUMX2PY2: two arrays), Ftab's count, which other writers put in tFunc. kVariableArguments when the
// function is only ever written as tFuncVar.
int fixed_token_arguments(const FunctionEntry& function);

// By name in any letter case; nullptr when the table lacks it. "<UDF>" stands for an add-in call.
const FunctionEntry* find_function(std::string_view name);
// By number, the first entry in table order; nullptr when the table lacks it.
const FunctionEntry* function_by_number(std::uint16_t number);

}  // namespace xls
