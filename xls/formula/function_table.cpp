// The 78 functions of the compiler and decoder, the add-in call last.
#include "xls/formula/function_table.hpp"

#include <array>

namespace xls {

namespace {

constexpr int V = kVariableArguments;

constexpr std::array<FunctionEntry, 78> kFunctions{{
    {"IF", 1, 3},           {"ISERROR", 3, 1},    {"AND", 36, V},          {"OR", 37, V},
    {"NOT", 38, 1},         {"COUNT", 0, V},      {"SUM", 4, V},           {"AVERAGE", 5, V},
    {"MIN", 6, V},          {"MAX", 7, V},        {"ROW", 8, V},           {"COLUMN", 9, V},
    {"NPV", 11, V},         {"STDEV", 12, V},     {"PRODUCT", 183, V},     {"SUMPRODUCT", 228, V},
    {"FREQUENCY", 252, 2},  {"SUMSQ", 321, V},    {"SUMX2MY2", 304, V},    {"SUMX2PY2", 305, V},
    {"SUMXMY2", 303, V},    {"SUMIF", 345, V},    {"SIN", 15, 1},          {"COS", 16, 1},
    {"TAN", 17, 1},         {"ATAN", 18, 1},      {"SQRT", 20, 1},         {"EXP", 21, 1},
    {"LN", 22, 1},          {"LOG10", 23, 1},     {"ABS", 24, 1},          {"INT", 25, 1},
    {"SIGN", 26, 1},        {"ROUND", 27, 2},     {"LOOKUP", 28, V},       {"INDEX", 29, V},
    {"REPT", 30, 2},        {"MID", 31, 3},       {"LEN", 32, 1},          {"VALUE", 33, 1},
    {"MOD", 39, 2},         {"DSUM", 41, 3},      {"VAR", 46, V},          {"DATE", 65, 3},
    {"TIME", 66, 3},        {"DAY", 67, 1},       {"MONTH", 68, 1},        {"YEAR", 69, 1},
    {"WEEKDAY", 70, 1},     {"HOUR", 71, 1},      {"MINUTE", 72, 1},       {"SECOND", 73, 1},
    {"NOW", 74, 0},         {"HLOOKUP", 101, 4},  {"VLOOKUP", 102, 4},     {"LOWER", 112, 1},
    {"UPPER", 113, 1},      {"PROPER", 114, 1},   {"LEFT", 115, 2},        {"RIGHT", 116, 2},
    {"TRIM", 118, 1},       {"REPLACE", 119, 4},  {"SUBSTITUTE", 120, 4},  {"ISERR", 126, 1},
    {"ISTEXT", 127, 1},     {"ISNUMBER", 128, 1}, {"ISBLANK", 129, 1},     {"COUNTA", 169, V},
    {"TRUNC", 197, 1},      {"ROUNDUP", 212, 2},  {"ROUNDDOWN", 213, 2},   {"TODAY", 221, 0},
    {"FLOOR", 285, 2},      {"CEILING", 288, 2},  {"CONCATENATE", 336, V}, {"SUBTOTAL", 344, 2},
    {"COUNTBLANK", 347, 1}, {"<UDF>", 255, V},
}};

char upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

bool same_name(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i])) return false;
    }
    return true;
}

}  // namespace

const FunctionEntry* find_function(std::string_view name) {
    // 78 short names: a scan costs less than hashing would save.
    for (const FunctionEntry& entry : kFunctions) {
        if (same_name(entry.name, name)) return &entry;
    }
    return nullptr;
}

int fixed_token_arguments(const FunctionEntry& function) {
    if (function.arguments != kVariableArguments) return function.arguments;
    switch (function.number) {
        case 303:  // SUMXMY2
        case 304:  // SUMX2MY2
        case 305:  // SUMX2PY2
            return 2;
        default:
            return kVariableArguments;
    }
}

const FunctionEntry* function_by_number(std::uint16_t number) {
    for (const FunctionEntry& entry : kFunctions) {
        if (entry.number == number) return &entry;
    }
    return nullptr;
}

}  // namespace xls
