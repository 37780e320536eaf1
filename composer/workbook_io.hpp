// The library's own BIFF8 reader and writer as the workbook model's Open and Save.
#pragma once

namespace composer {

// Registers TXLSReader and TXLSWriter with TXLSFile; the plug-in does so before it composes.
void use_library_workbook_io();

}  // namespace composer
