// rc4_tool: the RC4 encryption of workbooks from the command line, for the interoperability tests.
//   rc4_tool header PASSWORD [SALT [BLOCK...]]   FILEPASS header and block keys (default blocks 0-3):
//                                               "salt HEX", "encrypted_verifier HEX",
//                                               "encrypted_verifier_hash HEX", "block N HEX"
//   rc4_tool check PASSWORD SALT VERIFIER HASH   "fits" or "does not fit"
//   rc4_tool encrypt PASSWORD PLAIN OUT          PLAIN (a BIFF8 record stream) as the "Workbook" stream of
//                                               a new compound document OUT, encrypted as the writer does
//                                               it: FILEPASS after the first BOF, the key after the next
//                                               record
//   rc4_tool decrypt PASSWORD IN OUT             IN (an encrypted record stream) decrypted to OUT, FILEPASS
//                                               left out
// Passwords are UTF-8, hex is lower case without spaces; a failure prints its message and exits with 1.
#include <cstdint>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "platform/storage.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/filepass.hpp"
#include "xls/storage/cfile.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

// istreambuf_iterator copies every byte without skipping whitespace, so binary files come through
// whole. A file that cannot be opened throws.
Bytes read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream state is checked once, after the last put, so a failed open or any failed write shows
// up as the same single error.
void write_file(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    for (std::uint8_t b : bytes) out.put(static_cast<char>(b));
    if (!out) throw std::runtime_error("cannot write " + path);
}

