// xlstool json2xls: a workbook described in the JSON form of docs/xls-json.md, saved as an .xls file.
#include <charconv>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>

#include "file_arguments.hpp"
#include "model_json.hpp"
#include "options.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "xls/biff/writer.hpp"

namespace xlstool {

namespace {

struct Json2XlsOptions {
    std::string input;
    std::string output;
    std::string password;
    SeparatorOptions separators;
};

// "at byte N" of a refusal as a person looks for the place: "at line L, column C (byte N)", counting
// lines from 1 and columns in characters from 1, as the estimate reader does.
std::string with_line_and_column(const std::string& message, std::istream& in) {
    static constexpr std::string_view kAt = "at byte ";
    const std::size_t at = message.find(kAt);
    if (at == std::string::npos) return message;
    std::size_t end = at + kAt.size();
    std::size_t offset = 0;
    const auto [stop, error] = std::from_chars(message.data() + end, message.data() + message.size(), offset);
    if (error != std::errc{}) return message;
    end = static_cast<std::size_t>(stop - message.data());
    in.clear();
    in.seekg(0);
    std::size_t line = 1;
    std::size_t column = 1;
    for (std::size_t i = 0; i < offset; ++i) {
        const int c = in.get();
        if (c == std::char_traits<char>::eof()) break;
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {  // a UTF-8 continuation byte is no character of its own
            ++column;
        }
    }
    return message.substr(0, at) + "at line " + std::to_string(line) + ", column " + std::to_string(column) +
           " (byte " + std::to_string(offset) + ")" + message.substr(end);
}

int run(const Json2XlsOptions& options) {
    // "-": the document from standard input, read whole first (the reader measures and seeks its stream).
    std::ifstream file_in;
    std::stringstream standard_input;
    if (options.input == kStandardStream) {
        standard_input << std::cin.rdbuf();
    } else {
        file_in.open(platform::native_path(platform::utf8_to_utf16(options.input)), std::ios::binary);
        if (!file_in) {
            std::cerr << options.input << ": cannot open the file\n";
            return kExitRefused;
        }
    }
    std::istream& in =
        options.input == kStandardStream ? static_cast<std::istream&>(standard_input) : file_in;
    xls::TXLSFile file;
    // The file object takes the system's argument separator; the command line's comes after it.
    options.separators.Apply();
    try {
        json_to_workbook(in, file);
        if (options.output == kStandardStream) {
            // The writer saves by name: the workbook goes through a temporary file to standard output.
            const TemporaryFile saved;
            file.Save(platform::utf8_to_utf16(saved.utf8_path()), platform::utf8_to_utf16(options.password));
            if (!copy_to_standard_output(saved.utf8_path()))
                return refuse_utf8("cannot write the workbook to standard output", kExitRefused);
        } else {
            file.Save(platform::utf8_to_utf16(options.output), platform::utf8_to_utf16(options.password));
        }
    } catch (const JsonSyntaxError& error) {
        std::cerr << options.input << ": not a JSON document: " << with_line_and_column(error.what(), in)
                  << '\n';
        return kExitRefused;
    } catch (const JsonFormError& error) {
        std::cerr << options.input << ": " << error.what() << '\n';
        return kExitRefused;
    } catch (const std::exception& error) {
        return refuse(error, kExitRefused);
    }
    return 0;
}

}  // namespace

void add_json2xls_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<Json2XlsOptions>();
    CLI::App* command =
        app.add_subcommand("json2xls", "a workbook in JSON (docs/xls-json.md) to an .xls file");
    command->add_option("IN", options->input, "the JSON document (\"-\": standard input)")->required();
    command->add_option("OUT", options->output, "the .xls file to write (\"-\": standard output)")
        ->required();
    command->add_option("--password", options->password,
                        "encrypt with this password (RC4, up to 15 characters)");
    options->separators.Add(*command);
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
