// TCustomXLSItems: the base of the cell, row and column collections. Registered items are kept in
// insertion order and found by key through an open-addressing index; an absent address yields one
// transient item, which joins the collection only when something is stored in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "xls/model/format_context.hpp"
#include "xls/model/xls_item.hpp"

namespace xls {

class TSheet;

// Registered items by key: linear probing over a power-of-two table. Keys and item pointers sit in
// two parallel arrays, so a probe reads only the dense key array and never touches an item.
class ItemIndex {
public:
    TCustomXLSItem* Find(std::uint32_t key) const;
    void Insert(TCustomXLSItem* item, std::uint32_t key);
    void Erase(std::uint32_t key);
    void Clear();
    std::size_t MemoryBytes() const {
        return keys_.capacity() * sizeof(std::uint32_t) + items_.capacity() * sizeof(TCustomXLSItem*);
    }

private:
    // Item keys use 24 bits, so this never names an item.
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF;

    std::size_t slot_of(std::uint32_t key) const;
    void grow();

    std::vector<std::uint32_t> keys_;
    std::vector<TCustomXLSItem*> items_;
    std::size_t count_ = 0;
    unsigned shift_ = 32;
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
    TCustomXLSItem& Items(std::int32_t position) const;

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

    // While set, notifications do not register a transient item.
    bool Suspended() const { return suspended_; }
    void SetSuspended(bool suspended) { suspended_ = suspended; }

    // Bytes held by the list and the index (the items themselves not counted); for the benchmark.
    std::size_t IndexMemoryBytes() const;

protected:
    TCustomXLSItem* find(std::uint32_t key) const { return index_.Find(key); }
    // Destroys the previous transient item and keeps this one.
    TCustomXLSItem& keep_transient(std::unique_ptr<TCustomXLSItem> item);
    // Appends an item as registered at once (moves and copies, which must not pass through the
    // transient slot).
    TCustomXLSItem& add_registered(std::unique_ptr<TCustomXLSItem> item);

private:
    TSheet* sheet_;
    TFormatContext* context_;
    std::vector<std::unique_ptr<TCustomXLSItem>> items_;
    ItemIndex index_;
    std::unique_ptr<TCustomXLSItem> transient_;
    bool suspended_ = false;
};

}  // namespace xls
