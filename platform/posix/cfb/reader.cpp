// Reading a version 3 or 4 document: header, FAT, directory, mini stream, and where the bytes of every
// stream lie in the store. Every number taken from the document is checked before it is used.
#include <algorithm>

#include "platform/byte_order.hpp"
#include "platform/posix/cfb/allocation.hpp"
#include "platform/posix/cfb/directory.hpp"
#include "platform/posix/cfb/document.hpp"
#include "platform/posix/cfb/header.hpp"

namespace platform::cfb {
namespace {

// Rounds up: 1000 bytes in 512-byte units gives 2.
std::uint64_t units_for(std::uint64_t bytes, std::uint64_t unit) {
    return bytes / unit + (bytes % unit != 0);
}

// Extends the last extent when the new bytes continue it in the store, else starts one at the
// stream position where the last ended. Two 512-byte sectors at offsets 1024 and 1536 give one
// extent {1024, 1024, 0}.
void add_extent(std::vector<Extent>& extents, std::uint64_t offset, std::uint64_t length) {
    if (!extents.empty() && extents.back().offset + extents.back().length == offset)
        extents.back().length += length;
    else
        extents.push_back(
            {offset, length, extents.empty() ? 0 : extents.back().start + extents.back().length});
}

std::vector<DirectoryEntry> read_directory(const Header& header, const Sectors& sectors, ChainWalker& fat) {
    // The directory chain has no expected length (nullopt), so its length is whatever the FAT
    // chain gives.
    const auto chain = fat.follow(header.first_directory_sector, std::nullopt, "the directory");
    // Each sector yields sector_size / 128 entries: 4 in version 3, 32 in version 4. The index
    // passed on is the entry's position in the whole directory.
    const std::uint32_t per_sector = sectors.size() / static_cast<std::uint32_t>(kDirectoryEntrySize);
    std::vector<DirectoryEntry> entries;
    entries.reserve(chain.size() * per_sector);
    for (std::uint32_t sector : chain) {
        const std::vector<std::uint8_t> bytes = sectors.sector(sector);
        for (std::uint32_t i = 0; i < per_sector; ++i) {
            const auto index = static_cast<std::uint32_t>(entries.size());
            entries.push_back(
                parse_directory_entry(std::span(bytes).subspan(i * kDirectoryEntrySize, kDirectoryEntrySize),
                                      index, header.major_version));
        }
    }
    return entries;
}

// The mini FAT and, per mini sector, where it lies in the store.
struct MiniStream {
    std::vector<std::uint32_t> fat;
    std::vector<std::uint32_t> sectors;  // the regular sectors holding the mini stream
    std::uint32_t mini_sectors = 0;
};

MiniStream read_mini_stream(const Header& header, const DirectoryEntry& root, const Sectors& sectors,
                            ChainWalker& fat) {
    MiniStream mini;
    // The root entry's start and size describe the container of the mini stream, so its chain is
    // bounded by the root size in regular sectors.
    mini.sectors = fat.follow(root.start, units_for(root.size, sectors.size()), "the mini stream");
    mini.mini_sectors = static_cast<std::uint32_t>(units_for(root.size, kMiniSectorSize));
    const auto chain = fat.follow(header.first_mini_fat_sector, std::nullopt, "the mini FAT");
    // Each mini FAT sector holds sector_size / 4 little-endian 32-bit entries.
    const std::size_t per_sector = sectors.size() / 4;
    mini.fat.resize(chain.size() * per_sector);
    for (std::size_t k = 0; k < chain.size(); ++k) {
        const std::vector<std::uint8_t> bytes = sectors.sector(chain[k]);
        for (std::size_t i = 0; i < per_sector; ++i)
            mini.fat[k * per_sector + i] = load_le32(std::span(bytes).subspan(4 * i));
    }
    return mini;
}

}  // namespace

std::unique_ptr<Document> Document::read(std::unique_ptr<ByteStore> store) {
    std::vector<std::uint8_t> header_bytes(kHeaderSize);
    const std::uint64_t size = store->size();
    read_padded(*store, 0, header_bytes);
    const Header header = parse_header(header_bytes, size);
    const std::uint32_t sector_size = header.sector_size();

    auto document = std::make_unique<Document>(std::move(store));
    // Set before anything else is read, so create and write raise Error on this document.
    document->writable_ = false;
    const Sectors sectors(*document->store_, sector_size);
    const std::vector<std::uint32_t> fat_table = read_fat(header, sectors);
    ChainWalker fat(fat_table, sectors.count(), false);

    const std::vector<DirectoryEntry> entries = read_directory(header, sectors, fat);
    std::vector<StreamLocation> streams;
    document->root_ = read_directory_tree(entries, streams);

    // The mini stream is read only when some non-empty stream lives in it. Otherwise mini stays
    // empty, and mini_fat walks an empty table that no stream uses.
    const bool needs_mini = std::any_of(streams.begin(), streams.end(), [](const StreamLocation& s) {
        return s.entry->size > 0 && s.entry->size < kMiniStreamCutoff;
    });
    MiniStream mini;
    if (needs_mini) mini = read_mini_stream(header, entries[0], sectors, fat);
    ChainWalker mini_fat(mini.fat, mini.mini_sectors, true);

    for (const StreamLocation& location : streams) {
        Entry& stream = *location.entry;
        // An empty stream gets no extents; read returns 0 for it because any position is at or
        // past its size.
        if (stream.size == 0) continue;
        const std::string owner =
            "stream " + quoted(stream.name) + " of " + std::to_string(stream.size) + " bytes";
        std::uint64_t left = stream.size;
        if (stream.size < kMiniStreamCutoff) {
            for (std::uint32_t m :
                 mini_fat.follow(location.start, units_for(stream.size, kMiniSectorSize), owner)) {
                // Mini sector m starts at byte m * 64 of the mini stream. With 512-byte sectors, m
                // = 10 gives byte 640, held by mini.sectors[1] at 128 bytes into it.
                const std::uint64_t in_mini = std::uint64_t{m} * kMiniSectorSize;
                const std::uint32_t holder = mini.sectors[static_cast<std::size_t>(in_mini / sector_size)];
                // Only the last sector of a stream can be partial, so length is the smaller of
                // what remains and one sector.
                const std::uint64_t length = std::min<std::uint64_t>(left, kMiniSectorSize);
                add_extent(stream.extents, sectors.offset(holder) + in_mini % sector_size, length);
                left -= length;
            }
        } else {
            // Streams at or above the cutoff follow the FAT directly, with the chain bounded by
            // the sectors their size needs.
            for (std::uint32_t s : fat.follow(location.start, units_for(stream.size, sector_size), owner)) {
                const std::uint64_t length = std::min<std::uint64_t>(left, sector_size);
                add_extent(stream.extents, sectors.offset(s), length);
                left -= length;
            }
        }
    }
    return document;
}

}  // namespace platform::cfb
