// TCustomXLSItems: the base of the cell, row and column collections. Registered items are kept in
// insertion order and found by key through an open-addressing index; an absent address yields one
// transient item, which joins the collection only when something is stored in it. Items live in slots
// of chunks the collection owns, so that a sheet of two million cells makes no allocation per cell.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "xls/model/format_context.hpp"
#include "xls/model/xls_item.hpp"

namespace xls {

class TSheet;

// Names no item: the id of an absent item and the key of an empty index slot.
inline constexpr std::uint32_t kNoItem = 0xFFFFFFFF;

// Memory for many items, left uninitialised. A block of a few large pages or more starts on a
// large-page boundary and is offered to the system for large pages, so that filling it costs one page
// fault per large page (2 MB) instead of one per 4 KB: the faults of a sheet of a million cells are
// otherwise a good part of the time it takes to read.
class LargeBlock {
public:
    LargeBlock() = default;
    explicit LargeBlock(std::size_t bytes);
    std::byte* Data() const { return data_; }

private:
    std::unique_ptr<std::byte[]> storage_;
    std::byte* data_ = nullptr;
};

// Slots of one size for the items of one collection, numbered by a 32-bit id. Chunks double from 16
// slots up to 8192 and then hold 262144 each (a whole number of large pages for slots of a multiple of
// 8 bytes), so a small sheet holds little and a full one some 70 chunks; memory past the last slot used
// is not touched (with large pages: at most the rest of one). A slot keeps its address until it is
// released, and a released slot is used again.
class ItemSlots {
public:
    ItemSlots() = default;
    ItemSlots(const ItemSlots&) = delete;
    ItemSlots& operator=(const ItemSlots&) = delete;

    // Storage for an item of slot_size bytes (the same size on every call) and its id.
    std::uint32_t Allocate(std::size_t slot_size);
    void* Address(std::uint32_t id) const {
        const Place place = place_of(id);
        return chunks_[place.chunk].Data() + place.offset * slot_size_;
    }
    // Gives a slot back once its item has been destroyed.
    void Release(std::uint32_t id) { free_.push_back(id); }
    // Frees every chunk; the items in them must have been destroyed.
    void Clear();
    // Bytes of the chunks allocated so far.
    std::size_t MemoryBytes() const;

private:
    // Chunks 0..10 hold 16, 16, 32, ..., 8192 slots (ids below 16384); every later chunk holds 262144.
    static constexpr std::uint32_t kFirstChunkSlots = 16;
    static constexpr std::size_t kSmallChunks = 11;
    static constexpr std::uint32_t kSmallSlots = kFirstChunkSlots << (kSmallChunks - 1);
    static constexpr unsigned kLargeChunkShift = 18;
    static constexpr std::uint32_t kLargeChunkSlots = std::uint32_t{1} << kLargeChunkShift;

    struct Place {
        std::size_t chunk;
        std::size_t offset;
    };
    static Place place_of(std::uint32_t id) {
        if (id >= kSmallSlots) {
            const std::uint32_t past = id - kSmallSlots;
            return {kSmallChunks + (past >> kLargeChunkShift), past & (kLargeChunkSlots - 1)};
        }
        const auto chunk = static_cast<std::size_t>(std::bit_width(id / kFirstChunkSlots));
        return {chunk, id - (chunk == 0 ? 0 : kFirstChunkSlots << (chunk - 1))};
    }
    static std::size_t chunk_slots(std::size_t chunk) {
        return chunk == 0             ? kFirstChunkSlots
               : chunk < kSmallChunks ? std::size_t{kFirstChunkSlots} << (chunk - 1)
                                      : kLargeChunkSlots;
    }

    std::vector<LargeBlock> chunks_;
    std::vector<std::uint32_t> free_;
    std::size_t slot_size_ = 0;
    std::uint32_t next_ = 0;
};

// Registered items by key: linear probing over interleaved (key, id) pairs. A key's home slot is its
// group of 16 neighbours (key / 16) hashed, plus its place in the group, so the cells of one row that a
// file lists side by side sit side by side in the table too. Keys above the largest inserted one are
// known to be absent without a probe: a file read in order asks only for such keys.
class ItemIndex {
public:
    std::uint32_t Find(std::uint32_t key) const {
        if (key > max_key_ || capacity_ == 0) return kNoItem;
        for (std::size_t slot = home(key);;) {
            const Slot& entry = slots_[slot];
            if (entry.key == key) return entry.id;
            if (entry.key == kNoItem) return kNoItem;
            if (++slot == capacity_) slot = 0;
        }
    }
    void Insert(std::uint32_t key, std::uint32_t id);
    void Erase(std::uint32_t key);
    // Room for count keys without growing.
    void Reserve(std::size_t count);
    void Clear();
    std::size_t MemoryBytes() const { return capacity_ * sizeof(Slot); }

private:
    struct Slot {
        std::uint32_t key;
        std::uint32_t id;
    };

