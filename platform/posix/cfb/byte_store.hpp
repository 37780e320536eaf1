// The bytes a document lives on, with random access: a file or a byte array in memory (ILockBytes).
#pragma once

#include <cstdint>
#include <span>

namespace platform::cfb {

class ByteStore {
public:
    virtual ~ByteStore() = default;
    virtual std::uint64_t size() = 0;
    // Reads up to out.size() bytes at offset; fewer at the end of the store.
    virtual std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) = 0;
    // Writes at offset, growing the store; a gap reads as zeros.
    virtual void write_at(std::uint64_t offset, std::span<const std::uint8_t> in) = 0;
    // Cuts what an earlier, longer document left behind; a store that cannot be cut keeps it.
    virtual void truncate(std::uint64_t size) = 0;
    virtual void flush() = 0;
};

// Reads exactly out.size() bytes at offset; what lies beyond the end of the store reads as zeros.
std::size_t read_padded(ByteStore& store, std::uint64_t offset, std::span<std::uint8_t> out);

}  // namespace platform::cfb
