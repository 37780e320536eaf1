// RC4 encryption of password-protected workbooks ([MS-OFFCRYPTO] 2.3.6, encryption header version 1.1):
// the key derivation from the password and salt, the per-block keys, and the verifier of FILEPASS.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace xls {

using Rc4Key = std::array<std::uint8_t, 16>;
using Rc4Salt = std::array<std::uint8_t, 16>;

// Passwords are at most 15 UTF-16 characters ([MS-XLS] 2.2.10).
inline constexpr std::size_t kMaxPasswordLength = 15;
// The password [MS-XLS] 2.2.10 prescribes for a workbook that is encrypted without a password to open.
inline constexpr std::u16string_view kDefaultPassword = u"VelvetSweatshop";
// The RC4 key changes every 1024 bytes of the stream ([MS-OFFCRYPTO] 2.3.6.2, [MS-XLS] 2.2.10).
inline constexpr std::size_t kRc4BlockSize = 1024;

// The RC4 encryption header of FILEPASS and the key it stands for.
struct EncryptionHeader {
    Rc4Salt salt{};
    std::array<std::uint8_t, 16> encrypted_verifier{};
    std::array<std::uint8_t, 16> encrypted_verifier_hash{};
    Rc4Key intermediate_key{};  // the truncated-hash key material from which every block key is made
};

// Raises std::runtime_error "File protection password must have 0-15 characters." for a longer password.
void check_password_length(std::u16string_view password);

// MD5 of 16 repetitions of (the first 5 bytes of MD5(password as UTF-16LE), salt): [MS-OFFCRYPTO] 2.3.6.2.
// Checks the password length first.
Rc4Key derive_intermediate_key(std::u16string_view password, const Rc4Salt& salt);

// The RC4 key of block b: MD5 of the first 5 bytes of the intermediate key and b as 4 bytes.
Rc4Key derive_block_key(const Rc4Key& intermediate_key, std::uint32_t block);

// A new header for password: a random salt, stored also as the encrypted verifier.
EncryptionHeader MakeEncryptionHeader(std::u16string_view password);
// The same with a given salt.
EncryptionHeader MakeEncryptionHeader(std::u16string_view password, const Rc4Salt& salt);

// True when password opens a workbook with this header; then intermediate_key receives its key material
// (it is left alone otherwise). Checks the password length first.
bool CheckPassword(std::u16string_view password, const Rc4Salt& salt,
                   const std::array<std::uint8_t, 16>& encrypted_verifier,
                   const std::array<std::uint8_t, 16>& encrypted_verifier_hash, Rc4Key& intermediate_key);

}  // namespace xls