    std::size_t home(std::uint32_t key) const {
        // Fibonacci hashing of the group; its high bits scaled to the table size pick the group's start.
        // Hashing each key alone would spread a row over the whole table and cost a cache miss a cell.
        const std::uint32_t mixed = (key >> 4) * 0x9E3779B1u;
        const std::size_t start = static_cast<std::size_t>((std::uint64_t{mixed} * capacity_) >> 32);
        const std::size_t slot = start + (key & 15u);
        return slot < capacity_ ? slot : slot - capacity_;
    }
    void rebuild(std::size_t capacity);

    LargeBlock block_;
    Slot* slots_ = nullptr;  // capacity_ slots in block_
    std::size_t capacity_ = 0;
    std::size_t count_ = 0;
    // Every key in the table is at most this; kept through erasures, so it is an upper bound.
    std::uint32_t max_key_ = 0;
};

class TCustomXLSItems {
public:
    TCustomXLSItems(TSheet& sheet, TFormatContext& context);
    TCustomXLSItems(const TCustomXLSItems&) = delete;
    TCustomXLSItems& operator=(const TCustomXLSItems&) = delete;
    virtual ~TCustomXLSItems();

    TSheet& Sheet() const { return *sheet_; }
    TFormatContext& Context() const { return *context_; }

    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    // Raises std::out_of_range "List index (<position>) out of bounds" outside the list.
    TCustomXLSItem& Items(std::int32_t position) const {
        if (position < 0 || position >= Count()) throw_out_of_range(position);
        return item(items_[static_cast<std::size_t>(position)]);
    }

    // Registers a transient item (unless Suspended); a registered item stays as it is.
    virtual void Notify(TCustomXLSItem& item);
    std::uint32_t KeyOf(const TCustomXLSItem& item) const { return item.key(); }
    // The list position of a registered item, or -1.
    std::int32_t PositionOf(const TCustomXLSItem& item) const;
    // Takes a registered item out of the list and destroys it; a transient item is left alone.
    void Remove(TCustomXLSItem& item);
    // Removes every registered item the predicate selects, in one pass.
    void RemoveIf(const std::function<bool(const TCustomXLSItem&)>& selected);
    // Removes every item, the transient one included.
    void Clear();
    // Makes room for count registered items, so that a reader that knows a sheet's size in advance
    // registers them without the list or the index growing on the way.
    void Reserve(std::size_t count);

    // While set, notifications do not register a transient item.
    bool Suspended() const { return suspended_; }
    void SetSuspended(bool suspended) { suspended_ = suspended; }

    // Bytes held by the list and the index (the items themselves not counted); for the benchmark.
    std::size_t IndexMemoryBytes() const;
    // Bytes of the chunks that hold the items.
    std::size_t ItemMemoryBytes() const { return slots_.MemoryBytes(); }

protected:
    TCustomXLSItem* find(std::uint32_t key) const {
        const std::uint32_t id = index_.Find(key);
        return id == kNoItem ? nullptr : &item(id);
    }
    // Destroys the previous transient item and makes a new one in its place.
    template <class Item, class... Args>
    Item& make_transient(Args&&... args) {
        drop_transient();
        const std::uint32_t id = construct<Item>(std::forward<Args>(args)...);
        transient_ = id;
        return static_cast<Item&>(item(id));
    }
    // Makes an item registered at once (moves and copies, which must not pass through the transient
    // slot).
    template <class Item, class... Args>
    Item& make_registered(Args&&... args) {
        const std::uint32_t id = construct<Item>(std::forward<Args>(args)...);
        TCustomXLSItem& added = item(id);
        // A transient item at the same address would register a second item under one key later on.
        if (transient_ != kNoItem && item(transient_).key() == added.key()) drop_transient();
        register_item(added, id);
        return static_cast<Item&>(added);
    }

private:
    TCustomXLSItem& item(std::uint32_t id) const {
        // Every slot holds an item whose TCustomXLSItem part starts the slot (checked in construct).
        return *std::launder(static_cast<TCustomXLSItem*>(slots_.Address(id)));
    }
    template <class Item, class... Args>
    std::uint32_t construct(Args&&... args) {
        static_assert(alignof(Item) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);
        const std::uint32_t id = slots_.Allocate(sizeof(Item));
        void* slot = slots_.Address(id);
        Item* made = nullptr;
        try {
            made = std::construct_at(static_cast<Item*>(slot), std::forward<Args>(args)...);
        } catch (...) {
            slots_.Release(id);
            throw;
        }
        if (static_cast<void*>(static_cast<TCustomXLSItem*>(made)) != slot) {
            std::destroy_at(made);
            slots_.Release(id);
            throw std::logic_error("an item's TCustomXLSItem part does not start the item");
        }
        return id;
    }
    void register_item(TCustomXLSItem& item, std::uint32_t id);
    void destroy(std::uint32_t id);
    void drop_transient();
    [[noreturn]] static void throw_out_of_range(std::int32_t position);

    TSheet* sheet_;
    TFormatContext* context_;
    ItemSlots slots_;
    // Ids of the registered items in list order.
    std::vector<std::uint32_t> items_;
    ItemIndex index_;
    std::uint32_t transient_ = kNoItem;
    bool suspended_ = false;
};

}  // namespace xls
