// TBIFFStream and TBIFFRecord: BIFF8 records over a compound-document stream, moved through 1024-byte
// blocks so that the RC4 encryption of [MS-OFFCRYPTO] 2.3.6 can be applied block by block.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xls/basics/easy_stream.hpp"
#include "xls/biff/rc4_encryption.hpp"

namespace xls {

class TCFileStream;

// One record: its type and its data; the data length is the size of the data.
// A number as upper-case hexadecimal digits, digits long, as the reading errors name types and offsets.
std::string hex_digits(std::uint32_t value, std::size_t digits);

class TBIFFRecord {
public:
    std::uint16_t Type() const { return type_; }
    void SetType(std::uint16_t type) { type_ = type; }
    // The length written into the record header; WriteRecord refuses data over 65535 bytes.
    std::size_t DataLength() const { return data_.Size(); }
    TEasyStream& Data() { return data_; }
    const TEasyStream& Data() const { return data_; }
    // Type and data at once, the data positioned at 0.
    void Assign(std::uint16_t type, std::span<const std::uint8_t> data);

private:
    std::uint16_t type_ = 0;
    TEasyStream data_;
};

// A stream is used either for reading (ReadRecord) or for writing (WriteRecord, Flush), not both.
// When encrypting, record headers stay in clear, and so does the data of the records [MS-XLS] 2.2.10
// never encrypts (BOF, FILEPASS, INTERFACEHDR, USREXCL, FILELOCK, RRDINFO, RRDHEAD) and the substream
// position at the start of BOUNDSHEET, in both directions.
class TBIFFStream {
public:
    static constexpr std::size_t kBlockSize = kRc4BlockSize;
    static constexpr std::size_t kMaxDataLength = 0xFFFF;

    explicit TBIFFStream(TCFileStream& source);
    TBIFFStream(const TBIFFStream&) = delete;
    TBIFFStream& operator=(const TBIFFStream&) = delete;

    TBIFFRecord& Record() { return record_; }
    const TBIFFRecord& Record() const { return record_; }

    // Back to the start of the source for reading, as a new stream: source position 0, no block loaded,
    // block index -1, no key (the reader meets FILEPASS again).
    void Rewind();
    std::uint32_t StreamSize();
    // The source position as far as blocks have taken it: the end of the loaded block when reading
    // (bytes read ahead not counted), the end of the last written block when writing.
    std::uint32_t StreamPosition();

    // Reads the next record into Record(), its data positioned at 0. False at the end of the stream,
    // at a record type of 0 while StopAtZeroType() holds (the zero padding after the last EOF), and when
    // the stream ends inside a record; Truncated() tells the last case apart. Zero padding cut short by
    // the end of the stream is the end, not a truncated record.
    bool ReadRecord();
    // On by default. Off, a record of type 0 is read like any other, its length taken from its header,
    // so that a reader that knows where its substreams end can skip one inside them: msoffcrypto-tool
    // turns FILEPASS into such a record when it decrypts a workbook.
    bool StopAtZeroType() const { return stop_at_zero_type_; }
    void SetStopAtZeroType(bool stop) { stop_at_zero_type_ = stop; }
    // True when the last ReadRecord failed because the stream ended inside a record header or inside the
    // data its length announced.
    bool Truncated() const { return truncated_; }
    // The offset in the stream of the header of the record last read (or of the one it failed to read).
    std::uint32_t RecordOffset() const { return record_offset_; }

    // Writes Record() through the block buffer; a full block goes to the source at its position. Raises
    // std::out_of_range for data over 65535 bytes.
    void WriteRecord();
    // Writes the current block, whole, when it holds any byte; the bytes after the last record are zeros
    // and stay in clear also when encrypting.
    void Flush();

    // Stores the key material and encrypts every record written from now on; what was written before
    // stays in clear.
    void SetKey(const Rc4Key& intermediate_key);
    // As SetKey, for reading: the data of every later record is decrypted, including the rest of the
    // block already loaded (the records after FILEPASS).
    void SetKeyAndDecrypt(const Rc4Key& intermediate_key);
    bool Encrypting() const { return encrypting_; }

    // The number of the current block in the stream, -1 before the first.
    std::int32_t BlockIndex() const { return block_index_; }

private:
    bool load_block();
    // Refills the read-ahead from the source; false when the source has nothing more.
    bool fill_read_ahead();
    void decrypt_block();
    // Copies bytes of the stream into out, loading blocks as needed; the first clear_count bytes come
    // from the block as stored, the rest, when encrypting, from the decrypted block. Returns the count
    // copied, short only at the end of the stream.
    std::size_t take(std::span<std::uint8_t> out, std::size_t clear_count);
    // Appends bytes to the block being assembled, the first clear_count marked to stay in clear.
    void put(std::span<const std::uint8_t> bytes, std::size_t clear_count);
    void write_block();

    TCFileStream& source_;
    TBIFFRecord record_;
    bool encrypting_ = false;
    Rc4Key intermediate_key_{};
    bool block_loaded_ = false;
    std::array<std::uint8_t, kBlockSize> plain_block_{};
    std::array<std::uint8_t, kBlockSize> cipher_block_{};
    std::array<std::uint8_t, kBlockSize> clear_marks_{};
    std::int32_t block_index_ = -1;
    std::uint32_t block_position_ = 0;
    // Bytes of the loaded block that came from the source (below 1024 only in the last block).
    std::uint32_t block_length_ = 0;
    bool truncated_ = false;
    std::uint32_t record_offset_ = 0;
    std::uint32_t next_record_offset_ = 0;
    bool stop_at_zero_type_ = true;
    // Reading asks the source for many blocks at a time; blocks are still cut at every 1024 bytes of
    // the stream and keyed by their own number. Allocated on the first read.
    std::vector<std::uint8_t> read_ahead_;
    std::size_t ahead_length_ = 0;
    std::size_t ahead_position_ = 0;
};

}  // namespace xls
