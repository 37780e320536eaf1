// resave: reads a workbook with TXLSReader and saves it again with TXLSWriter, as the export does with
// its template, for the interoperability tests that compare a file of another writer before and after.
//   resave IN OUT [PASSWORD]
// The password opens IN; OUT is saved without one. A failure prints its message to standard error and
// exits with 1.
#include <exception>
#include <iostream>
#include <string>

#include "platform/code_page.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/xls_file.hpp"

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::cerr << "usage: resave IN OUT [PASSWORD]\n";
        return 1;
    }
    try {
        xls::register_xls_workbook_io();
        xls::TXLSFile file;
        const std::u16string password = argc == 4 ? platform::utf8_to_utf16(argv[3]) : std::u16string();
        file.Open(platform::utf8_to_utf16(argv[1]), password);
        file.Save(platform::utf8_to_utf16(argv[2]));
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 1;
    }
    return 0;
}
