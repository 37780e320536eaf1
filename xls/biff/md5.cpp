// MD5 as RFC 1321 defines it: 64-byte blocks, four rounds of sixteen steps, little-endian words.
#include "xls/biff/md5.hpp"

#include <algorithm>
#include <bit>

#include "platform/byte_order.hpp"

namespace xls {
namespace {

// Per-step left rotations of RFC 1321 3.4, four per round.
constexpr std::array<int, 16> kShift = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};

// T[i] = floor(2^32 * |sin(i + 1)|), RFC 1321 3.4.
constexpr std::array<std::uint32_t, 64> kSine = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

}  // namespace

// Calls reset, so a new object and one that has just returned a digest start from the same state.
Md5::Md5() {
    reset();
}

void Md5::reset() {
    // These are the starting words A, B, C and D of RFC 1321 3.3; the buffer and the byte count
    // are cleared with them, so no earlier input can leak into the next digest.
    state_ = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
    buffer_.fill(0);
    length_ = 0;
}

void Md5::transform(std::span<const std::uint8_t, 64> block) {
    std::array<std::uint32_t, 16> x{};
    // The block becomes sixteen 32-bit words, each read little-endian, as RFC 1321 reads the
    // message.
    for (std::size_t i = 0; i < 16; ++i) x[i] = platform::load_le32(block.subspan(4 * i, 4));
    std::uint32_t a = state_[0];
    std::uint32_t b = state_[1];
    std::uint32_t c = state_[2];
    std::uint32_t d = state_[3];
    for (std::size_t i = 0; i < 64; ++i) {
        std::uint32_t f = 0;
        std::size_t g = 0;
        // The round (i / 16) chooses the boolean function and the order of the message words:
        // round 0 takes word i, round 1 word (5i + 1) mod 16, round 2 (3i + 5) mod 16, round 3 7i
        // mod 16; for i = 17, g = 86 mod 16 = 6.
        switch (i / 16) {
            case 0:
                f = (b & c) | (~b & d);
                g = i;
                break;
            case 1:
                f = (d & b) | (~d & c);
                g = (5 * i + 1) % 16;
                break;
            case 2:
                f = b ^ c ^ d;
                g = (3 * i + 5) % 16;
                break;
            default:
                f = c ^ (b | ~d);
                g = (7 * i) % 16;
                break;
        }
        // The shift index is four per round plus i mod 4: for i = 17 it is 4 + 1 = 5, so kShift[5]
        // = 9; the unsigned sums wrap modulo 2^32.
        const std::uint32_t rotated = std::rotl(a + f + kSine[i] + x[g], kShift[(i / 16) * 4 + i % 4]);
        // The four registers move one place each step, and only b takes in the new value.
        a = d;
        d = c;
        c = b;
        b = b + rotated;
    }
    // The block's result is added to the chaining state, again modulo 2^32.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
}

void Md5::update(std::span<const std::uint8_t> bytes) {
    // The bytes left over in the buffer from earlier calls; length_ is raised before copying, so
    // it already counts this call's bytes.
    std::size_t used = static_cast<std::size_t>(length_ % 64);
    length_ += bytes.size();
    while (!bytes.empty()) {
        // Fills only up to the block boundary: with 60 bytes buffered and 10 fed, 4 complete a
        // block and 6 start the next.
        const std::size_t n = std::min(bytes.size(), 64 - used);
        std::copy_n(bytes.begin(), n, buffer_.begin() + static_cast<std::ptrdiff_t>(used));
        bytes = bytes.subspan(n);
        used += n;
        if (used == 64) {
            transform(buffer_);
            used = 0;
        }
    }
}

Md5Digest Md5::finish() {
    // This is taken before the padding is fed, so the padding never counts in the length.
    const std::uint64_t bit_length = length_ * 8;
    // A 1 bit, zeros up to 56 mod 64, then the message length in bits (RFC 1321 3.1, 3.2).
    std::array<std::uint8_t, 72> padding{};
    padding[0] = 0x80;
    const std::size_t used = static_cast<std::size_t>(length_ % 64);
    // With 50 bytes buffered, 6 pad bytes and 8 length bytes make 64; with 60 buffered, 60 + 60 +
    // 8 = 128; 56 buffered needs 64 + 8, the size of the array.
    const std::size_t pad = used < 56 ? 56 - used : 120 - used;
    platform::store_le64(std::span(padding).subspan(pad, 8), bit_length);
    // The padded input ends exactly on a block boundary, so update transforms the last block
    // itself and leaves nothing in the buffer.
    update(std::span(padding).first(pad + 8));
    Md5Digest digest{};
    // The digest is A, B, C, D in that order, each little-endian.
    for (std::size_t i = 0; i < 4; ++i) platform::store_le32(std::span(digest).subspan(4 * i, 4), state_[i]);
    reset();
    return digest;
}

Md5Digest md5(std::span<const std::uint8_t> bytes) {
    Md5 hash;
    hash.update(bytes);
    return hash.finish();
}

}  // namespace xls
