// KS6_TABLE: the two parts of the KS-6 result table with their columns, type codes and precisions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace estimate {

inline constexpr std::string_view kKS6TableName = "KS6_TABLE";
inline constexpr int kTextColumn = 0;
inline constexpr int kNumberColumn = 2;

struct ResultColumn {
    std::string name;
    int type;       // kTextColumn or kNumberColumn
    int precision;  // decimal places, -1 for text
};

// Part 0 (positions, 82 columns) and part 1 (result lines, 22 columns), in order.
const std::vector<ResultColumn>& KS6Columns(int part);

// The comma-separated lists DefineColumns takes for a part: names, type codes, precisions.
struct ColumnLists {
    std::string names;
    std::string types;
    std::string precisions;
};
ColumnLists KS6ColumnLists(int part);

// The measures of a position, in the order the collection handles them.
inline constexpr std::string_view kMeasures[3] = {"VOLUME", "VSEGO", "IPZ"};

}  // namespace estimate
