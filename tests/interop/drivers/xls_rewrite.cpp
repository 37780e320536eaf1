// xls_rewrite: reads a workbook with our reader and saves it again with our writer, for the
// interoperability tests that compare what other programs compute before and after.
//   xls_rewrite IN OUT
// Prints every formula and defined name the model holds, one per line, as "sheet!cell: =text" and
// "name [sheet]: =text". A failure prints its message to standard error and exits with 1.
#include <iostream>
#include <string>

#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/xls_file.hpp"

int main(int argc, char** argv) {
    using namespace xls;
    if (argc != 3) {
        std::cerr << "usage: xls_rewrite IN OUT\n";
        return 1;
    }
    try {
        register_xls_workbook_io();
        TXLSFile file;
        file.Open(platform::utf8_to_utf16(argv[1]));
        TSheets& sheets = file.Workbook().Sheets();
        for (std::int32_t s = 0; s < sheets.Count(); ++s) {
            TCells& cells = sheets.Items(s).Cells();
            for (std::int32_t i = 0; i < cells.Count(); ++i) {
                const TCell& cell = cells.Items(i);
                if (cell.Formula().empty()) continue;
                std::cout << platform::utf16_to_utf8(sheets.Items(s).Name()) << "!R" << cell.Row() << "C"
                          << cell.Col() << ": =" << platform::utf16_to_utf8(to_utf16(cell.Formula())) << "\n";
            }
        }
        const FormulaNames& names = file.Workbook().Names();
        for (std::int32_t i = 0; i < names.Count(); ++i) {
            std::cout << platform::utf16_to_utf8(names.Items(i).Name) << " [" << names.Items(i).Sheet
                      << "]: =" << platform::utf16_to_utf8(to_utf16(names.Items(i).Formula)) << "\n";
        }
        TXLSWriter writer(file);
        writer.SaveToFile(platform::utf8_to_utf16(argv[2]));
    } catch (const std::exception& failure) {
        std::cerr << failure.what() << "\n";
        return 1;
    }
    return 0;
}
