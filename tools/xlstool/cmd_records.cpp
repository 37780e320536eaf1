// xlstool records: the BIFF records of an .xls file's workbook stream, one a line, with their data
// decrypted when the file is encrypted and the password fits.
#include <array>
#include <iostream>
#include <memory>

#include "options.hpp"
#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/rc4_encryption.hpp"
#include "xls/biff/record_types.hpp"
#include "xls/storage/cfile.hpp"

namespace xlstool {

namespace {

struct RecordsOptions {
    std::string input;
    std::string password;
    bool data = false;
};

// RC4 with the encryption header of [MS-OFFCRYPTO] 2.3.6.1: type 1, version 1.1, then salt, encrypted
// verifier and encrypted verifier hash of 16 bytes each.
constexpr std::size_t kFilePassLength = 6 + 3 * 16;

constexpr char kHex[] = "0123456789ABCDEF";

std::string hex(std::uint32_t value, int digits) {
    std::string text(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, value >>= 4) text[static_cast<std::size_t>(i)] = kHex[value & 0xF];
    return text;
}

// The key of an RC4-encrypted stream, from FILEPASS: the given password's, else the default password's.
// A file that only the default password opens is decrypted without being asked.
std::optional<xls::Rc4Key> key_of_filepass(std::span<const std::uint8_t> data, std::u16string_view password) {
    if (data.size() < 2 || platform::load_le16(data) != 1)
        throw std::runtime_error("Error: data is protected, and this encryption type not supported.");
    if (data.size() < kFilePassLength || platform::load_le16(data.subspan(4)) != 1)
        throw std::runtime_error("Error: strong encryption not supported.");
    xls::Rc4Salt salt{};
    std::array<std::uint8_t, 16> verifier{};
    std::array<std::uint8_t, 16> verifier_hash{};
    std::copy_n(data.begin() + 6, 16, salt.begin());
    std::copy_n(data.begin() + 22, 16, verifier.begin());
    std::copy_n(data.begin() + 38, 16, verifier_hash.begin());
    xls::Rc4Key key{};
    if (!password.empty() && xls::CheckPassword(password, salt, verifier, verifier_hash, key)) return key;
    if (xls::CheckPassword(xls::kDefaultPassword, salt, verifier, verifier_hash, key)) return key;
    if (!password.empty()) throw std::runtime_error("Error: file is protected, and password is invalid!");
    return std::nullopt;
}

int run(const RecordsOptions& options) {
    try {
        xls::TCFile file(xls::TCFile::kOpen, platform::utf8_to_utf16(options.input));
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
    command->add_option("IN", options->input, "the .xls file")->required();
    command->add_option("--password", options->password,
                        "the password of an encrypted file: its data is decrypted");
    command->add_flag("--data", options->data, "append each record's data as hex pairs");
    command->callback([options, &exit_code] { exit_code = run(*options); });
}

}  // namespace xlstool
