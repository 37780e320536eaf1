// The compound-document header ([MS-CFB] 2.2): its fields, how they are read and checked, and written.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "platform/posix/cfb/format.hpp"

namespace platform::cfb {

struct Header {
    std::uint16_t minor_version = 0x003E;
    std::uint16_t major_version = 3;
    std::uint16_t sector_shift = 9;
    std::uint16_t mini_sector_shift = 6;
    std::uint32_t directory_sectors = 0;  // always 0 in version 3
    std::uint32_t fat_sectors = 0;
    std::uint32_t first_directory_sector = kEndOfChain;
    std::uint32_t transaction_signature = 0;
    std::uint32_t mini_stream_cutoff = static_cast<std::uint32_t>(kMiniStreamCutoff);
    std::uint32_t first_mini_fat_sector = kEndOfChain;
    std::uint32_t mini_fat_sectors = 0;
    std::uint32_t first_difat_sector = kEndOfChain;
    std::uint32_t difat_sectors = 0;
    std::array<std::uint32_t, kHeaderDifatEntries> difat{};

    Header() { difat.fill(kFreeSector); }
    std::uint32_t sector_size() const { return std::uint32_t{1} << sector_shift; }
};

// Reads and checks the header at the start of a document of document_size bytes (the span holds at least
// the header's 512 bytes); raises Error for anything but a version 3 or 4 compound document.
Header parse_header(std::span<const std::uint8_t> bytes, std::uint64_t document_size);
void store_header(const Header& header, std::span<std::uint8_t> out);

}  // namespace platform::cfb