// Two lower-case digits per byte, high nibble first: 0x3F gives "3f", and an empty span gives "".
std::string hex(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    for (std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

// A wrong length throws before any parsing. Otherwise each pair of digits becomes one byte, in
// order, so "00ff..." starts with 0x00, 0xFF.
std::array<std::uint8_t, 16> hex16(const std::string& text) {
    if (text.size() != 32) throw std::runtime_error("expected 32 hex digits, found " + text);
    std::array<std::uint8_t, 16> out{};
    for (std::size_t i = 0; i < 16; ++i)
        out[i] = static_cast<std::uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    return out;
}

// argv[0], when present, is the salt; without it, MakeEncryptionHeader chooses one. Any later
// arguments replace the default blocks 0..3, so "header PW SALT 7" prints only block 7's key.
int header(const std::u16string& password, int argc, char** argv) {
    const xls::EncryptionHeader h =
        argc > 0 ? xls::MakeEncryptionHeader(password, hex16(argv[0])) : xls::MakeEncryptionHeader(password);
    std::cout << "salt " << hex(h.salt) << "\n";
    std::cout << "encrypted_verifier " << hex(h.encrypted_verifier) << "\n";
    std::cout << "encrypted_verifier_hash " << hex(h.encrypted_verifier_hash) << "\n";
    std::vector<std::uint32_t> blocks = {0, 1, 2, 3};
    if (argc > 1) {
        blocks.clear();
        for (int i = 1; i < argc; ++i) blocks.push_back(static_cast<std::uint32_t>(std::stoul(argv[i])));
    }
    // Each key comes from the header's intermediate key and the block number alone, so the same
    // password, salt and block always print the same key.
    for (std::uint32_t b : blocks)
        std::cout << "block " << b << " " << hex(xls::derive_block_key(h.intermediate_key, b)) << "\n";
    return 0;
}

int check(const std::u16string& password, char** argv) {
    // Only the yes/no answer is printed, and the exit status is 0 either way. The key that
    // CheckPassword takes is not used further here.
    xls::Rc4Key key{};
    const bool fits = xls::CheckPassword(password, hex16(argv[0]), hex16(argv[1]), hex16(argv[2]), key);
    std::cout << (fits ? "fits" : "does not fit") << "\n";
    return 0;
}

// The plain bytes are first put into a "Workbook" stream of an in-memory compound document, so
// TBIFFStream can read them record by record. SeekTo(0) rewinds after the write.
int encrypt(const std::u16string& password, const std::string& plain_path, const std::string& out_path) {
    const Bytes plain = read_file(plain_path);
    auto lock_bytes = platform::create_lock_bytes();
    auto source_storage = platform::create_docfile_on(lock_bytes);
    xls::TCFileStream source("Workbook", source_storage->create_stream(u"Workbook"));
    source.WriteBytes(plain.data(), static_cast<std::uint32_t>(plain.size()));
    source.SeekTo(0);
    xls::TBIFFStream in(source);

    auto root = platform::create_docfile(platform::utf8_to_utf16(out_path));
    xls::TCFileStream target("Workbook", root->create_stream(u"Workbook"));
    xls::TBIFFStream out(target);
    const xls::EncryptionHeader h = xls::MakeEncryptionHeader(password);
    // Counts source records copied. After the first one, a FILEPASS record carrying the header is
    // written. The key is set only after the second source record, so the first record, FILEPASS
    // and the second record are written before any key is in place.
    int written = 0;
    while (in.ReadRecord()) {
        out.Record().Assign(in.Record().Type(), in.Record().Data().Data());
        out.WriteRecord();
        if (++written == 1) {
            const std::vector<std::uint8_t> body = xls::filepass_body(h);
            out.Record().Assign(xls::kFILEPASS, body);
            out.WriteRecord();
        } else if (written == 2) {
            out.SetKey(h.intermediate_key);
        }
    }
    // A record cut short ends the loop just as the end of the stream does, so this check is what
    // turns it into an error.
    if (in.Truncated()) throw std::runtime_error(plain_path + " ends inside a record");
    // Flushes the buffered record bytes into the stream before the commit writes the document.
    out.Flush();
    root->commit();
    return 0;
}

// Uses the same in-memory wrapping as encrypt, with Rewind in place of SeekTo.
int decrypt(const std::u16string& password, const std::string& in_path, const std::string& out_path) {
    const Bytes encrypted = read_file(in_path);
    auto lock_bytes = platform::create_lock_bytes();
    auto storage = platform::create_docfile_on(lock_bytes);
    xls::TCFileStream source("Workbook", storage->create_stream(u"Workbook"));
    source.WriteBytes(encrypted.data(), static_cast<std::uint32_t>(encrypted.size()));
    xls::TBIFFStream in(source);
    in.Rewind();
    Bytes plain;
    while (in.ReadRecord()) {
        const xls::TBIFFRecord& r = in.Record();
        // FILEPASS supplies the salt, verifier and hash for the password check. The key that
        // CheckPassword fills then goes to SetKeyAndDecrypt, and FILEPASS itself is left out of
        // the output.
        if (r.Type() == xls::kFILEPASS) {
            const xls::FilePass header = xls::read_filepass(r.Data().Bytes());
            xls::Rc4Key key{};
            if (!xls::CheckPassword(password, header.salt, header.encrypted_verifier,
                                    header.encrypted_verifier_hash, key))
                throw std::runtime_error("password does not fit");
            in.SetKeyAndDecrypt(key);
            continue;
        }
        // Each record is written back as a BIFF header, type then 16-bit length (both
        // little-endian), followed by its data.
        const std::size_t length = r.DataLength();
        platform::append_le16(plain, r.Type());
        platform::append_le16(plain, static_cast<std::uint16_t>(length));
        plain.insert(plain.end(), r.Data().Data().begin(), r.Data().Data().end());
    }
    if (in.Truncated()) throw std::runtime_error(in_path + " ends inside a record");
    write_file(out_path, plain);
    return 0;
}

// argv[1] is the mode and argv[2] the password. Each mode except header also requires an exact
// argument count, and any mismatch falls through to the throw at the end.
int run(int argc, char** argv) {
    if (argc < 3) throw std::runtime_error("usage: rc4_tool header|check|encrypt|decrypt PASSWORD ...");
    const std::string mode = argv[1];
    const std::u16string password = platform::utf8_to_utf16(argv[2]);
    if (mode == "header") return header(password, argc - 3, argv + 3);
    if (mode == "check" && argc == 6) return check(password, argv + 3);
    if (mode == "encrypt" && argc == 5) return encrypt(password, argv[3], argv[4]);
    if (mode == "decrypt" && argc == 5) return decrypt(password, argv[3], argv[4]);
    throw std::runtime_error("unknown mode or wrong arguments: " + mode);
}

}  // namespace

// Usage errors thrown by run take the same path as real failures: the message goes to standard
// error and the exit status is 1.
int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
