// TVirtualDataTable: the deduplicating store of the font and XF tables, an ordered list of byte-string
// records with a hash index over their contents.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

class TVirtualDataTable {
public:
    static constexpr std::size_t kDefaultBucketCount = 16383;

    // A bucket count of 0 raises std::invalid_argument "Bad hash table size !".
    explicit TVirtualDataTable(std::size_t bucket_count = kDefaultBucketCount);

    // Position of the first record equal to bytes; appends bytes when none is.
    std::int32_t FindOrAdd(std::string_view bytes);
    // Position of the first equal record, or -1.
    std::int32_t Find(std::string_view bytes) const;
    // Appends without looking; returns the new last position.
    std::int32_t Add(std::string_view bytes);
    // Raises std::out_of_range for a position outside 0..Count()-1.
    const std::string& Get(std::int32_t position) const;
    std::int32_t Count() const { return static_cast<std::int32_t>(records_.size()); }
    void Clear();

private:
    std::size_t bucket_of(std::string_view bytes) const;

    std::vector<std::string> records_;
    std::vector<std::vector<std::int32_t>> buckets_;
};

}  // namespace xls
