// Committing a document being written as version 3 ([MS-CFB] 2): the stream sectors are in the store
// already; behind them come the mini stream, the mini FAT, the directory, the FAT and the DIFAT, written
// in one piece, and last the header.
#include <algorithm>
#include <limits>
#include <stdexcept>

#include "platform/byte_order.hpp"
#include "platform/posix/cfb/allocation.hpp"
#include "platform/posix/cfb/directory.hpp"
#include "platform/posix/cfb/document.hpp"
#include "platform/posix/cfb/header.hpp"

namespace platform::cfb {
namespace {

// Version 3 sectors are 512 bytes, so one FAT or mini FAT sector holds 128 four-byte sector
// numbers.
constexpr std::uint32_t kSectorSize = 512;
constexpr std::uint32_t kPerFatSector = kSectorSize / 4;

// Rounds up: 1000 bytes in 512-byte units gives 1 + 1 = 2, 1024 gives exactly 2, and 0 gives 0.
std::uint64_t units_for(std::uint64_t bytes, std::uint64_t unit) {
    return bytes / unit + (bytes % unit != 0);
}

// The document is laid out in memory, so every size below was a size of memory already; on a 32-bit
// system one that is not is refused rather than cut.
std::size_t memory_size(std::uint64_t bytes) {
    if (bytes > std::numeric_limits<std::size_t>::max())
        throw std::length_error("compound document too large");
    return static_cast<std::size_t>(bytes);
}

// The directory of the document: entry 0 is the root, then every entry in a depth-first walk.
struct Flattened {
    // Parallel to sources: entries[i] is the record built from *sources[i], and the ids used as
    // links index both vectors.
    std::vector<DirectoryEntry> entries;
    std::vector<const Entry*> sources;
};

// Appends every child of storage before descending, so the children of one storage take
// consecutive ids; storage_id must already index that storage's own record.
void flatten(const Entry& storage, std::uint32_t storage_id, Flattened& out) {
    std::vector<std::uint32_t> ids;
    for (const auto& child : storage.children) {
        ids.push_back(static_cast<std::uint32_t>(out.entries.size()));
        DirectoryEntry e;
        e.name = child->name;
        e.type = child->type;
        e.clsid = child->clsid;
        e.state_bits = child->state_bits;
        e.created = child->created;
        e.modified = child->modified;
        // Storages carry no data; a stream's start stays kEndOfChain until commit places it, and
        // an empty stream keeps that value.
        e.size = child->is_storage() ? 0 : child->size;
        e.start = child->is_storage() ? 0 : kEndOfChain;
        out.entries.push_back(std::move(e));
        out.sources.push_back(child.get());
    }
    // Only the ids are sorted, so entries and sources keep their positions and every id already
    // handed out stays valid.
    std::sort(ids.begin(), ids.end(), [&out](std::uint32_t a, std::uint32_t b) {
        return compare_names(out.entries[a].name, out.entries[b].name) < 0;
    });
    // The sort has to come first, because link_siblings is given the children in compare_names
    // order; its result becomes the storage's child field.
    out.entries[storage_id].child = link_siblings(out.entries, ids);
    // Descends only after the whole level is appended, so grandchildren get ids after all of their
    // parent's siblings.
    for (std::uint32_t id : ids)
        if (out.sources[id]->is_storage()) flatten(*out.sources[id], id, out);
}

void put_words(std::vector<std::uint8_t>& out, std::span<const std::uint32_t> words) {
    for (const std::uint32_t word : words) append_le32(out, word);
}

void pad_to_sector(std::vector<std::uint8_t>& out) {
    out.resize(memory_size(units_for(out.size(), kSectorSize) * kSectorSize), 0);
}

}  // namespace

void Document::commit() {
    if (!writable_) return;
    Flattened dir;
    {
        // The root is built here with type Root; its start and size are filled in later from the
        // mini stream.
        DirectoryEntry root;
        root.name = root_->name;
        root.type = EntryType::Root;
        root.clsid = root_->clsid;
        root.state_bits = root_->state_bits;
        dir.entries.push_back(root);
        dir.sources.push_back(root_.get());
        flatten(*root_, 0, dir);
    }

    // Streams kept in memory go to the mini stream, each from a 64-byte boundary; the others have
    // their sectors.
    std::uint64_t mini_sectors = 0;
    for (std::size_t id = 1; id < dir.entries.size(); ++id) {
        DirectoryEntry& e = dir.entries[id];
        const Entry& source = *dir.sources[id];
        if (e.type != EntryType::Stream || e.size == 0) continue;
        // Example: streams of 100 and 10 bytes with no store sectors get mini starts 0 and 2,
        // because 100 bytes take two 64-byte units; mini_sectors ends at 3.
        if (!source.sectors.empty()) {
            e.start = source.sectors.front();
        } else {
            e.start = static_cast<std::uint32_t>(mini_sectors);
            mini_sectors += units_for(e.size, kMiniSectorSize);
        }
    }
    // With 9 mini sectors, 576 bytes of mini stream need 2 sectors and 36 bytes of mini FAT need
    // 1.
    const std::uint64_t mini_stream_sectors = units_for(mini_sectors * kMiniSectorSize, kSectorSize);
    const std::uint64_t mini_fat_sectors = units_for(mini_sectors * 4, kSectorSize);
    const std::uint64_t directory_sectors = units_for(dir.entries.size() * kDirectoryEntrySize, kSectorSize);
    // Only the sectors other than the FAT and DIFAT are counted here; allocation_for supplies the
    // FAT and DIFAT counts used below.
    const AllocationSize alloc = allocation_for(
        std::uint64_t{next_sector_} + mini_stream_sectors + mini_fat_sectors + directory_sectors,
        kSectorSize);

    // Whole FAT sectors, with every slot free until a chain or a marker claims it.
    std::vector<std::uint32_t> fat(std::size_t{alloc.fat_sectors} * kPerFatSector, kFreeSector);
    // Links each sector to the next and ends the last with kEndOfChain; an empty chain changes
    // nothing.
    auto link = [&fat](const std::vector<std::uint32_t>& chain) {
        for (std::size_t k = 0; k < chain.size(); ++k)
            fat[chain[k]] = k + 1 < chain.size() ? chain[k + 1] : kEndOfChain;
    };
    for (std::size_t id = 1; id < dir.entries.size(); ++id) link(dir.sources[id]->sectors);
    std::uint32_t next = next_sector_;
    // Gives count sectors from next to one chain, or marks them with marker; returns the first.
    auto allocate = [&fat, &next](std::uint64_t count, std::uint32_t marker) {
        // Example: count 3 with next at 10 and no marker sets fat[10]=11, fat[11]=12 and
        // fat[12]=kEndOfChain, returns 10 and leaves next at 13; count 0 returns kEndOfChain and
        // claims nothing.
        const std::uint32_t first = count == 0 ? kEndOfChain : next;
        for (std::uint64_t i = 0; i < count; ++i, ++next)
            fat[next] = marker != kEndOfChain ? marker : (i + 1 == count ? kEndOfChain : next + 1);
        return first;
    };
    Header header;
    // The allocate calls below must follow the order in which the same parts are appended to out,
    // because out is written as one run starting at this sector.
    const std::uint32_t metadata_start = next;
    dir.entries[0].start = allocate(mini_stream_sectors, kEndOfChain);
    // The root's size is the padded mini stream, 64 bytes per mini sector, not the sum of the
    // stream sizes.
    dir.entries[0].size = mini_sectors * kMiniSectorSize;
    header.first_mini_fat_sector = allocate(mini_fat_sectors, kEndOfChain);
    header.mini_fat_sectors = static_cast<std::uint32_t>(mini_fat_sectors);
    header.first_directory_sector = allocate(directory_sectors, kEndOfChain);
    const std::uint32_t first_fat = next;
    allocate(alloc.fat_sectors, kFatSector);
    header.fat_sectors = alloc.fat_sectors;
    // Read before the DIFAT sectors are allocated, so it names the first of them.
    header.first_difat_sector = alloc.difat_sectors == 0 ? kEndOfChain : next;
    header.difat_sectors = alloc.difat_sectors;
    allocate(alloc.difat_sectors, kDifatSector);
    // The header holds at most kHeaderDifatEntries FAT sector numbers; any further ones go into
    // the DIFAT sectors written below.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(alloc.fat_sectors, kHeaderDifatEntries); ++i)
        header.difat[i] = first_fat + i;

    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(next - metadata_start) * kSectorSize);
    for (std::size_t id = 1; id < dir.entries.size(); ++id) {
        const Entry& source = *dir.sources[id];
        // Skips the same kinds of entries the placement loop skipped, in the same id order, so
        // each stream lands at its e.start times 64.
        if (source.type != EntryType::Stream || !source.sectors.empty() || source.bytes.empty()) continue;
        out.insert(out.end(), source.bytes.begin(), source.bytes.end());
        // Pads each stream to a whole mini sector so the next one begins at its assigned mini
        // sector.
        out.resize(memory_size(units_for(out.size(), kMiniSectorSize) * kMiniSectorSize), 0);
    }
    // The mini FAT has to start on a sector boundary right after the mini stream.
    pad_to_sector(out);

