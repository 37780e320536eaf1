// Little-endian loads and stores on byte spans, and appends onto growing byte buffers: the one place
// that knows the byte order of the compound-document and BIFF formats.
#pragma once

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

// Reads the first byte as the low one: bytes 0x34, 0x12 give 0x1234. The span must hold at least
// two bytes, because span indexing is unchecked.
inline std::uint16_t load_le16(std::span<const std::uint8_t> b) {
    return static_cast<std::uint16_t>(b[0] | (b[1] << 8));
}
// Each byte is widened to 32 bits before shifting, so that b[3] << 24 is not done in signed int.
inline std::uint32_t load_le32(std::span<const std::uint8_t> b) {
    return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
           (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}
// The first four bytes form the low word and the next four the high word.
inline std::uint64_t load_le64(std::span<const std::uint8_t> b) {
    return static_cast<std::uint64_t>(load_le32(b)) |
           (static_cast<std::uint64_t>(load_le32(b.subspan(4))) << 32);
}
// Reinterprets the eight bytes as the bit pattern of an IEEE double, without numeric conversion.
inline double load_le_double(std::span<const std::uint8_t> b) {
    return std::bit_cast<double>(load_le64(b));
}

inline void store_le16(std::span<std::uint8_t> b, std::uint16_t v) {
    b[0] = static_cast<std::uint8_t>(v);
    b[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void store_le32(std::span<std::uint8_t> b, std::uint32_t v) {
    // Writes the lowest byte first, mirroring load_le32.
    for (std::size_t i = 0; i < 4; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store_le64(std::span<std::uint8_t> b, std::uint64_t v) {
    for (std::size_t i = 0; i < 8; ++i) b[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void store_le_double(std::span<std::uint8_t> b, double v) {
    store_le64(b, std::bit_cast<std::uint64_t>(v));
}

// A growing byte buffer: raw bytes, or a byte string whose chars are the bytes.
template <class Buffer>
concept ByteBuffer = std::same_as<Buffer, std::vector<std::uint8_t>> || std::same_as<Buffer, std::string>;

// Byte is std::uint8_t or char; the cast keeps the bit pattern for values above 127 either way.
template <ByteBuffer Buffer>
void append_le16(Buffer& out, std::uint16_t v) {
    using Byte = typename Buffer::value_type;
    out.push_back(static_cast<Byte>(v & 0xFF));
    out.push_back(static_cast<Byte>(v >> 8));
}
// Low half first, so 0x12345678 appends the bytes 78 56 34 12.
template <ByteBuffer Buffer>
void append_le32(Buffer& out, std::uint32_t v) {
    append_le16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    append_le16(out, static_cast<std::uint16_t>(v >> 16));
}
template <ByteBuffer Buffer>
void append_le64(Buffer& out, std::uint64_t v) {
    append_le32(out, static_cast<std::uint32_t>(v & 0xFFFFFFFF));
    append_le32(out, static_cast<std::uint32_t>(v >> 32));
}
template <ByteBuffer Buffer>
void append_le_double(Buffer& out, double v) {
    append_le64(out, std::bit_cast<std::uint64_t>(v));
}

}  // namespace platform
