// Kept records after the edits of their sheet: the cell ranges and cell references they hold moved as
// the rows and columns deleted since the read moved the cells; what cannot follow is left out and
// reported.
#pragma once

#include <string>
#include <vector>

#include "xls/model/kept_records.hpp"

namespace xls {

// The kept records of a worksheet as they are to be written after its edits; where names the sheet in
// the loss report.
std::vector<KeptRecord> map_kept_records(const KeptRecords& kept, LossReport& losses,
                                         const std::string& where);

}  // namespace xls
