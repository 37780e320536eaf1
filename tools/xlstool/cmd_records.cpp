// xlstool records: the BIFF records of an .xls file's workbook stream, one a line, with their data
// decrypted when the file is encrypted and the password fits.
#include <array>
#include <iostream>
#include <memory>

#include "file_arguments.hpp"
#include "options.hpp"
#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/filepass.hpp"
#include "xls/storage/cfile.hpp"

namespace xlstool {

namespace {

struct RecordsOptions {
    std::string input;
    std::string password;
    bool data = false;
};

constexpr char kHex[] = "0123456789ABCDEF";

std::string hex(std::uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return text;
}

// The key of an RC4-encrypted stream, from FILEPASS: the given password's, else the default password's.
// A file that only the default password opens is decrypted without being asked.
std::optional<xls::Rc4Key> key_of_filepass(std::span<const std::uint8_t> data, std::u16string_view password) {
    const std::optional<xls::Rc4Key> key = xls::filepass_key(xls::read_filepass(data), password);
    if (!key && !password.empty()) throw std::runtime_error(std::string(xls::kInvalidPasswordMessage));
    return key;
}

int run(const RecordsOptions& options) {
    try {
        const InputFile input(options.input);
        if (const std::optional<std::string> message = foreign_file_message(input))
            throw ForeignFileError(*message);
        xls::TCFile file(xls::TCFile::kOpen, input.LibraryPath());
        xls::TCFileStream* stream = file.Root().FindStream("Workbook");
        if (stream == nullptr)
            throw xls::EXLSError(xls::kErrorStreamNotFound, xls::ErrorArgument{"Workbook"});
        xls::TBIFFStream records(*stream);
        records.Rewind();
        const std::u16string password = platform::utf8_to_utf16(options.password);
        std::uint32_t offset = 0;
        // A record of type 0 inside a substream is listed (msoffcrypto-tool leaves FILEPASS so when it
        // decrypts); between substreams it is the zero padding that ends the stream.
        records.SetStopAtZeroType(false);
        int depth = 0;
        while (records.ReadRecord()) {
            const xls::TBIFFRecord& record = records.Record();
            if (record.Type() == 0 && depth == 0) break;
            if (record.Type() == xls::kBOF) ++depth;
            if (record.Type() == xls::kEOF && depth > 0) --depth;
            const std::string_view name = xls::record_name(record.Type());
            const auto length = static_cast<std::uint32_t>(record.DataLength());
            std::string line = hex(offset, 8) + " " + hex(record.Type(), 4) + " " +
                               std::string(name.empty() ? "UNKNOWN" : name) + " " + std::to_string(length);
            if (options.data)
                for (const std::uint8_t byte : record.Data().Bytes()) line += " " + hex(byte, 2);
            std::cout << line << '\n';
            offset += 4 + length;
            if (record.Type() == xls::kFILEPASS && !records.Encrypting()) {
                if (const auto key = key_of_filepass(record.Data().Bytes(), password))
                    records.SetKeyAndDecrypt(*key);
            }
        }
        if (records.Truncated())
            throw std::runtime_error("the workbook stream ends inside the record at offset " +
                                     hex(offset, 8));
    } catch (const std::exception& error) {
        std::cout.flush();
        return refuse(error, kExitRefused);
    }
    return 0;
}

}  // namespace

void add_records_command(CLI::App& app, int& exit_code) {
    auto options = std::make_shared<RecordsOptions>();
    CLI::App* command = app.add_subcommand("records", "the BIFF records of an .xls file, one a line");
    command->add_option("IN", options->input, "the .xls file (\"-\": standard input)")->required();
    command->add_option("--password", options->password,
                        "the password of an encrypted file: its data is decrypted");
    command->add_flag("--data", options->data, "append each record's data as hex pairs");
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
