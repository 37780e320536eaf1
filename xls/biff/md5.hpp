// MD5 message digest (RFC 1321): the hash of the RC4 key derivation and password verifier of
// [MS-OFFCRYPTO] 2.3.6.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace xls {

using Md5Digest = std::array<std::uint8_t, 16>;

// Incremental MD5: feed any number of pieces, then take the digest once.
class Md5 {
public:
    Md5();
    void update(std::span<const std::uint8_t> bytes);
    // Appends the padding and the bit length and returns the digest; the object starts over afterwards.
    Md5Digest finish();

private:
    void reset();
    void transform(std::span<const std::uint8_t, 64> block);

    std::array<std::uint32_t, 4> state_{};
    std::array<std::uint8_t, 64> buffer_{};
    std::uint64_t length_ = 0;  // bytes fed so far
};

Md5Digest md5(std::span<const std::uint8_t> bytes);

}  // namespace xls
