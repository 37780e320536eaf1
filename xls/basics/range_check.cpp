// Row and column range checks of a sheet.
#include "xls/basics/range_check.hpp"

#include "xls/basics/xls_error.hpp"

namespace xls {

void check_row(std::int64_t row) {
    if (!valid_row(row)) throw EXLSError(kErrorInvalidRowColumn);
}

void check_column(std::int64_t column) {
    if (!valid_column(column)) throw EXLSError(kErrorInvalidRowColumn);
}

void check_cell(std::int64_t row, std::int64_t column) {
    check_row(row);
    check_column(column);
}

}  // namespace xls
