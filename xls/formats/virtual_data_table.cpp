// TVirtualDataTable: records in order of addition, found through a CRC-32 hash of their bytes.
#include "xls/formats/virtual_data_table.hpp"

#include <array>
#include <stdexcept>

namespace xls {
namespace {

// Builds at compile time the 256-entry lookup table for the reflected CRC-32 polynomial
// 0xEDB88320.
constexpr std::array<std::uint32_t, 256> make_crc_table() {
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        // Eight shifts for each byte value; when the low bit is set, the polynomial is XORed in
        // after the shift.
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}
constexpr std::array<std::uint32_t, 256> kCrcTable = make_crc_table();

// The table-driven CRC-32 update from 0x0FFFFFFF without the final inversion: only a spread of the
// records over the buckets is needed, not a standard checksum.
std::uint32_t record_hash(std::string_view bytes) {
    std::uint32_t crc = 0x0FFFFFFFu;
    for (char ch : bytes) crc = kCrcTable[(crc ^ static_cast<std::uint8_t>(ch)) & 0xFFu] ^ (crc >> 8);
    return crc;
}

}  // namespace

TVirtualDataTable::TVirtualDataTable(std::size_t bucket_count) {
    // A zero bucket count would make the modulo in bucket_of divide by zero.
    if (bucket_count == 0) throw std::invalid_argument("Bad hash table size !");
    buckets_.resize(bucket_count);
}

std::size_t TVirtualDataTable::bucket_of(std::string_view bytes) const {
    return record_hash(bytes) % buckets_.size();
}

std::int32_t TVirtualDataTable::Find(std::string_view bytes) const {
    // Positions enter each bucket in ascending order because Add appends, so the first match is
    // the lowest position holding these bytes.
    for (std::int32_t position : buckets_[bucket_of(bytes)]) {
        // Different records can hash to the same bucket, so the full bytes are compared.
        if (records_[static_cast<std::size_t>(position)] == bytes) return position;
    }
    return -1;
}

std::int32_t TVirtualDataTable::Add(std::string_view bytes) {
    const auto position = static_cast<std::int32_t>(records_.size());
    records_.emplace_back(bytes);
    // Add never checks for an equal record, so duplicates can share a bucket; Find then returns
    // the earlier one.
    buckets_[bucket_of(bytes)].push_back(position);
    return position;
}

std::int32_t TVirtualDataTable::FindOrAdd(std::string_view bytes) {
    const std::int32_t found = Find(bytes);
    return found >= 0 ? found : Add(bytes);
}

const std::string& TVirtualDataTable::Get(std::int32_t position) const {
    if (position < 0 || position >= Count()) {
        throw std::out_of_range("record position " + std::to_string(position) + " outside the table of " +
                                std::to_string(Count()) + " records");
    }
    return records_[static_cast<std::size_t>(position)];
}

void TVirtualDataTable::Clear() {
    records_.clear();
    // The bucket count stays the same, and positions restart at 0 with the next Add.
    for (auto& bucket : buckets_) bucket.clear();
}

}  // namespace xls
