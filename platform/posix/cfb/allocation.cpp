// The FAT and DIFAT of a document image, chain following, and FAT sizing for writing.
#include "platform/posix/cfb/allocation.hpp"

#include <algorithm>

#include "platform/byte_order.hpp"

namespace platform::cfb {
namespace {

// "1 sector", "7 sectors".
std::string count_of(std::uint64_t count, std::string_view unit) {
    // Every count but 1 gets the plural s, zero included: 0 gives "0 sectors".
    return std::to_string(count) + " " + std::string(unit) + (count == 1 ? "" : "s");
}

// Names, for error texts, the markers that can stand where a sector number is expected; any other
// value above kMaxRegularSector is shown in hex as reserved. kEndOfChain has no case because
// follow ends or reports a chain before it calls this.
std::string special_name(std::uint32_t value) {
    switch (value) {
        case kFreeSector:
            return "FFFFFFFF (a free sector)";
        case kFatSector:
            return "FFFFFFFD (a FAT sector)";
        case kDifatSector:
            return "FFFFFFFC (a DIFAT sector)";
        default:
            return hex32(value) + " (a reserved value)";
    }
}

}  // namespace

// Fills the eight digits from the right, taking the low four bits each turn, so the result is
// always zero-padded upper-case hex: 0x1A gives "0000001A".
std::string hex32(std::uint32_t value) {
    std::string out(8, '0');
    for (int i = 7; i >= 0; --i, value >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 0xF];
    return out;
}

// read_at may return fewer bytes than asked before the end, so it is repeated; a read of 0 marks
// the end, and the rest of out is zeroed. Returns out.size() whatever was read.
std::size_t read_padded(ByteStore& store, std::uint64_t offset, std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        const std::size_t n = store.read_at(offset + done, out.subspan(done));
        if (n == 0) break;
        done += n;
    }
    std::fill(out.begin() + static_cast<std::ptrdiff_t>(done), out.end(), std::uint8_t{0});
    return out.size();
}

// Counts the sectors after the header sector, a cut-short last one included. With 512-byte
// sectors, a file of 2600 bytes spans 6 pieces (5 whole, 40 bytes over), the first being the
// header, so count_ is 5. An empty file gives 0 instead of wrapping below zero.
Sectors::Sectors(ByteStore& store, std::uint32_t sector_size) : store_(store), sector_size_(sector_size) {
    const std::uint64_t size = store.size();
    const std::uint64_t whole = size / sector_size + (size % sector_size != 0);
    const std::uint64_t count = whole == 0 ? 0 : whole - 1;
    // Sector numbers from kMaxRegularSector up are markers, so no document has more sectors.
    count_ = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kMaxRegularSector));
}

std::vector<std::uint8_t> Sectors::sector(std::uint32_t sector) const {
    std::vector<std::uint8_t> bytes(sector_size_);
    read_padded(store_, offset(sector), bytes);
    return bytes;
}

std::vector<std::uint32_t> read_fat(const Header& header, const Sectors& sectors) {
    const std::uint32_t count = sectors.count();
    const std::string file = "the file (" + count_of(count, "sector") + ")";
    // Checked before the reserve below, so a damaged header cannot ask for an outsized allocation.
    if (header.fat_sectors > count)
        throw Error("the header counts " + std::to_string(header.fat_sectors) +
                    " FAT sectors, more than the sectors of " + file);
    if (header.fat_sectors == 0) throw Error("the header counts no FAT sectors, expected at least one");

    std::vector<std::uint32_t> fat_sectors;
    fat_sectors.reserve(header.fat_sectors);
    for (std::size_t i = 0; i < kHeaderDifatEntries && fat_sectors.size() < header.fat_sectors; ++i)
        fat_sectors.push_back(header.difat[i]);

    // Each DIFAT sector holds sector size / 4 entries, and the last of them links to the next
    // DIFAT sector: 127 FAT sector numbers per 512-byte sector.
    const std::uint32_t per_difat = sectors.size() / 4 - 1;
    std::vector<bool> seen(count, false);
    std::uint32_t next = header.first_difat_sector;
    // Each turn either throws or marks a sector not seen before, so even a looping chain ends
    // within count turns.
    for (std::uint32_t d = 0; fat_sectors.size() < header.fat_sectors; ++d) {
        if (next == kEndOfChain || next == kFreeSector)
            throw Error("the DIFAT ends after " + count_of(d, "sector") + " listing " +
                        count_of(fat_sectors.size(), "FAT sector") + ", expected " +
                        count_of(header.fat_sectors, "FAT sector"));
        if (next >= count)
            throw Error("DIFAT sector " + std::to_string(d) + " points to sector " + std::to_string(next) +
                        ", past the end of " + file);
        if (seen[next])
            throw Error("the DIFAT chain loops back to sector " + std::to_string(next) + " after " +
                        count_of(d, "sector"));
        seen[next] = true;
        const std::vector<std::uint8_t> difat = sectors.sector(next);
        for (std::uint32_t i = 0; i < per_difat && fat_sectors.size() < header.fat_sectors; ++i)
            fat_sectors.push_back(load_le32(std::span(difat).subspan(4 * i)));
        next = load_le32(std::span(difat).subspan(4 * per_difat));
    }

    // The FAT keeps every entry of its sectors (128 per 512-byte sector), so it may cover more
    // sectors than the file has; ChainWalker checks against the file's count separately.
    const std::size_t per_fat = sectors.size() / 4;
    std::vector<std::uint32_t> fat(fat_sectors.size() * per_fat);
    for (std::size_t k = 0; k < fat_sectors.size(); ++k) {
        if (fat_sectors[k] >= count)
            throw Error("FAT sector " + std::to_string(k) + " points to sector " +
                        (fat_sectors[k] > kMaxRegularSector ? hex32(fat_sectors[k])
                                                            : std::to_string(fat_sectors[k])) +
                        ", past the end of " + file);
        const std::vector<std::uint8_t> bytes = sectors.sector(fat_sectors[k]);
        for (std::size_t i = 0; i < per_fat; ++i)
            fat[k * per_fat + i] = load_le32(std::span(bytes).subspan(4 * i));
    }
    return fat;
}

