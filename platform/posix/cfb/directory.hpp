// The directory ([MS-CFB] 2.6): 128-byte entries, the red-black sibling trees that link them, reading
// the tree of a document and linking the siblings of a new one.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/posix/cfb/document.hpp"

namespace platform::cfb {

// Readers of the tree (ours included) walk it recursively, so a crafted document nesting storages
// without end is refused here; real documents nest a few levels.
inline constexpr std::size_t kMaxStorageDepth = 256;

inline constexpr std::uint8_t kRed = 0;
inline constexpr std::uint8_t kBlack = 1;

struct DirectoryEntry {
    std::u16string name;
    EntryType type = EntryType::Unused;
    std::uint8_t color = kBlack;
    std::uint32_t left = kNoStream;
    std::uint32_t right = kNoStream;
    std::uint32_t child = kNoStream;
    std::array<std::uint8_t, 16> clsid{};
    std::uint32_t state_bits = 0;
    std::uint64_t created = 0;
    std::uint64_t modified = 0;
    std::uint32_t start = kEndOfChain;
    std::uint64_t size = 0;
};

// Reads entry number index; the name of an entry in use must have a valid length. Version 3 documents
// keep only the low 32 bits of the size ([MS-CFB] 2.6.3: the high part may hold garbage).
DirectoryEntry parse_directory_entry(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                     std::uint16_t major_version);
void store_directory_entry(const DirectoryEntry& entry, std::span<std::uint8_t> out);

// A stream found in the directory whose sectors are still to be located.
struct StreamLocation {
    Entry* entry = nullptr;
    std::uint32_t start = kEndOfChain;
};

// Builds the tree of storages and streams below the root entry (entry 0). Every link is checked, each
// entry may be reached once, and the walk keeps its own stack, so a crafted directory can neither loop
// nor exhaust the call stack.
std::unique_ptr<Entry> read_directory_tree(std::span<const DirectoryEntry> entries,
                                           std::vector<StreamLocation>& streams);

// Links the entries named by sorted_ids (sorted by compare_names) into a balanced sibling tree and
// returns its root (kNoStream when empty). Nodes of the last, incomplete level are red and all others
// black, which keeps every path at the same black height.
std::uint32_t link_siblings(std::vector<DirectoryEntry>& entries, std::span<const std::uint32_t> sorted_ids);

}  // namespace platform::cfb
