// make_template OUTPUT.xls: writes the KS-6 template workbook.
//
// Exit status: 0 when the workbook was written (its name is printed), 1 when the library refused to
// write it (the message on standard error), 2 for a wrong command line.
#include <CLI/CLI.hpp>

#include <exception>
#include <iostream>
#include <string>

#include "platform/code_page.hpp"
#include "tools/make_template/ks6_template.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/xls_file.hpp"

int main(int argc, char** argv) {
    CLI::App app{"Writes the KS-6 template workbook (Template/Excel/КС6-Простыня.xls) on the .xls library."};
    app.set_version_flag("--version", std::string("make_template ") + KS6_VERSION);
    std::string output;
    app.add_option("OUTPUT", output, "the .xls file to write")->required();
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        return app.exit(error) == 0 ? 0 : 2;
    }
    try {
        xls::register_xls_workbook_io();
        xls::TXLSFile file;
        make_template::build_ks6_template(file.Workbook());
        file.Save(platform::utf8_to_utf16(output));
        std::cout << output << "\n";
        return 0;
    } catch (const std::exception& e) {
        // The library's messages are in its code page; the terminal takes UTF-8.
        std::cerr << platform::utf16_to_utf8(xls::to_utf16(xls::message_with_causes(e, "\n  caused by: ")))
                  << "\n";
        return 1;
    }
}