// marks_ holds, for each sector, the generation of the last follow call that passed it. Starting
// at 0 means that no sector is marked before the first call.
ChainWalker::ChainWalker(std::span<const std::uint32_t> table, std::uint32_t limit, bool mini)
    : table_(table), limit_(limit), mini_(mini), marks_(limit, 0) {}

std::string ChainWalker::where() const {
    return mini_ ? "the mini stream (" + count_of(limit_, "mini sector") + ")"
                 : "the file (" + count_of(limit_, "sector") + ")";
}

std::vector<std::uint32_t> ChainWalker::follow(std::uint32_t start, std::optional<std::uint64_t> count,
                                               std::string_view owner) {
    const std::string_view noun = mini_ ? "mini sector" : "sector";
    const std::string unit = std::string(noun) + " ";
    const std::string table = mini_ ? "mini FAT" : "FAT";
    // Refused before the reserve below, so a stream size read from the file cannot force an
    // allocation larger than the file.
    if (count && *count > limit_)
        throw Error(std::string(owner) + " needs " + count_of(*count, noun) + ", more than " + where() +
                    " holds");
    // A new generation makes earlier chains' marks stale without clearing marks_, so each call
    // costs only its own chain's length.
    ++generation_;
    std::vector<std::uint32_t> chain;
    if (count) chain.reserve(static_cast<std::size_t>(*count));
    std::uint32_t current = start;
    std::uint32_t previous = kEndOfChain;
    // With a count, the walk stops after exactly that many sectors and never reads the link of the
    // last one. Without a count, it runs to kEndOfChain.
    while (!count || chain.size() < *count) {
        if (current == kEndOfChain) {
            if (!count) break;
            throw Error(std::string(owner) + " needs " + count_of(*count, noun) +
                        ", but its chain ends after " + std::to_string(chain.size()));
        }
        // The first sector is blamed on the owner's start, and later ones on the table entry of
        // the sector before, so an error names the link that holds the bad value.
        const std::string link = previous == kEndOfChain
                                     ? std::string(owner) + " starts at"
                                     : "the " + table + " entry of " + unit + std::to_string(previous) +
                                           " in the chain of " + std::string(owner) + " points to";
        // Markers are checked first, then numbers past the sectors that exist, then numbers the
        // table has no entry for, since the table may be shorter than limit_.
        if (current > kMaxRegularSector)
            throw Error(link + " " + special_name(current) + ", expected a " + unit + "number");
        if (current >= limit_)
            throw Error(link + " " + unit + std::to_string(current) + ", past the end of " + where());
        if (current >= table_.size())
            throw Error(unit + std::to_string(current) + " in the chain of " + std::string(owner) +
                        " has no " + table + " entry (the " + table + " covers " +
                        count_of(table_.size(), noun) + ")");
        if (marks_[current] == generation_)
            throw Error("the chain of " + std::string(owner) + " loops back to " + unit +
                        std::to_string(current) + " after " + count_of(chain.size(), noun));
        marks_[current] = generation_;
        chain.push_back(current);
        previous = current;
        current = table_[current];
    }
    return chain;
}

// Repeats until the FAT count stops growing, because the FAT must map the data, itself and the
// DIFAT. With 512-byte sectors and 1000 data sectors, fat 1 gives (1000 + 1 + 127) / 128 = 8, and
// fat 8 gives (1000 + 8 + 127) / 128 = 8 again. That makes 8 FAT sectors, with no DIFAT while 8 is
// within kHeaderDifatEntries.
AllocationSize allocation_for(std::uint64_t data_sectors, std::uint32_t sector_size) {
    const std::uint64_t per_fat = sector_size / 4;
    const std::uint64_t per_difat = per_fat - 1;
    std::uint64_t fat = 1;
    std::uint64_t difat = 0;
    for (;;) {
        // Only the FAT sectors past the header's slots need DIFAT sectors, per_difat to each,
        // rounded up.
        difat = fat > kHeaderDifatEntries ? (fat - kHeaderDifatEntries + per_difat - 1) / per_difat : 0;
        const std::uint64_t needed = (data_sectors + fat + difat + per_fat - 1) / per_fat;
        if (needed <= fat) break;
        fat = needed;
    }
    // Checked before the narrowing casts below, since sector numbers from kMaxRegularSector up are
    // markers.
    if (data_sectors + fat + difat > kMaxRegularSector)
        throw Error("a document of " + std::to_string(data_sectors) + " data sectors is larger than " +
                    std::to_string(kMaxRegularSector) + " sectors allow");
    return {static_cast<std::uint32_t>(fat), static_cast<std::uint32_t>(difat)};
}

}  // namespace platform::cfb
