// The document model: entries, creating children, reading and writing stream bytes.
#include "platform/posix/cfb/document.hpp"

#include <algorithm>
#include <cstring>

namespace platform::cfb {
namespace {

constexpr std::uint32_t kSectorSize = 512;

// Calls f(store offset, offset in the data, length) for each run of consecutive sectors that holds the
// stream bytes [position, position + length).
template <typename F>
void for_each_run(const std::vector<std::uint32_t>& sectors, std::uint64_t position, std::size_t length,
                  F&& f) {
    // Calls f once per run of store-contiguous sectors, splitting a byte range of the stream into
    // as few store writes or reads as the sector numbers allow. With sectors {4, 5, 9}, position
    // 500 and length 600, the first run covers 12 bytes of sector 4 and all 512 of sector 5 (524
    // bytes at store offset 3060, done 0). The second covers 76 bytes of sector 9 (store offset
    // 5120, done 524).
    std::size_t done = 0;
    while (done < length) {
        const std::uint64_t at = position + done;
        const std::size_t first = static_cast<std::size_t>(at / kSectorSize);
        const std::uint64_t within = at % kSectorSize;
        // A run starts with the rest of its first sector. The loop extends it by one sector for
        // each following sector whose number is one higher, and stops once the run already covers
        // what is left.
        std::uint64_t run = kSectorSize - within;
        for (std::size_t k = first;
             run < length - done && k + 1 < sectors.size() && sectors[k + 1] == sectors[k] + 1; ++k)
            run += kSectorSize;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(run, length - done));
        // Sector n lies at (n + 1) * 512 in the store because the header fills the first 512
        // bytes. The offset within a sector applies only to the first sector of a run, since the
        // later ones follow on directly.
        f((std::uint64_t{sectors[first]} + 1) * kSectorSize + within, done, n);
        done += n;
    }
}

}  // namespace

// A linear scan with names_equal, so names that differ only in letter case match, as they do in
// the directory's ordering.
Entry* Entry::find(std::u16string_view child_name) const {
    for (const auto& child : children)
        if (names_equal(child->name, child_name)) return child.get();
    return nullptr;
}

// A new document starts writable with next_sector_ at 0, so the first stream to outgrow the mini
// stream cutoff gets sector 0.
Document::Document(std::unique_ptr<ByteStore> store)
    : store_(std::move(store)), root_(std::make_unique<Entry>()) {
    root_->name = u"Root Entry";
    root_->type = EntryType::Root;
}

Entry& Document::create_stream(Entry& storage, std::u16string_view name) {
    return create(storage, name, EntryType::Stream);
}

Entry& Document::create_storage(Entry& storage, std::u16string_view name) {
    return create(storage, name, EntryType::Storage);
}

// The checks run in order (read-only document, invalid name, name already in use, compared without
// case), and each throws Error before the storage is changed.
Entry& Document::create(Entry& storage, std::u16string_view name, EntryType type) {
    if (!writable_) throw Error("the document is open read-only, so " + quoted(name) + " cannot be created");
    if (const std::string problem = name_problem(name); !problem.empty()) throw Error(problem);
    if (storage.find(name))
        throw Error("storage " + quoted(storage.name) + " already holds an element named " + quoted(name));
    auto entry = std::make_unique<Entry>();
    entry->name = name;
    entry->type = type;
    // Children stay in directory order, as the sibling tree of a document read gives them.
    const auto at = std::upper_bound(
        storage.children.begin(), storage.children.end(), name,
        [](std::u16string_view n, const std::unique_ptr<Entry>& e) { return compare_names(n, e->name) < 0; });
    // upper_bound with compare_names inserts the child after every sibling that sorts before it,
    // so children stay sorted. With children "AB" and "ABC", a new "X" goes first because shorter
    // names sort first.
    return **storage.children.insert(at, std::move(entry));
}

