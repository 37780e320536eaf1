// The BIFF8 reader and writer as the workbook model's Open and Save: the one way they register with
// TXLSFile, for the plug-in, the tools and the tests alike.
#pragma once

namespace xls {

// Registers TXLSReader and TXLSWriter with TXLSFile; calling it again changes nothing.
void register_xls_workbook_io();

}  // namespace xls