    std::vector<std::uint32_t> mini_fat(memory_size(mini_fat_sectors * kPerFatSector), kFreeSector);
    for (std::size_t id = 1; id < dir.entries.size(); ++id) {
        const DirectoryEntry& e = dir.entries[id];
        if (e.type != EntryType::Stream || e.size == 0 || !dir.sources[id]->sectors.empty()) continue;
        const std::uint64_t count = units_for(e.size, kMiniSectorSize);
        // Mini sectors were given out consecutively, so each chain runs straight: start 0 and size
        // 100 give mini_fat[0]=1 and mini_fat[1]=kEndOfChain.
        for (std::uint64_t i = 0; i < count; ++i)
            mini_fat[memory_size(e.start + i)] =
                i + 1 == count ? kEndOfChain : static_cast<std::uint32_t>(e.start + i + 1);
    }
    put_words(out, mini_fat);

    const std::size_t directory_at = out.size();
    out.resize(directory_at + memory_size(directory_sectors * kSectorSize));
    // Fills every slot of the directory sectors; slots past the last entry get a default
    // DirectoryEntry.
    for (std::size_t i = 0; i < directory_sectors * kSectorSize / kDirectoryEntrySize; ++i)
        store_directory_entry(
            i < dir.entries.size() ? dir.entries[i] : DirectoryEntry{},
            std::span(out).subspan(directory_at + i * kDirectoryEntrySize, kDirectoryEntrySize));

