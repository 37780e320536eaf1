// make_template OUTPUT.xls: writes the KS-6 template workbook.
#include <exception>
#include <iostream>

#include "platform/code_page.hpp"
#include "tools/make_template/ks6_template.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/xls_file.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: make_template OUTPUT.xls\n";
        return 2;
    }
    try {
        xls::register_xls_workbook_io();
        xls::TXLSFile file;
        make_template::build_ks6_template(file.Workbook());
        file.Save(platform::utf8_to_utf16(argv[1]));
        std::cout << argv[1] << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
