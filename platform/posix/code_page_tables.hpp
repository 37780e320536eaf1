// The tables of the single-byte Windows code pages that the posix backend converts with.
#pragma once

#include <array>
#include <cstdint>

namespace platform::posix {

struct CodePagePair {
    char16_t unit;
    std::uint8_t byte;
};

// Bytes 0x00-0x7F are ASCII in every one of these code pages; the tables hold the high half.
struct CodePageTable {
    unsigned code_page;
    std::array<char16_t, 128> to_unicode;        // bytes 0x80-0xFF
    std::array<CodePagePair, 128> from_unicode;  // the same pairs sorted by code unit
    std::array<std::uint8_t, 128> lower;         // the lower-case byte of bytes 0x80-0xFF
};

// The table of a code page, or nullptr when it is not one of 1250-1258.
const CodePageTable* find_code_page_table(unsigned code_page);

}  // namespace platform::posix
