// Key derivation and password verification of the binary RC4 encryption, [MS-OFFCRYPTO] 2.3.6.2-2.3.6.4.
#include "xls/biff/rc4_encryption.hpp"

#include <algorithm>
#include <span>
#include <stdexcept>

#include "platform/byte_order.hpp"
#include "platform/random.hpp"
#include "xls/biff/md5.hpp"
#include "xls/biff/rc4.hpp"

namespace xls {
namespace {

// Only the first 40 bits of each hash take part in the next step ([MS-OFFCRYPTO] 2.3.6.2).
constexpr std::size_t kTruncatedHashSize = 5;

Md5Digest password_hash(std::u16string_view password) {
    Md5 hash;
    for (const char16_t unit : password) {
        std::array<std::uint8_t, 2> le{};
        platform::store_le16(le, static_cast<std::uint16_t>(unit));
        hash.update(le);
    }
    return hash.finish();
}

}  // namespace

void check_password_length(std::u16string_view password) {
    if (password.size() > kMaxPasswordLength)
        throw std::runtime_error("File protection password must have 0-15 characters.");
}

Rc4Key derive_intermediate_key(std::u16string_view password, const Rc4Salt& salt) {
    check_password_length(password);
    const Md5Digest h0 = password_hash(password);
    const auto truncated = std::span(h0).first(kTruncatedHashSize);
    Md5 hash;
    for (int n = 0; n < 16; ++n) {
        hash.update(truncated);
        hash.update(salt);
    }
    return hash.finish();
}

Rc4Key derive_block_key(const Rc4Key& intermediate_key, std::uint32_t block) {
    std::array<std::uint8_t, kTruncatedHashSize + 4> input{};
    std::copy_n(intermediate_key.begin(), kTruncatedHashSize, input.begin());
    platform::store_le32(std::span(input).subspan(kTruncatedHashSize), block);
    return md5(input);
}

EncryptionHeader MakeEncryptionHeader(std::u16string_view password) {
    check_password_length(password);
    Rc4Salt salt{};
    platform::random_bytes(salt);
    return MakeEncryptionHeader(password, salt);
}

EncryptionHeader MakeEncryptionHeader(std::u16string_view password, const Rc4Salt& salt) {
    EncryptionHeader header;
    header.salt = salt;
    header.intermediate_key = derive_intermediate_key(password, salt);
    // The stored encrypted verifier is the salt itself; the verifier proper is what RC4 makes of it, so
    // a reader that decrypts the field finds a verifier whose MD5 matches the decrypted hash.
    header.encrypted_verifier = salt;
    const Rc4Key key0 = derive_block_key(header.intermediate_key, 0);
    Rc4 cipher(key0);
    std::array<std::uint8_t, 16> verifier{};
    cipher.apply(header.encrypted_verifier, verifier);
    const Md5Digest verifier_hash = md5(verifier);
    cipher.apply(verifier_hash, header.encrypted_verifier_hash);
    return header;
}

bool CheckPassword(std::u16string_view password, const Rc4Salt& salt,
                   const std::array<std::uint8_t, 16>& encrypted_verifier,
                   const std::array<std::uint8_t, 16>& encrypted_verifier_hash, Rc4Key& intermediate_key) {
    const Rc4Key key = derive_intermediate_key(password, salt);
    Rc4 cipher(derive_block_key(key, 0));
    std::array<std::uint8_t, 16> verifier{};
    std::array<std::uint8_t, 16> verifier_hash{};
    cipher.apply(encrypted_verifier, verifier);
    cipher.apply(encrypted_verifier_hash, verifier_hash);
    if (md5(verifier) != verifier_hash) return false;
    intermediate_key = key;
    return true;
}

}  // namespace xls
