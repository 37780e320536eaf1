// The parts of a workbook and of a sheet that layers above the model define - the link table, a sheet's
// cell comments and its data validations - reached through the model's attachment seams. The reader and
// the writer are the first layer that sees the model together with those layers, so the parts are made
// here, on first use.
#pragma once

#include "xls/drawing/cell_comments.hpp"
#include "xls/links/cell_validations.hpp"
#include "xls/links/link_table.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/workbook.hpp"

namespace xls {

// The part, created empty and attached when the workbook or sheet has none yet.
TXLSLinkTable& link_table_of(TWorkbook& workbook);
TCellComments& comments_of(TSheet& sheet);
TCellValidations& validations_of(TSheet& sheet);

// The attached part, or nullptr when none was made.
const TXLSLinkTable* find_link_table(const TWorkbook& workbook);
const TCellComments* find_comments(const TSheet& sheet);
const TCellValidations* find_validations(const TSheet& sheet);

}  // namespace xls
