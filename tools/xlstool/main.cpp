// xlstool: the spreadsheet library on the command line, for people and for black-box tests.
#include <CLI/CLI.hpp>

// The umbrella header registers the workbook reader and writer with TXLSFile.
#include "ks6/xls.hpp"
#include "options.hpp"

int main(int argc, char** argv) {
    CLI::App app{"xlstool: the KS-6 spreadsheet library on the command line"};
    app.set_version_flag("--version", std::string("xlstool ") + KS6_VERSION);
    app.require_subcommand(1);
    int exit_code = 0;
    xlstool::add_formula_command(app, exit_code);
    xlstool::add_decode_command(app, exit_code);
    xlstool::add_display_command(app, exit_code);
    xlstool::add_json2xls_command(app, exit_code);
    xlstool::add_xls2json_command(app, exit_code);
    xlstool::add_records_command(app, exit_code);
    xlstool::add_csv_command(app, exit_code);
    xlstool::add_sheets_command(app, exit_code);
    xlstool::add_copy_command(app, exit_code);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& error) {
        const int code = app.exit(error);
        return code == 0 ? 0 : xlstool::kExitUsage;
    }
    return exit_code;
}
