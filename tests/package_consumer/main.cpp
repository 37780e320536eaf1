// change_cell IN.xls OUT.xls TEXT: opens a workbook, writes TEXT (UTF-8) into A1 of its first sheet and
// saves it under another name, on the installed package alone.
#include <cstdio>
#include <exception>

#include "platform/code_page.hpp"
#include "xls/biff/reader.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/xls_file.hpp"

int main(int argc, char** argv) {
    if (argc != 4) return std::fputs("usage: change_cell IN.xls OUT.xls TEXT\n", stderr), 2;
    try {
        xls::TXLSFile file;
        xls::TXLSReader(file, {}).ReadFile(platform::utf8_to_utf16(argv[1]), u"", xls::TReadOptions{});
        const xls::Variant text = xls::Variant::FromOleStr(platform::utf8_to_utf16(argv[3]));
        file.Workbook().Sheets().Items(0).Cells().Cell(0, 0).SetValue(text);
        xls::TXLSWriter(file).SaveToFile(platform::utf8_to_utf16(argv[2]));
    } catch (const std::exception& failure) {
        return std::fprintf(stderr, "%s\n", failure.what()), 1;
    }
    return 0;
}
