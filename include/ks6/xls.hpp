// The .xls library in one header: the workbook model, the BIFF8 reader and writer, the formula
// compiler, the UTF-8 accessors and the library's errors. A program that includes it can open and save
// workbooks with TXLSFile at once: the header registers the reader and writer with the model when the
// program starts (xls::register_xls_workbook_io, which changes nothing when called again).
#pragma once

#include "platform/code_page.hpp"
#include "xls/basics/variant.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/writer.hpp"
#include "xls/formula/formula_parser.hpp"
#include "xls/model/cell.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/sheets.hpp"
#include "xls/model/utf8_text.hpp"
#include "xls/model/workbook.hpp"
#include "xls/model/xls_file.hpp"

namespace xls::package_detail {

// One object in every translation unit that includes this header; each registers the same reader and
// writer before main() starts.
[[maybe_unused]] static const bool kWorkbookIoRegistered = (register_xls_workbook_io(), true);

}  // namespace xls::package_detail
