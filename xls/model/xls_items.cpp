// The item collections: insertion-ordered list, key index and the transient item.
#include "xls/model/xls_items.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace xls {

namespace {

// Fibonacci hashing spreads the packed row and column bits over the table.
constexpr std::uint32_t kHashFactor = 0x9E3779B1u;
constexpr std::size_t kFirstCapacity = 16;

}  // namespace

std::size_t ItemIndex::slot_of(std::uint32_t key) const {
    return static_cast<std::size_t>((key * kHashFactor) >> shift_);
}

TCustomXLSItem* ItemIndex::Find(std::uint32_t key) const {
    if (keys_.empty()) return nullptr;
    const std::size_t mask = keys_.size() - 1;
    for (std::size_t slot = slot_of(key);; slot = (slot + 1) & mask) {
        if (keys_[slot] == key) return items_[slot];
        if (keys_[slot] == kEmpty) return nullptr;
    }
}

void ItemIndex::Insert(TCustomXLSItem* item, std::uint32_t key) {
    // The table stays at most three quarters full, so a probe always ends at an empty slot.
    if ((count_ + 1) * 4 > keys_.size() * 3) grow();
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = slot_of(key);
    while (keys_[slot] != kEmpty) slot = (slot + 1) & mask;
    keys_[slot] = key;
    items_[slot] = item;
    ++count_;
}

void ItemIndex::Erase(std::uint32_t key) {
    if (keys_.empty()) return;
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = slot_of(key);
    while (keys_[slot] != kEmpty && keys_[slot] != key) slot = (slot + 1) & mask;
    if (keys_[slot] == kEmpty) return;
    // Backward-shift deletion: later entries of the probe run move into the hole, so no tombstones build up.
    std::size_t hole = slot;
    for (std::size_t next = (hole + 1) & mask; keys_[next] != kEmpty; next = (next + 1) & mask) {
        const std::size_t home = slot_of(keys_[next]);
        const bool movable = hole <= next ? (home <= hole || home > next) : (home <= hole && home > next);
        if (movable) {
            keys_[hole] = keys_[next];
            items_[hole] = items_[next];
            hole = next;
        }
    }
    keys_[hole] = kEmpty;
    items_[hole] = nullptr;
    --count_;
}

void ItemIndex::Clear() {
    keys_ = {};
    items_ = {};
    count_ = 0;
    shift_ = 32;
}

void ItemIndex::grow() {
    std::vector<std::uint32_t> old_keys = std::move(keys_);
    std::vector<TCustomXLSItem*> old_items = std::move(items_);
    const std::size_t capacity = old_keys.empty() ? kFirstCapacity : old_keys.size() * 2;
    keys_.assign(capacity, kEmpty);
    items_.assign(capacity, nullptr);
    shift_ = 32;
    for (std::size_t c = capacity; c > 1; c >>= 1) --shift_;
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < old_keys.size(); ++i) {
        if (old_keys[i] == kEmpty) continue;
        std::size_t slot = slot_of(old_keys[i]);
        while (keys_[slot] != kEmpty) slot = (slot + 1) & mask;
        keys_[slot] = old_keys[i];
        items_[slot] = old_items[i];
    }
}

TCustomXLSItems::TCustomXLSItems(TSheet& sheet, TFormatContext& context)
    : sheet_(&sheet), context_(&context) {}

TCustomXLSItems::~TCustomXLSItems() = default;

TCustomXLSItem& TCustomXLSItems::Items(std::int32_t position) const {
    if (position < 0 || position >= Count())
        throw std::out_of_range("List index (" + std::to_string(position) + ") out of bounds");
    return *items_[static_cast<std::size_t>(position)];
}

void TCustomXLSItems::Notify(TCustomXLSItem& item) {
    if (suspended_ || item.Registered() || &item != transient_.get()) return;
    item.set_registered(true);
    index_.Insert(&item, item.key());
    items_.push_back(std::move(transient_));
}

std::int32_t TCustomXLSItems::PositionOf(const TCustomXLSItem& item) const {
    if (!item.Registered()) return -1;
    // Recently added items are the likeliest to be asked for, so the search runs from the end.
    for (std::size_t i = items_.size(); i > 0; --i)
        if (items_[i - 1].get() == &item) return static_cast<std::int32_t>(i - 1);
    return -1;
}

void TCustomXLSItems::Remove(TCustomXLSItem& item) {
    const std::int32_t position = PositionOf(item);
    if (position < 0) return;
    index_.Erase(item.key());
    items_.erase(items_.begin() + position);
}

void TCustomXLSItems::RemoveIf(const std::function<bool(const TCustomXLSItem&)>& selected) {
    auto kept_end =
        std::stable_partition(items_.begin(), items_.end(),
                              [&](const std::unique_ptr<TCustomXLSItem>& item) { return !selected(*item); });
    for (auto it = kept_end; it != items_.end(); ++it) index_.Erase((*it)->key());
    items_.erase(kept_end, items_.end());
}

void TCustomXLSItems::Clear() {
    index_.Clear();
    items_.clear();
    items_.shrink_to_fit();
    transient_.reset();
}

std::size_t TCustomXLSItems::IndexMemoryBytes() const {
    return items_.capacity() * sizeof(std::unique_ptr<TCustomXLSItem>) + index_.MemoryBytes();
}

TCustomXLSItem& TCustomXLSItems::keep_transient(std::unique_ptr<TCustomXLSItem> item) {
    transient_ = std::move(item);
    return *transient_;
}

TCustomXLSItem& TCustomXLSItems::add_registered(std::unique_ptr<TCustomXLSItem> item) {
    // A transient item at the same address would register a second item under one key later on.
    if (transient_ && transient_->key() == item->key()) transient_.reset();
    TCustomXLSItem& added = *item;
    added.set_registered(true);
    index_.Insert(&added, added.key());
    items_.push_back(std::move(item));
    return added;
}

}  // namespace xls
