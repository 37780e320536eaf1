// TCFileStream: a stream of a compound document with 32-bit positions and typed little-endian writes.
#include <array>
#include <limits>

#include "platform/byte_order.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {
namespace {

// Positions are 32-bit; a position the platform reports beyond them is cut to the largest.
std::uint32_t to_position(std::uint64_t position) {
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(position, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

TCFileStream::TCFileStream(std::string name, std::unique_ptr<platform::StorageStream> stream)
    : TCFileItem(std::move(name)), stream_(std::move(stream)) {}

// A transfer that fails in the platform (IStream returns an error) transfers nothing: the count of 0
// is how Read and Write report it, and WriteBytes and the typed writes return false.
std::uint32_t TCFileStream::Read(std::uint8_t* buffer, std::uint32_t count) {
    if (!buffer || count == 0) return 0;
    try {
        return stream_->read(std::span(buffer, count));
    } catch (const platform::StorageError&) {
        last_failure_ = std::current_exception();
        return 0;
    }
}

std::uint32_t TCFileStream::Write(const std::uint8_t* buffer, std::uint32_t count) {
    if (!buffer || count == 0) return 0;
    try {
        return stream_->write(std::span(buffer, count));
    } catch (const platform::StorageError&) {
        last_failure_ = std::current_exception();
        return 0;
    }
}

std::uint32_t TCFileStream::Seek(std::int32_t offset, int origin) {
    if (origin < 0 || origin > 2) return GetPosition();
    const auto moved = stream_->seek(offset, static_cast<platform::SeekOrigin>(origin));
    return moved ? to_position(*moved) : GetPosition();
}

std::uint32_t TCFileStream::GetSize() {
    const std::uint32_t position = GetPosition();
    const std::uint32_t size = to_position(stream_->seek(0, platform::SeekOrigin::End).value_or(0));
    stream_->seek(position, platform::SeekOrigin::Begin);
    return size;
}

std::uint32_t TCFileStream::GetPosition() {
    return to_position(stream_->seek(0, platform::SeekOrigin::Current).value_or(0));
}

void TCFileStream::SeekTo(std::uint32_t position) {
    // Seek takes a signed 32-bit offset, so a target of 2 GB or more becomes negative and is not reached.
    if (Seek(static_cast<std::int32_t>(position), 0) != position) throw ECFileError(kCFileCannotSeek);
}

bool TCFileStream::WriteByte(std::uint8_t value) {
    return Write(&value, 1) == 1;
}

bool TCFileStream::WriteWord(std::uint16_t value) {
    std::array<std::uint8_t, 2> bytes{};
    platform::store_le16(bytes, value);
    return Write(bytes.data(), 2) == 2;
}

bool TCFileStream::WriteDWord(std::uint32_t value) {
    std::array<std::uint8_t, 4> bytes{};
    platform::store_le32(bytes, value);
    return Write(bytes.data(), 4) == 4;
}

bool TCFileStream::WriteBytes(const std::uint8_t* buffer, std::uint32_t count) {
    if (!buffer) return false;
    return count == 0 || Write(buffer, count) == count;
}

bool TCFileStream::ReadWord(std::uint16_t& value) {
    std::array<std::uint8_t, 2> bytes{};
    const std::uint32_t n = Read(bytes.data(), 2);
    value = platform::load_le16(bytes);
    return n == 2;
}

bool TCFileStream::ReadBytes(std::uint8_t* buffer, std::uint32_t count) {
    return Read(buffer, count) > 0;
}

}  // namespace xls
