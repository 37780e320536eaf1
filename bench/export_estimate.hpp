// The large estimate of the export benchmark: sections on two levels, positions with realistic codes,
// names, units, volumes and prices, section and estimate result lines, and one act a month over two
// years in which every position is carried out over a few consecutive months.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "xls/model/xls_file.hpp"

namespace bench {

struct EstimateShape {
    int positions = 10000;
    int sections = 50;  // headings on both levels together
    int first_year = 2023;
    int years = 2;  // one act for every month of these years
    std::uint32_t seed = 6;
};

// What an act holds for one row: the amounts of a position, or the amount of a result line.
struct ActAmounts {
    int row = 0;
    double volume = 0;
    double vsego = 0;
    double ipz = 0;
    double ivozvrat = 0;
    double result = 0;
};

struct EstimateRow {
    enum class Kind { Section, Position, Result, Other };
    Kind kind = Kind::Position;
    int level = 0;
    // Section heading and result line: the caption; position: the name. UTF-8.
    std::string text;
    std::string cyp, origin_cyp, cyp_note, unit;
    int flags = 0;
    double volume = 0, vsego = 0, ipz = 0, ivozvrat = 0;
    double result = 0, percent = 0;
};

struct EstimateAct {
    int year = 0;
    int month = 0;                    // 1..12
    std::vector<ActAmounts> amounts;  // by ascending row; rows without amounts are absent
};

struct GeneratedEstimate {
    std::vector<EstimateRow> rows;
    std::vector<EstimateAct> acts;
    int position_count = 0;
    int section_count = 0;
    int result_count = 0;
};

GeneratedEstimate GenerateEstimate(const EstimateShape& shape);

// The estimate in the simulated host's JSON format (docs/estimate-json.md); file_name and books_path
// are native paths written as they are.
std::string EstimateJson(const GeneratedEstimate& estimate, const std::string& file_name,
                         const std::string& books_path);

// The form's sheet as the export lays it out for the active act (the last), built straight on the
// model: the same rows and 48 columns, the values the host would compute for them, every cell of a row
// formatted and a handful of formats, for the writer-alone measurement.
void BuildComparableSheet(const GeneratedEstimate& estimate, xls::TXLSFile& file);

}  // namespace bench
