// The item collections: the slots that hold the items, the key index, the insertion-ordered list and
// the transient item.
#include "xls/model/xls_items.hpp"

#include <algorithm>
#include <bit>
#include <memory>
#include <string>
#include <utility>

#include "platform/memory.hpp"

namespace xls {

namespace {

// A block is put on large pages from this many large pages on; a smaller one would mostly waste the
// rest of its last large page.
constexpr std::size_t kLargePagesFrom = 2;

// The index is kept at most three quarters full, so a probe always ends at an empty slot.
std::size_t capacity_for(std::size_t count) {
    return std::max<std::size_t>(16, count + count / 3 + 1);
}

}  // namespace

LargeBlock::LargeBlock(std::size_t bytes) {
    const std::size_t page = platform::large_page_size();
    if (page == 0 || bytes < kLargePagesFrom * page) {
        storage_ = std::make_unique_for_overwrite<std::byte[]>(bytes);
        data_ = storage_.get();
        return;
    }
    // One large page more than asked for leaves room to start on a boundary; the rest of the last large
    // page is in the block too, so the whole of it may become a large page. Untouched, the slack costs
    // address space only.
    const std::size_t rounded = (bytes + page - 1) / page * page;
    std::size_t space = rounded + page;
    storage_ = std::make_unique_for_overwrite<std::byte[]>(space);
    void* start = storage_.get();
    data_ = static_cast<std::byte*>(std::align(page, rounded, start, space));
    platform::advise_large_pages(data_, rounded);
}

std::uint32_t ItemSlots::Allocate(std::size_t slot_size) {
    if (slot_size_ == 0) slot_size_ = slot_size;
    if (slot_size != slot_size_) throw std::logic_error("one collection holds items of one size");
    if (!free_.empty()) {
        const std::uint32_t id = free_.back();
        free_.pop_back();
        return id;
    }
    if (next_ == kNoItem) throw std::length_error("a collection holds at most 4294967295 items");
    const std::uint32_t id = next_;
    const Place place = place_of(id);
    if (place.chunk == chunks_.size()) {
        // Left uninitialised: each slot is written when its item is made.
        chunks_.emplace_back(chunk_slots(place.chunk) * slot_size_);
    }
    ++next_;
    return id;
}

void ItemSlots::Clear() {
    chunks_.clear();
    chunks_.shrink_to_fit();
    free_.clear();
    free_.shrink_to_fit();
    next_ = 0;
}

std::size_t ItemSlots::MemoryBytes() const {
    std::size_t bytes = 0;
    for (std::size_t chunk = 0; chunk < chunks_.size(); ++chunk) bytes += slot_size_ * chunk_slots(chunk);
    return bytes;
}

void ItemIndex::Insert(std::uint32_t key, std::uint32_t id) {
    if ((count_ + 1) * 4 > capacity_ * 3) rebuild(capacity_for(2 * (count_ + 1)));
    std::size_t slot = home(key);
    while (slots_[slot].key != kNoItem)
        if (++slot == capacity_) slot = 0;
    slots_[slot] = {key, id};
    max_key_ = std::max(max_key_, key);
    ++count_;
}

void ItemIndex::Erase(std::uint32_t key) {
    if (capacity_ == 0) return;
    const std::size_t size = capacity_;
    std::size_t slot = home(key);
    while (slots_[slot].key != kNoItem && slots_[slot].key != key)
        if (++slot == size) slot = 0;
    if (slots_[slot].key == kNoItem) return;
    // Backward-shift deletion: later entries of the probe run move into the hole, so no tombstones build up.
    std::size_t hole = slot;
    for (std::size_t next = hole + 1 == size ? 0 : hole + 1; slots_[next].key != kNoItem;
         next = next + 1 == size ? 0 : next + 1) {
        const std::size_t at = home(slots_[next].key);
        const bool movable = hole <= next ? (at <= hole || at > next) : (at <= hole && at > next);
        if (movable) {
            slots_[hole] = slots_[next];
            hole = next;
        }
    }
    slots_[hole] = {kNoItem, kNoItem};
    --count_;
}

void ItemIndex::Reserve(std::size_t count) {
    if (count > count_ && capacity_for(count) > capacity_) rebuild(capacity_for(count));
}

void ItemIndex::Clear() {
    block_ = LargeBlock();
    slots_ = nullptr;
    capacity_ = 0;
    count_ = 0;
    max_key_ = 0;
}

void ItemIndex::rebuild(std::size_t capacity) {
    LargeBlock old_block = std::exchange(block_, LargeBlock(capacity * sizeof(Slot)));
    const Slot* old = slots_;
    const std::size_t old_capacity = capacity_;
    slots_ = static_cast<Slot*>(static_cast<void*>(block_.Data()));
    std::uninitialized_fill_n(slots_, capacity, Slot{kNoItem, kNoItem});
    capacity_ = capacity;
    for (std::size_t i = 0; i < old_capacity; ++i) {
        const Slot& entry = old[i];
        if (entry.key == kNoItem) continue;
        std::size_t slot = home(entry.key);
        while (slots_[slot].key != kNoItem)
            if (++slot == capacity) slot = 0;
        slots_[slot] = entry;
    }
}

TCustomXLSItems::TCustomXLSItems(TSheet& sheet, TFormatContext& context)
    : sheet_(&sheet), context_(&context) {}

TCustomXLSItems::~TCustomXLSItems() {
    Clear();
}

void TCustomXLSItems::throw_out_of_range(std::int32_t position) {
    throw std::out_of_range("List index (" + std::to_string(position) + ") out of bounds");
}

void TCustomXLSItems::Notify(TCustomXLSItem& notified) {
    if (suspended_ || notified.Registered() || transient_ == kNoItem || &notified != &item(transient_))
        return;
    const std::uint32_t id = transient_;
    transient_ = kNoItem;
    register_item(notified, id);
}

void TCustomXLSItems::register_item(TCustomXLSItem& registered, std::uint32_t id) {
    registered.set_registered(true);
    items_.push_back(id);
    index_.Insert(registered.key(), id);
}

std::int32_t TCustomXLSItems::PositionOf(const TCustomXLSItem& wanted) const {
    if (!wanted.Registered()) return -1;
    const std::uint32_t id = index_.Find(wanted.key());
    if (id == kNoItem || &item(id) != &wanted) return -1;
    // Recently added items are the likeliest to be asked for, so the search runs from the end.
    for (std::size_t i = items_.size(); i > 0; --i)
        if (items_[i - 1] == id) return static_cast<std::int32_t>(i - 1);
    return -1;
}

void TCustomXLSItems::Remove(TCustomXLSItem& removed) {
    const std::int32_t position = PositionOf(removed);
    if (position < 0) return;
    const std::uint32_t id = items_[static_cast<std::size_t>(position)];
    index_.Erase(removed.key());
    items_.erase(items_.begin() + position);
    destroy(id);
}

void TCustomXLSItems::RemoveIf(const std::function<bool(const TCustomXLSItem&)>& selected) {
    const auto kept_end = std::stable_partition(items_.begin(), items_.end(),
                                                [&](std::uint32_t id) { return !selected(item(id)); });
    for (auto it = kept_end; it != items_.end(); ++it) {
        index_.Erase(item(*it).key());
        destroy(*it);
    }
    items_.erase(kept_end, items_.end());
}

void TCustomXLSItems::Clear() {
    drop_transient();
    for (const std::uint32_t id : items_) std::destroy_at(&item(id));
    items_ = {};
    index_.Clear();
    slots_.Clear();
}

void TCustomXLSItems::Reserve(std::size_t count) {
    items_.reserve(count);
    index_.Reserve(count);
}

std::size_t TCustomXLSItems::IndexMemoryBytes() const {
    return items_.capacity() * sizeof(std::uint32_t) + index_.MemoryBytes();
}

void TCustomXLSItems::destroy(std::uint32_t id) {
    std::destroy_at(&item(id));
    slots_.Release(id);
}

void TCustomXLSItems::drop_transient() {
    if (transient_ == kNoItem) return;
    const std::uint32_t id = transient_;
    transient_ = kNoItem;
    destroy(id);
}

}  // namespace xls
