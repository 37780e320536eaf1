// The RC4 stream cipher: the cipher of the binary document encryption of [MS-OFFCRYPTO] 2.3.6.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace xls {

// One key stream. Encryption and decryption are the same operation: the data is XORed with the stream.
class Rc4 {
public:
    // The key is 1 to 256 bytes (16 for the block keys of [MS-OFFCRYPTO]); an empty key leaves the
    // identity permutation.
    explicit Rc4(std::span<const std::uint8_t> key);

    // XORs bytes with the next bytes of the key stream, in place.
    void apply(std::span<std::uint8_t> bytes);
    // XORs in with the key stream into out (out.size() >= in.size()).
    void apply(std::span<const std::uint8_t> in, std::span<std::uint8_t> out);
    // Advances the key stream over count bytes.
    void skip(std::size_t count);

private:
    std::uint8_t next();

    std::array<std::uint8_t, 256> state_{};
    std::uint8_t i_ = 0;
    std::uint8_t j_ = 0;
};

}  // namespace xls
