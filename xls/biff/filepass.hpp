// FILEPASS ([MS-XLS] 2.4.117): the record that says a workbook stream is encrypted, with the RC4
// encryption header of [MS-OFFCRYPTO] 2.3.6.1 (version 1.1) that this library reads and writes. Its body
// is read and made here only: by the reader, the writer, the record listing and the tests.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "xls/biff/rc4_encryption.hpp"

namespace xls {

// The messages of a read that ends on the file's protection; plain exceptions (std::runtime_error), not
// EXLSError.
inline constexpr std::string_view kUnsupportedEncryptionMessage =
    "Error: data is protected, and this encryption type not supported.";
inline constexpr std::string_view kStrongEncryptionMessage = "Error: strong encryption not supported.";
inline constexpr std::string_view kInvalidPasswordMessage =
    "Error: file is protected, and password is invalid!";

// Type 1 (RC4), version 1.1, then salt, encrypted verifier and encrypted verifier hash.
inline constexpr std::size_t kFilePassSize = 6 + 3 * 16;

struct FilePass {
    Rc4Salt salt{};
    std::array<std::uint8_t, 16> encrypted_verifier{};
    std::array<std::uint8_t, 16> encrypted_verifier_hash{};
};

// The header of a FILEPASS body. Another encryption type raises kUnsupportedEncryptionMessage, another
// header version kStrongEncryptionMessage, a short body "Error: FILEPASS holds <n> bytes; the RC4
// encryption header needs 54".
FilePass read_filepass(std::span<const std::uint8_t> body);

// The stream's key: the password's, else that of the default password [MS-XLS] 2.2.10 prescribes;
// none when neither opens it.
std::optional<Rc4Key> filepass_key(const FilePass& header, std::u16string_view password);

// The FILEPASS body of an encryption header.
std::vector<std::uint8_t> filepass_body(const EncryptionHeader& header);

}  // namespace xls
