// Directory entries and sibling trees.
#include "platform/posix/cfb/directory.hpp"

#include <algorithm>
#include <utility>

#include "platform/byte_order.hpp"

namespace platform::cfb {
namespace {

std::string entry_name(std::uint32_t index) {
    return "directory entry " + std::to_string(index);
}

// kNoStream means no link and passes; any other value must index one of the count entries.
void check_link(std::uint32_t link, std::size_t count, std::uint32_t index, const char* what) {
    if (link != kNoStream && link >= count)
        throw Error(entry_name(index) + " points to entry " + std::to_string(link) + " as its " + what +
                    ", past the directory's " + std::to_string(count) + " entries");
}

// Builds the subtree of sorted_ids[first, last) at depth; returns its root.
std::uint32_t link_range(std::vector<DirectoryEntry>& entries, std::span<const std::uint32_t> ids,
                         std::size_t first, std::size_t last, std::size_t depth, std::size_t red_depth) {
    // The middle id becomes the root and each half its own subtree, so sibling subtrees differ in
    // size by at most one. With five ids the root is ids[2], with ids[1] over ids[0] on the left
    // and ids[4] over ids[3] on the right.
    if (first >= last) return kNoStream;
    const std::size_t middle = first + (last - first) / 2;
    const std::uint32_t id = ids[middle];
    entries[id].left = link_range(entries, ids, first, middle, depth + 1, red_depth);
    entries[id].right = link_range(entries, ids, middle + 1, last, depth + 1, red_depth);
    // Only the deepest, partly filled level is red. Every path then passes the same number of
    // black nodes, and red nodes, being leaves, have no red children.
    entries[id].color = depth == red_depth ? kRed : kBlack;
    return id;
}

}  // namespace

// The type is read first, because an unused entry comes back with its default fields and nothing
// else is parsed.
DirectoryEntry parse_directory_entry(std::span<const std::uint8_t> bytes, std::uint32_t index,
                                     std::uint16_t major_version) {
    DirectoryEntry e;
    const std::uint8_t type = bytes[0x42];
    switch (type) {
        case 0:
            e.type = EntryType::Unused;
            break;
        case 1:
            e.type = EntryType::Storage;
            break;
        case 2:
            e.type = EntryType::Stream;
            break;
        case 5:
            e.type = EntryType::Root;
            break;
        default:
            throw Error(entry_name(index) + " has the object type " + std::to_string(type) +
                        ", expected 0, 1, 2 or 5");
    }
    if (e.type == EntryType::Unused) return e;
    const std::uint16_t name_bytes = load_le16(bytes.subspan(0x40));
    if (name_bytes < 2 || name_bytes > 64 || name_bytes % 2 != 0)
        throw Error(entry_name(index) + " has a name length of " + std::to_string(name_bytes) +
                    " bytes, expected an even length of 2 to 64");
    // The stored length counts a terminating character that is not copied: "Workbook" is stored
    // with length 18 and yields 8 characters. The largest length, 64, leaves 31.
    for (std::size_t i = 0; i + 1 < name_bytes / 2u; ++i)
        e.name += static_cast<char16_t>(load_le16(bytes.subspan(2 * i)));
    e.color = bytes[0x43];
    e.left = load_le32(bytes.subspan(0x44));
    e.right = load_le32(bytes.subspan(0x48));
    e.child = load_le32(bytes.subspan(0x4C));
    std::copy_n(bytes.begin() + 0x50, 16, e.clsid.begin());
    e.state_bits = load_le32(bytes.subspan(0x60));
    e.created = load_le64(bytes.subspan(0x64));
    e.modified = load_le64(bytes.subspan(0x6C));
    e.start = load_le32(bytes.subspan(0x74));
    e.size = load_le64(bytes.subspan(0x78));
    // Version 3 documents keep only 32 bits of size, so the upper half is dropped, whatever it
    // holds.
    if (major_version == 3) e.size &= 0xFFFFFFFFu;
    return e;
}

void store_directory_entry(const DirectoryEntry& e, std::span<std::uint8_t> out) {
    // Zeroing the whole entry first leaves zeros in the name's unused tail and in the whole name
    // field of an unused entry. The name must have at most 31 characters, so that it and its
    // terminator end before 0x40.
    std::fill(out.begin(), out.begin() + kDirectoryEntrySize, std::uint8_t{0});
    if (e.type != EntryType::Unused) {
        for (std::size_t i = 0; i < e.name.size(); ++i) store_le16(out.subspan(2 * i), e.name[i]);
        store_le16(out.subspan(0x40), static_cast<std::uint16_t>((e.name.size() + 1) * 2));
    }
    out[0x42] = static_cast<std::uint8_t>(e.type);
    out[0x43] = e.color;
    store_le32(out.subspan(0x44), e.left);
    store_le32(out.subspan(0x48), e.right);
    store_le32(out.subspan(0x4C), e.child);
    std::copy(e.clsid.begin(), e.clsid.end(), out.begin() + 0x50);
    store_le32(out.subspan(0x60), e.state_bits);
    store_le64(out.subspan(0x64), e.created);
    store_le64(out.subspan(0x6C), e.modified);
    store_le32(out.subspan(0x74), e.start);
    store_le64(out.subspan(0x78), e.size);
}

// Builds the tree depth first over storages. Each storage's children follow the in-order of its
// sibling tree, and each stream is also appended to streams with its start sector, pointing into
// the returned tree. reached spans the whole directory, so an entry linked twice, in one tree or
// in two, is refused, and at most count entries are visited.
std::unique_ptr<Entry> read_directory_tree(std::span<const DirectoryEntry> entries,
                                           std::vector<StreamLocation>& streams) {
    const std::size_t count = entries.size();
    if (count == 0) throw Error("the directory holds no entries, expected the root entry");
    if (entries[0].type != EntryType::Root)
        throw Error("directory entry 0 is of type " + std::to_string(static_cast<int>(entries[0].type)) +
                    ", expected the root storage (5)");

    auto root = std::make_unique<Entry>();
    root->name = entries[0].name;
    root->type = EntryType::Root;
    root->clsid = entries[0].clsid;
    root->state_bits = entries[0].state_bits;
    root->created = entries[0].created;
    root->modified = entries[0].modified;

    std::vector<bool> reached(count, false);
    reached[0] = true;
    // Storages whose sibling tree is still to be walked, with their depth below the root.
    struct Pending {
        Entry* storage;
        std::uint32_t index;
        std::size_t depth;
    };
    // Storages are taken last found, first done, but each storage's list is filled in one walk and
    // keeps its order.
    std::vector<Pending> storages{{root.get(), 0, 0}};
    // Shared by every walk; an in-order walk leaves it empty, so no storage sees another's
    // entries.
    std::vector<std::uint32_t> stack;
    while (!storages.empty()) {
        const auto [storage, storage_index, depth] = storages.back();
        storages.pop_back();
        const DirectoryEntry& owner = entries[storage_index];
        check_link(owner.child, count, storage_index, "child");
        // In-order walk of the sibling tree gives the directory's order.
        std::uint32_t current = owner.child;
        // Descends left while pushing each entry, then takes the top entry, adds it and moves to
        // its right sibling.
        while (current != kNoStream || !stack.empty()) {
            while (current != kNoStream) {
                if (reached[current])
                    throw Error(entry_name(current) + " is reached a second time in the tree of " +
                                quoted(storage->name) + " (the directory loops)");
                reached[current] = true;
                const DirectoryEntry& e = entries[current];
                if (e.type == EntryType::Unused || e.type == EntryType::Root)
                    throw Error(entry_name(current) + " in the tree of " + quoted(storage->name) +
                                " is of type " + std::to_string(static_cast<int>(e.type)) +
                                ", expected a storage (1) or a stream (2)");
                check_link(e.left, count, current, "left sibling");
                check_link(e.right, count, current, "right sibling");
                stack.push_back(current);
                current = e.left;
            }
            current = stack.back();
            stack.pop_back();
            const DirectoryEntry& e = entries[current];
            auto child = std::make_unique<Entry>();
            child->name = e.name;
            child->type = e.type;
            child->clsid = e.clsid;
            child->state_bits = e.state_bits;
            child->created = e.created;
            child->modified = e.modified;
            if (e.type == EntryType::Storage) {
                if (depth + 1 > kMaxStorageDepth)
                    throw Error(entry_name(current) + " is a storage nested " + std::to_string(depth + 1) +
                                " levels deep, more than the " + std::to_string(kMaxStorageDepth) +
                                " levels a document may have");
                // child.get() stays valid after child moves into children below, since moving a
                // unique_ptr leaves the Entry it owns in place; the same holds for the pointer
                // kept in streams.
                storages.push_back({child.get(), current, depth + 1});
            } else {
                child->size = e.size;
                streams.push_back({child.get(), e.start});
            }
            storage->children.push_back(std::move(child));
            current = e.right;
        }
    }
    return root;
}

// link_range makes the middle id the root, so the tree is ordered only if sorted_ids is. The
// result is the root id, or kNoStream for no ids.
std::uint32_t link_siblings(std::vector<DirectoryEntry>& entries, std::span<const std::uint32_t> sorted_ids) {
    // The loop below finds height, the least h with 2^h - 1 >= n: five ids give 3, as 3 < 5 <= 7.
    const std::size_t n = sorted_ids.size();
    // Height of the balanced tree; its levels 0 .. height-2 are full.
    std::size_t height = 0;
    while ((std::size_t{1} << height) - 1 < n) ++height;
    const bool last_full = n == (std::size_t{1} << height) - 1;
    // A full tree (0, 1, 3 or 7 ids) gets no red level, because the largest size_t never equals a
    // depth. Five ids give red_depth 2, so ids[0] and ids[3] are red.
    const std::size_t red_depth = (height > 1 && !last_full) ? height - 1 : static_cast<std::size_t>(-1);
    return link_range(entries, sorted_ids, 0, n, 0, red_depth);
}

}  // namespace platform::cfb
