// TEasyStream: the growable in-memory byte stream of record bodies.
#include "xls/basics/easy_stream.hpp"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/byte_order.hpp"

namespace xls {

namespace {

// Copies [first, last) over the data at the position, growing the data; a position beyond the end
// leaves zeros before the bytes. Returns the position after them.
template <typename Iterator>
std::size_t write_at(std::vector<std::uint8_t>& data, std::size_t position, Iterator first, Iterator last) {
    const auto count = static_cast<std::size_t>(std::distance(first, last));
    if (count == 0) return position;
    // After a saturated Seek the position can be the largest size_t, so position + count could
    // wrap. This check throws std::length_error instead of writing at a wrapped offset.
    if (count > std::numeric_limits<std::size_t>::max() - position) {
        throw std::length_error("TEasyStream: a write of " + std::to_string(count) + " bytes at position " +
                                std::to_string(position) + " passes the largest size");
    }
    const std::size_t end = position + count;
    // resize zero-fills new bytes, so a gap before the write reads as zeros: with size 2 and
    // position 5, writing one byte gives size 6 with bytes 2..4 zero.
    if (end > data.size()) data.resize(end);
    // The cast lets the same helper copy the chars of a string_view as raw bytes.
    std::transform(first, last, data.begin() + static_cast<std::ptrdiff_t>(position),
                   [](auto b) { return static_cast<std::uint8_t>(b); });
    return end;
}

}  // namespace

TEasyStream::TEasyStream(std::vector<std::uint8_t> bytes) : data_(std::move(bytes)) {}

std::size_t TEasyStream::Remaining() const {
    // Seek may leave the position past the end, where plain subtraction would wrap.
    return position_ < data_.size() ? data_.size() - position_ : 0;
}

std::size_t TEasyStream::Seek(std::int64_t offset, SeekFrom origin) {
    std::size_t base = 0;
    if (origin == SeekFrom::Current) base = position_;
    if (origin == SeekFrom::End) base = data_.size();
    if (offset < 0) {
        // Negating INT64_MIN directly overflows. Computing -(offset + 1) + 1 in unsigned
        // arithmetic gives 2^63 for it.
        const auto back = static_cast<std::uint64_t>(-(offset + 1)) + 1;  // no overflow at INT64_MIN
        position_ = back >= base ? 0 : base - static_cast<std::size_t>(back);
    } else {
        const auto forward = static_cast<std::uint64_t>(offset);
        const std::size_t room = std::numeric_limits<std::size_t>::max() - base;
        // The position saturates at the largest size_t instead of wrapping. A later write there
        // throws in write_at, and a read there returns nothing.
        position_ = forward > room ? std::numeric_limits<std::size_t>::max()
                                   : base + static_cast<std::size_t>(forward);
    }
    return position_;
}

void TEasyStream::SetSize(std::size_t size) {
    data_.resize(size);
    position_ = std::min(position_, size);
}

void TEasyStream::Clear() {
    data_.clear();
    position_ = 0;
}

std::size_t TEasyStream::Read(std::span<std::uint8_t> out) {
    const std::size_t count = std::min(out.size(), Remaining());
    // With the position past the end, data_.begin() + position_ would point outside the vector, so
    // the zero case returns before forming it.
    if (count == 0) return 0;
    std::copy_n(data_.begin() + static_cast<std::ptrdiff_t>(position_), count, out.begin());
    position_ += count;
    return count;
}

void TEasyStream::Write(std::span<const std::uint8_t> bytes) {
    position_ = write_at(data_, position_, bytes.begin(), bytes.end());
}

bool TEasyStream::ReadByte(std::uint8_t& value) {
    // The zero-filled buffer leaves the missing high bytes zero on a short read at the end. Even
    // when false is returned, value is set and the position advances by the bytes that were read.
    std::array<std::uint8_t, 1> bytes{};
    const bool full = Read(bytes) == bytes.size();
    value = bytes[0];
    return full;
}

bool TEasyStream::ReadWord(std::uint16_t& value) {
    std::array<std::uint8_t, 2> bytes{};
    const bool full = Read(bytes) == bytes.size();
    value = platform::load_le16(bytes);
    return full;
}

bool TEasyStream::ReadDWord(std::uint32_t& value) {
    std::array<std::uint8_t, 4> bytes{};
    const bool full = Read(bytes) == bytes.size();
    value = platform::load_le32(bytes);
    return full;
}

bool TEasyStream::ReadDouble(double& value) {
    std::array<std::uint8_t, 8> bytes{};
    const bool full = Read(bytes) == bytes.size();
    value = platform::load_le_double(bytes);
    return full;
}

bool TEasyStream::ReadBytes(std::size_t count, std::string& out) {
    // out is emptied first, so a false return leaves it empty.
    out.clear();
    if (Remaining() < count) return false;
    const auto first = data_.begin() + static_cast<std::ptrdiff_t>(position_);
    out.assign(first, first + static_cast<std::ptrdiff_t>(count));
    position_ += count;
    return true;
}

bool TEasyStream::ReadBytes(std::span<std::uint8_t> out) {
    if (Remaining() < out.size()) return false;
    // The Remaining check guarantees that Read fills the whole span.
    Read(out);
    return true;
}

void TEasyStream::WriteByte(std::uint8_t value) {
    Write(std::span<const std::uint8_t>(&value, 1));
}

void TEasyStream::WriteWord(std::uint16_t value) {
    std::array<std::uint8_t, 2> bytes{};
    platform::store_le16(bytes, value);
    Write(bytes);
}

void TEasyStream::WriteDWord(std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    platform::store_le32(bytes, value);
    Write(bytes);
}

void TEasyStream::WriteDouble(double value) {
    std::array<std::uint8_t, 8> bytes{};
    platform::store_le_double(bytes, value);
    Write(bytes);
}

void TEasyStream::WriteBytes(std::string_view bytes) {
    position_ = write_at(data_, position_, bytes.begin(), bytes.end());
}

std::vector<std::uint8_t> TEasyStream::TakeData() {
    std::vector<std::uint8_t> out = std::move(data_);
    // Clear gives the moved-from vector a known empty state and resets the position to 0.
    Clear();
    return out;
}

}  // namespace xls
