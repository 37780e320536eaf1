// The header of a price-book file (the first 1024 bytes of a "*.bkw" file): an 8-byte signature and a
// 32-bit key in clear, then a body scrambled with a key stream; the body ends with an Adler-32 checksum
// of the plain body. The layout is told in docs/estimate-json.md ("Price-book files").
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace estimate {

inline constexpr std::size_t kBookHeaderSize = 1024;

struct BookHeader {
    std::string kind;            // book kind text ("ФЕР", "ТЕР", ...)
    std::uint8_t code = 0;       // the byte code of the "HEADER" index
    std::uint8_t flags = 0;      // the second byte
    std::string classification;  // the second classification text
    std::string book_code;       // the book's own code
    std::string title;           // the book's title
    std::uint16_t year = 0;      // the book's date
    std::uint8_t month = 0;
    std::uint8_t day = 0;
    std::int32_t number = 0;
    std::array<std::uint8_t, 32> block{};
    std::array<std::int32_t, 4> integers{};
    std::array<std::uint16_t, 3> small{};
};

// The 1024 header bytes of a book, scrambled with the key.
std::vector<std::uint8_t> EncodeBookHeader(const BookHeader& header, std::uint32_t key);

// The header from the first bytes of a file; nothing when they are too few, the signature or checksum
// does not match, a text is not terminated inside its field or the date is not a date.
std::optional<BookHeader> DecodeBookHeader(std::span<const std::uint8_t> bytes);

}  // namespace estimate