    put_words(out, fat);
    // DIFAT sectors list FAT sectors 109 onwards, 127 to a sector, each ending with the next DIFAT sector.
    for (std::uint32_t d = 0; d < alloc.difat_sectors; ++d) {
        std::vector<std::uint32_t> words(kPerFatSector, kFreeSector);
        for (std::uint32_t i = 0; i + 1 < kPerFatSector; ++i) {
            // Example: in DIFAT sector 0, slot 0 holds FAT sector 109; in sector 1, slot 0 holds
            // FAT sector 109 + 127 = 236. Slots past the FAT count stay free.
            const std::uint64_t fat_index = kHeaderDifatEntries + std::uint64_t{d} * (kPerFatSector - 1) + i;
            if (fat_index < alloc.fat_sectors) words[i] = first_fat + static_cast<std::uint32_t>(fat_index);
        }
        // DIFAT sectors are consecutive, so the next one is the first plus d + 1.
        words[kPerFatSector - 1] =
            d + 1 < alloc.difat_sectors ? header.first_difat_sector + d + 1 : kEndOfChain;
        put_words(out, words);
    }

    // Sector n sits at byte (n + 1) * 512 because the header takes the first 512 bytes.
    store_->write_at((std::uint64_t{metadata_start} + 1) * kSectorSize, out);
    std::vector<std::uint8_t> header_bytes(kHeaderSize);
    store_header(header, header_bytes);
    store_->write_at(0, header_bytes);
    // Cuts the store at the end of the last allocated sector, dropping any bytes beyond it.
    store_->truncate((std::uint64_t{next} + 1) * kSectorSize);
    store_->flush();
}

}  // namespace platform::cfb
