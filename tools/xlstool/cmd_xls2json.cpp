// xlstool xls2json: an .xls file as the JSON form of docs/xls-json.md, on standard output or in a file.
#include <iostream>
#include <memory>
#include <sstream>

#include "file_arguments.hpp"
#include "model_json.hpp"
#include "options.hpp"
#include "platform/code_page.hpp"
#include "xls/model/xls_file.hpp"

namespace xlstool {

namespace {

struct Xls2JsonOptions {
    std::string input;
    std::string output = std::string(kStandardStream);
    std::string password;
    SeparatorOptions separators;
};

int run(const Xls2JsonOptions& options) {
    xls::TXLSFile file;
    // The file object takes the system's argument separator; the command line's comes after it.
    options.separators.Apply();
    try {
        const InputFile input(options.input);
        open_workbook(file, input, options.password);
        if (options.output == kStandardStream) {
            // The document goes out as the model is walked, in large blocks.
            write_workbook_json(file, std::cout);
            std::cout << '\n';
        } else {
            std::ostringstream document;
            write_workbook_json(file, document);
            document << '\n';
            write_output(options.output, document.view());
        }
    } catch (const std::exception& error) {
        return refuse(error, kExitRefused);
    }
    std::cout.flush();
    warn_losses(file.Workbook());
    return std::cout ? 0 : kExitRefused;
}

}  // namespace

void add_xls2json_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<Xls2JsonOptions>();
    CLI::App* command =
        app.add_subcommand("xls2json", "an .xls file as JSON (docs/xls-json.md) on standard output");
    command->add_option("IN", options->input, "the .xls file (\"-\": standard input)")->required();
    command->add_option("-o,--output", options->output,
                        "the JSON file to write (default \"-\": standard output)");
    command->add_option("--password", options->password, "the password of an encrypted file");
    options->separators.Add(*command);
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
