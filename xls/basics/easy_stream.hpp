// TEasyStream: the growable in-memory byte stream in which every record body is built and parsed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

enum class SeekFrom { Begin, Current, End };

class TEasyStream {
public:
    TEasyStream() = default;
    explicit TEasyStream(std::vector<std::uint8_t> bytes);

    std::size_t Size() const { return data_.size(); }
    std::size_t Position() const { return position_; }
    // size - position, 0 when the position lies beyond the end.
    std::size_t Remaining() const;
    // Positions beyond the end are allowed (a later write fills the gap with zeros); a position before
    // the start becomes 0. Returns the new position.
    std::size_t Seek(std::int64_t offset, SeekFrom origin);
    std::size_t Skip(std::int64_t count) { return Seek(count, SeekFrom::Current); }
    void SetSize(std::size_t size);  // cuts or zero-extends; the position stays unless it lay beyond
    void Clear();                    // size and position 0

    // Reads up to out.size() bytes at the position; returns how many were read.
    std::size_t Read(std::span<std::uint8_t> out);
    void Write(std::span<const std::uint8_t> bytes);

    // Typed reads, little-endian: true when the full width was read. At the end of the data they read
    // what is left (zero-extended into value) and return false; they never raise.
    bool ReadByte(std::uint8_t& value);
    bool ReadWord(std::uint16_t& value);
    bool ReadDWord(std::uint32_t& value);
    bool ReadDouble(double& value);
    // Reads count bytes into a byte string; reads nothing and returns false when fewer remain.
    bool ReadBytes(std::size_t count, std::string& out);
    bool ReadBytes(std::span<std::uint8_t> out);

    void WriteByte(std::uint8_t value);
    void WriteWord(std::uint16_t value);
    void WriteDWord(std::uint32_t value);
    void WriteDouble(double value);
    void WriteBytes(std::string_view bytes);
    void WriteBytes(std::span<const std::uint8_t> bytes) { Write(bytes); }

    std::span<const std::uint8_t> Bytes() const { return data_; }
    const std::vector<std::uint8_t>& Data() const { return data_; }
    std::vector<std::uint8_t> TakeData();  // moves the bytes out and clears the stream

private:
    std::vector<std::uint8_t> data_;
    std::size_t position_ = 0;
};

}  // namespace xls
