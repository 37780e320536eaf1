// The KS-6 template: the requisites sheet "Реквизиты", the title page "Титул" whose cells refer to the
// requisites by their defined names, and the sheet "КС-6" with its heading rows 0-3 and the example
// rows 4-10 that the KS-6 composer copies.
#pragma once

#include "xls/model/workbook.hpp"

namespace make_template {

// Replaces the workbook's sheets by those of the template.
void build_ks6_template(xls::TWorkbook& workbook);

}  // namespace make_template
