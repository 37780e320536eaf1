// FILEPASS bodies read and made.
#include "xls/biff/filepass.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/byte_order.hpp"

namespace xls {

namespace {

// The encryption type word (RC4), then the header version 1.1 that read_filepass accepts and
// filepass_body writes.
constexpr std::uint16_t kRc4 = 1;
constexpr std::uint16_t kHeaderMajor = 1;
constexpr std::uint16_t kHeaderMinor = 1;

}  // namespace

// Checks run in order, so a 4-byte body with type 1 raises kStrongEncryptionMessage before any
// length check. The major version word at offset 2 is never checked.
FilePass read_filepass(std::span<const std::uint8_t> body) {
    if (body.size() < 2 || platform::load_le16(body) != kRc4)
        throw std::runtime_error(std::string(kUnsupportedEncryptionMessage));
    if (body.size() < 6 || platform::load_le16(body.subspan(4)) != kHeaderMinor)
        throw std::runtime_error(std::string(kStrongEncryptionMessage));
    if (body.size() < kFilePassSize)
        throw std::runtime_error("Error: FILEPASS holds " + std::to_string(body.size()) +
                                 " bytes; the RC4 encryption header needs 54");
    FilePass header;
    // Salt, verifier and verifier hash lie back to back at offsets 6, 22 and 38, ending at byte 54
    // = kFilePassSize.
    std::copy_n(body.begin() + 6, 16, header.salt.begin());
    std::copy_n(body.begin() + 22, 16, header.encrypted_verifier.begin());
    std::copy_n(body.begin() + 38, 16, header.encrypted_verifier_hash.begin());
    return header;
}

std::optional<Rc4Key> filepass_key(const FilePass& header, std::u16string_view password) {
    Rc4Key key{};
    // The caller's password is tried first; the key CheckPassword fills for the first accepted
    // candidate is returned.
    for (const std::u16string_view candidate : {password, kDefaultPassword}) {
        if (CheckPassword(candidate, header.salt, header.encrypted_verifier, header.encrypted_verifier_hash,
                          key))
            return key;
    }
    return std::nullopt;
}

std::vector<std::uint8_t> filepass_body(const EncryptionHeader& header) {
    std::vector<std::uint8_t> body;
    body.reserve(kFilePassSize);
    // Three little-endian words, then the three 16-byte fields, give the layout read_filepass
    // reads back.
    for (const std::uint16_t word : {kRc4, kHeaderMajor, kHeaderMinor}) platform::append_le16(body, word);
    for (const auto& part : {header.salt, header.encrypted_verifier, header.encrypted_verifier_hash})
        body.insert(body.end(), part.begin(), part.end());
    return body;
}

}  // namespace xls
