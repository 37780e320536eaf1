// Byte helpers of every test folder: records written as annotated arrays of little-endian fields, joined
// parts, texts as bytes, and hex texts as the published documents print them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.hpp"

namespace test_support {

using Bytes = std::vector<std::uint8_t>;

// Fields as the file stores them; a wider value keeps its low bytes, as a field of that width would.
inline Bytes le16(std::uint32_t v) {
    Bytes out;
    platform::append_le16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    return out;
}
inline Bytes le32(std::uint32_t v) {
    Bytes out;
    platform::append_le32(out, v);
    return out;
}
inline Bytes f64(double v) {
    Bytes out;
    platform::append_le_double(out, v);
    return out;
}

inline Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
}

// The bytes of a byte string (ASCII or code-page text).
inline Bytes ascii(std::string_view text) {
    return Bytes(text.begin(), text.end());
}
inline Bytes utf16le(std::u16string_view text) {
    Bytes out;
    for (const char16_t unit : text) platform::append_le16(out, unit);
    return out;
}

// "25 00 0a" or "25000A" to bytes: every character that is no hex digit is passed over.
inline Bytes from_hex(std::string_view text) {
    Bytes bytes;
    int high = -1;
    for (const char c : text) {
        int v = -1;
        if (c >= '0' && c <= '9') v = c - '0';
        if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes.push_back(static_cast<std::uint8_t>(high * 16 + v));
            high = -1;
        }
    }
    return bytes;
}
inline std::string bytes_of_hex(std::string_view text) {
    const Bytes bytes = from_hex(text);
    return std::string(bytes.begin(), bytes.end());
}

// "b23963": digests and keys as the standards print them.
inline std::string to_hex(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    for (const std::uint8_t b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0xF];
    }
    return text;
}

// "B2 39 63": record bodies compared byte by byte, with a readable difference.
inline std::string hex(std::span<const std::uint8_t> bytes) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string out;
    for (const std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        out += kDigits[b >> 4];
        out += kDigits[b & 0x0F];
    }
    return out;
}
inline std::string hex(std::string_view bytes) {
    const Bytes v(bytes.begin(), bytes.end());
    return hex(std::span<const std::uint8_t>(v));
}

}  // namespace test_support
