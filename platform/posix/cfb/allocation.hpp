// Sector allocation ([MS-CFB] 2.3-2.5): the sectors of a stored document, the FAT gathered through the
// DIFAT, chains followed with loop and bounds checks, and the sizes of the FAT and DIFAT a new document
// needs.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/cfb/byte_store.hpp"
#include "platform/posix/cfb/header.hpp"

namespace platform::cfb {

// The sectors of a stored document; sector i starts at (i + 1) * sector size, behind the header sector.
// A last sector cut short (some writers leave it so) counts, and its missing bytes read as zeros.
class Sectors {
public:
    Sectors(ByteStore& store, std::uint32_t sector_size);
    std::uint32_t size() const { return sector_size_; }
    std::uint32_t count() const { return count_; }
    std::uint64_t offset(std::uint32_t sector) const { return (std::uint64_t{sector} + 1) * sector_size_; }
    std::vector<std::uint8_t> sector(std::uint32_t sector) const;

private:
    ByteStore& store_;
    std::uint32_t sector_size_;
    std::uint32_t count_;
};

// The FAT, read from the sectors that the header's DIFAT and the DIFAT chain list.
std::vector<std::uint32_t> read_fat(const Header& header, const Sectors& sectors);

// Follows chains in a FAT or mini FAT. Every link is checked against the sectors that exist, and a chain
// that comes back to a sector it has passed is refused, so no chain is longer than the file.
class ChainWalker {
public:
    // table: the FAT or the mini FAT; limit: how many sectors exist (of the file or of the mini stream).
    ChainWalker(std::span<const std::uint32_t> table, std::uint32_t limit, bool mini);

    // The sectors of the chain of owner ("stream \"Workbook\"") from start: exactly count sectors, or
    // up to the end of the chain when count is absent.
    std::vector<std::uint32_t> follow(std::uint32_t start, std::optional<std::uint64_t> count,
                                      std::string_view owner);

private:
    std::string where() const;  // "the file (9 sectors)"
    std::span<const std::uint32_t> table_;
    std::uint32_t limit_;
    bool mini_;
    std::vector<std::uint32_t> marks_;
    std::uint32_t generation_ = 0;
};

// The FAT and DIFAT sectors a version 3 document needs to map data_sectors sectors and themselves.
struct AllocationSize {
    std::uint32_t fat_sectors = 0;
    std::uint32_t difat_sectors = 0;
};
AllocationSize allocation_for(std::uint64_t data_sectors, std::uint32_t sector_size);

std::string hex32(std::uint32_t value);

}  // namespace platform::cfb
