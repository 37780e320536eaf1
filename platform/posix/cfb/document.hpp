// A compound document on a byte store: its tree of storages and streams, read from the store or built
// anew and committed to it as a version 3 document ([MS-CFB]). The bytes of larger streams go to their
// sectors in the store as they are written; the directory, the allocation tables and the mini stream are
// written on commit, behind the stream sectors.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/cfb/byte_store.hpp"
#include "platform/posix/cfb/format.hpp"

namespace platform::cfb {

// A run of stream bytes that lie one after another in the store of a document read.
struct Extent {
    std::uint64_t offset = 0;  // in the store
    std::uint64_t length = 0;
    std::uint64_t start = 0;  // the stream position of its first byte
};

struct Entry {
    std::u16string name;
    EntryType type = EntryType::Stream;
    std::array<std::uint8_t, 16> clsid{};
    std::uint32_t state_bits = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    // Storages: the children, in the order of the directory's sibling tree.
    std::vector<std::unique_ptr<Entry>> children;
    std::uint64_t size = 0;
    // A stream of a document being written: its bytes while it is shorter than the mini stream cutoff,
    // then the 512-byte sectors of the store that hold it, in order.
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> sectors;
    // A stream of a document read: where its bytes lie in the store.
    std::vector<Extent> extents;
    // Set while a storage or stream object holds the entry: elements are opened exclusively, as in ole32.
    bool is_open = false;

    bool is_storage() const { return type == EntryType::Storage || type == EntryType::Root; }
    // The child of that name, compared as the directory compares names; nullptr when none.
    Entry* find(std::u16string_view child_name) const;
};

class Document {
public:
    // An empty document, open for writing; the store's old contents are replaced on commit.
    explicit Document(std::unique_ptr<ByteStore> store);
    // Reads a version 3 or 4 document; raises Error when it is damaged. The document is read-only.
    static std::unique_ptr<Document> read(std::unique_ptr<ByteStore> store);

    Entry& root() { return *root_; }
    bool writable() const { return writable_; }

    // A new empty child of storage; raises Error for a name a document cannot hold or one in use.
    Entry& create_stream(Entry& storage, std::u16string_view name);
    Entry& create_storage(Entry& storage, std::u16string_view name);

    // Reads from a stream at position; returns how many bytes were read (0 at or past the end).
    std::size_t read(const Entry& stream, std::uint64_t position, std::span<std::uint8_t> out);
    // Writes to a stream of a writable document, zero-filling any gap before position.
    void write(Entry& stream, std::uint64_t position, std::span<const std::uint8_t> in);

    // Writes the directory, the mini stream and the allocation tables behind the stream sectors, then
    // the header, so that the store holds a complete version 3 document. Nothing for a document read.
    void commit();

private:
    Entry& create(Entry& storage, std::u16string_view name, EntryType type);
    void write_sectors(Entry& stream, std::uint64_t position, std::span<const std::uint8_t> in);

    std::unique_ptr<ByteStore> store_;
    std::unique_ptr<Entry> root_;
    bool writable_ = true;
    // Sectors given to streams so far; a commit lays the rest of the document out behind them.
    std::uint32_t next_sector_ = 0;
};

}  // namespace platform::cfb