std::size_t Document::read(const Entry& stream, std::uint64_t position, std::span<std::uint8_t> out) {
    // Returning here keeps the later subtraction stream.size - position from wrapping.
    if (position >= stream.size) return 0;
    // wanted is the smaller of the buffer and what remains of the stream, so the paths below never
    // read past the stream's end.
    const std::size_t wanted =
        static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), stream.size - position));
    // A writable stream with no sectors still keeps its bytes in memory, and bytes.size() equals
    // size there (see write), so the copy stays in range.
    if (writable_ && stream.sectors.empty()) {
        std::memcpy(out.data(), stream.bytes.data() + position, wanted);
        return wanted;
    }
    // A writable stream that has sectors is read through for_each_run, the same mapping that
    // write_sectors used to place its bytes.
    if (writable_) {
        for_each_run(stream.sectors, position, wanted,
                     [&](std::uint64_t offset, std::size_t done, std::size_t n) {
                         read_padded(*store_, offset, out.subspan(done, n));
                     });
        return wanted;
    }
    // Find the extent holding position by its start (a fragmented stream has thousands, and a reader
    // going through it in pieces would otherwise walk them all for every piece), then copy extent by
    // extent.
    std::size_t done = 0;
    // Extents of a document read are ordered by start. upper_bound finds the first extent starting
    // after position, and the one before it holds position. With extents starting at 0, 1536 and
    // 2048, position 1600 selects the extent at 1536 with within 64.
    auto extent = std::upper_bound(stream.extents.begin(), stream.extents.end(), position,
                                   [](std::uint64_t at, const Extent& e) { return at < e.start; });
    // No extent starts at or before position, for example when the stream has no extents at all.
    if (extent == stream.extents.begin()) return 0;
    --extent;
    // add_extent gives each extent the start where the previous one ended, so after the first
    // extent within is 0. If the extents run out early, the count returned is less than wanted.
    while (done < wanted && extent != stream.extents.end()) {
        const std::uint64_t within = position + done - extent->start;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(extent->length - within, wanted - done));
        read_padded(*store_, extent->offset + within, out.subspan(done, n));
        done += n;
        ++extent;
    }
    return done;
}

void Document::write(Entry& stream, std::uint64_t position, std::span<const std::uint8_t> in) {
    if (!writable_) throw Error("stream " + quoted(stream.name) + " belongs to a document open read-only");
    // An empty write returns before the size checks, so it never grows the stream or fills a gap.
    if (in.empty()) return;
    const std::uint64_t end = position + in.size();
    // end < position catches a 64-bit wrap of position + in.size(). The 32-bit limit holds because
    // version 3 stores stream sizes in 32 bits.
    if (end > kMaxVersion3StreamSize || end < position)
        throw Error("stream " + quoted(stream.name) + " would grow to " + std::to_string(end) +
                    " bytes, more than the " + std::to_string(kMaxVersion3StreamSize) +
                    " a version 3 document holds");
    // A stream stays in memory while it has no sectors and the write ends below the cutoff. resize
    // zero-fills any gap: with 10 bytes held, 5 bytes written at 20 leave bytes 10 to 19 as zeros
    // and a size of 25.
    if (stream.sectors.empty() && end < kMiniStreamCutoff) {
        if (end > stream.bytes.size()) stream.bytes.resize(static_cast<std::size_t>(end));
        std::memcpy(stream.bytes.data() + position, in.data(), in.size());
        stream.size = stream.bytes.size();
        return;
    }
    // This branch is reached only when a write would end at or past the cutoff. An empty stream
    // skips the move and goes straight to sectors.
    if (stream.sectors.empty() && !stream.bytes.empty()) {
        // The stream outgrows the mini stream: its bytes so far move to sectors of their own.
        try {
            write_sectors(stream, 0, stream.bytes);
        } catch (...) {
            // On failure the stream is left with no sectors and its bytes still in memory, as
            // before the call.
            stream.sectors.clear();
            throw;
        }
        // From now on sectors is not empty, so this stream never takes the in-memory branch again.
        stream.bytes = {};
    }
    // The gap is written in chunks of at most 1 MiB. With size 0 and position 2.5 MiB, the loop
    // writes 1 MiB, 1 MiB, then 0.5 MiB of zeros before the data.
    if (position > stream.size) {
        // A gap reads as zeros, whatever the store held there before.
        const std::vector<std::uint8_t> zeros(
            static_cast<std::size_t>(std::min<std::uint64_t>(position - stream.size, 1 << 20)), 0);
        for (std::uint64_t at = stream.size; at < position; at += zeros.size())
            write_sectors(stream, at,
                          std::span(zeros).first(static_cast<std::size_t>(
                              std::min<std::uint64_t>(zeros.size(), position - at))));
    }
    write_sectors(stream, position, in);
    // The size only grows: a write inside the stream leaves it unchanged.
    stream.size = std::max(stream.size, end);
}

void Document::write_sectors(Entry& stream, std::uint64_t position, std::span<const std::uint8_t> in) {
    // Sectors needed to reach the end of the write, rounded up: position 1000 with 100 bytes needs
    // (1100 + 511) / 512 = 3.
    const std::uint64_t needed = (position + in.size() + kSectorSize - 1) / kSectorSize;
    // The limit is checked before any sector is taken, so a refused write allocates nothing.
    if (needed > stream.sectors.size() &&
        next_sector_ + (needed - stream.sectors.size()) > kMaxRegularSector / 2)
        throw Error("stream " + quoted(stream.name) + " needs more sectors than a version 3 document holds");
    while (stream.sectors.size() < needed) stream.sectors.push_back(next_sector_++);
    for_each_run(stream.sectors, position, in.size(),
                 [&](std::uint64_t offset, std::size_t done, std::size_t n) {
                     store_->write_at(offset, in.subspan(done, n));
                 });
}

}  // namespace platform::cfb
