// The column lists of KS6_TABLE.
#include "estimate/ks6_table.hpp"

#include "estimate/months.hpp"

namespace estimate {
namespace {

std::vector<ResultColumn> part0_columns() {
    std::vector<ResultColumn> columns = {{"NUMBER", kTextColumn, 0},     {"CYP", kTextColumn, -1},
                                         {"ORIGINCYP", kTextColumn, -1}, {"CYPNOTE", kTextColumn, -1},
                                         {"NAME", kTextColumn, -1},      {"ED", kTextColumn, -1},
                                         {"ESTFLAG", kNumberColumn, 0},  {"VOLUME", kNumberColumn, 3},
                                         {"VSEGO", kNumberColumn, 2},    {"IPZ", kNumberColumn, 2}};
    // Each month adds five columns in this order, so the 12 months give 60 columns after the 10
    // fixed ones.
    for (int m = 1; m <= 12; ++m) {
        const std::string prefix = MonthPrefix(m);
        columns.push_back({prefix + "VOLUME", kNumberColumn, 3});
        columns.push_back({prefix + "VSEGO", kNumberColumn, 2});
        columns.push_back({prefix + "IPZ", kNumberColumn, 2});
        columns.push_back({prefix + "ALLVSEGO", kNumberColumn, 2});
        columns.push_back({prefix + "ALLIPZ", kNumberColumn, 2});
    }
    // Four groups of three measures add 12 more, which brings part 0 to 10 + 60 + 12 = 82 columns.
    for (std::string_view group : {"ALL", "YEAR", "CUR", "ALLTOCUR"}) {
        columns.push_back({std::string(group) + "VOLUME", kNumberColumn, 3});
        columns.push_back({std::string(group) + "VSEGO", kNumberColumn, 2});
        columns.push_back({std::string(group) + "IPZ", kNumberColumn, 2});
    }
    return columns;
}

std::vector<ResultColumn> part1_columns() {
    std::vector<ResultColumn> columns = {{"CAPTION", kTextColumn, -1},  {"PER", kNumberColumn, 2},
                                         {"VOLED", kTextColumn, -1},    {"GLOBALVOL", kNumberColumn, 3},
                                         {"OBJFLAG", kNumberColumn, 0}, {"RESULT", kNumberColumn, 2}};
    // The 6 fixed columns, 12 month RESULT columns and 4 group RESULT columns make part 1's 22
    // columns.
    for (int m = 1; m <= 12; ++m) columns.push_back({MonthPrefix(m) + "RESULT", kNumberColumn, 2});
    for (std::string_view group : {"ALL", "YEAR", "CUR", "ALLTOCUR"}) {
        columns.push_back({std::string(group) + "RESULT", kNumberColumn, 2});
    }
    return columns;
}

}  // namespace

const std::vector<ResultColumn>& KS6Columns(int part) {
    // Both lists are built on the first call and then reused. Any part other than 0 gets part 1.
    static const std::vector<ResultColumn> part0 = part0_columns();
    static const std::vector<ResultColumn> part1 = part1_columns();
    return part == 0 ? part0 : part1;
}

ColumnLists KS6ColumnLists(int part) {
    ColumnLists lists;
    for (const ResultColumn& column : KS6Columns(part)) {
        // The first entry gets no separator, so the names, type codes and precisions come out as
        // parallel lists in the same order. For example, three columns give "A,B,C" and "0,2,2".
        const char* comma = lists.names.empty() ? "" : ",";
        lists.names += comma + column.name;
        lists.types += comma + std::to_string(column.type);
        // Text columns give -1 here, so the precision list can hold negative entries.
        lists.precisions += comma + std::to_string(column.precision);
    }
    return lists;
}

}  // namespace estimate
