// The block buffer of the record stream: records are cut into 1024-byte blocks on writing and put
// together from them on reading, with each block encrypted or decrypted under its own RC4 key.
#include "xls/biff/biff_stream.hpp"

#include <algorithm>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/rc4.hpp"
#include "xls/storage/cfile.hpp"

namespace xls {
namespace {

constexpr std::size_t kHeaderSize = 4;
// Blocks the source is asked for at a time when reading.
constexpr std::size_t kReadAheadBlocks = 32;

// Data bytes at the start of a record that stay in clear in an encrypted stream ([MS-XLS] 2.2.10):
// all of BOF, FILEPASS, USREXCL, FILELOCK, INTERFACEHDR, RRDINFO and RRDHEAD, and the substream
// position of BOUNDSHEET. The key stream runs over them all the same.
std::size_t clear_data_count(std::uint16_t type, std::size_t length) {
    switch (type) {
        case kBOF:
        case kFILEPASS:
        case kUSREXCL:
        case kFILELOCK:
        case kINTERFACEHDR:
        case kRRDINFO:
        case kRRDHEAD:
            return length;
        case kBOUNDSHEET:
            return std::min<std::size_t>(length, 4);
        default:
            return 0;
    }
}

}  // namespace

std::string hex_digits(std::uint32_t value, std::size_t digits) {
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string text(digits, '0');
    for (std::size_t i = 0; i < digits && i < 8; ++i)
        text[digits - 1 - i] = kDigits[(value >> (4 * i)) & 0xFu];
    return text;
}

void TBIFFRecord::Assign(std::uint16_t type, std::span<const std::uint8_t> data) {
    type_ = type;
    data_ = TEasyStream(std::vector<std::uint8_t>(data.begin(), data.end()));
}

TBIFFStream::TBIFFStream(TCFileStream& source) : source_(source) {}

void TBIFFStream::Rewind() {
    source_.SeekTo(0);
    // The stream reads from the start as a new one: in clear until FILEPASS sets the key again.
    encrypting_ = false;
    intermediate_key_.fill(0);
    block_loaded_ = false;
    block_index_ = -1;
    block_position_ = 0;
    block_length_ = 0;
    truncated_ = false;
    record_offset_ = 0;
    next_record_offset_ = 0;
    ahead_length_ = 0;
    ahead_position_ = 0;
    plain_block_.fill(0);
    cipher_block_.fill(0);
    clear_marks_.fill(0);
}

std::uint32_t TBIFFStream::StreamSize() {
    return source_.GetSize();
}

std::uint32_t TBIFFStream::StreamPosition() {
    return source_.GetPosition() - static_cast<std::uint32_t>(ahead_length_ - ahead_position_);
}

void TBIFFStream::SetKey(const Rc4Key& intermediate_key) {
    intermediate_key_ = intermediate_key;
    encrypting_ = true;
}

void TBIFFStream::SetKeyAndDecrypt(const Rc4Key& intermediate_key) {
    SetKey(intermediate_key);
    if (block_loaded_) decrypt_block();
}

bool TBIFFStream::fill_read_ahead() {
    // A short read is retried: the read-ahead then ends on a block boundary unless the stream ends
    // there, so block numbers keep matching stream offsets / 1024.
    if (read_ahead_.empty()) read_ahead_.resize(kReadAheadBlocks * kBlockSize);
    ahead_length_ = 0;
    ahead_position_ = 0;
    while (ahead_length_ < read_ahead_.size()) {
        const std::uint32_t n = source_.Read(read_ahead_.data() + ahead_length_,
                                             static_cast<std::uint32_t>(read_ahead_.size() - ahead_length_));
        if (n == 0) break;
        ahead_length_ += n;
    }
    return ahead_length_ > 0;
}

bool TBIFFStream::load_block() {
    if (ahead_position_ == ahead_length_ && !fill_read_ahead()) return false;
    const std::size_t got = std::min(kBlockSize, ahead_length_ - ahead_position_);
    std::copy_n(read_ahead_.begin() + static_cast<std::ptrdiff_t>(ahead_position_), got,
                plain_block_.begin());
    // The bytes past a short last block are zeros, as the block was zeroed before the read.
    std::fill(plain_block_.begin() + static_cast<std::ptrdiff_t>(got), plain_block_.end(), std::uint8_t{0});
    ahead_position_ += got;
    block_loaded_ = true;
    ++block_index_;
    block_position_ = 0;
    block_length_ = static_cast<std::uint32_t>(got);
    if (encrypting_) decrypt_block();
    return true;
}

void TBIFFStream::decrypt_block() {
    Rc4 cipher(derive_block_key(intermediate_key_, static_cast<std::uint32_t>(block_index_)));
    cipher.apply(plain_block_, cipher_block_);
}

std::size_t TBIFFStream::take(std::span<std::uint8_t> out, std::size_t clear_count) {
    if (!encrypting_) clear_count = out.size();
    std::size_t done = 0;
    while (done < out.size()) {
        if (!block_loaded_ || block_position_ == block_length_) {
            if (!load_block()) break;
        }
        const std::size_t n = std::min<std::size_t>(out.size() - done, block_length_ - block_position_);
        // The piece's bytes before clear_count come as stored, the rest decrypted.
        const std::size_t clear = done < clear_count ? std::min(n, clear_count - done) : 0;
        const auto at = static_cast<std::ptrdiff_t>(block_position_);
        std::copy_n(plain_block_.begin() + at, clear, out.begin() + static_cast<std::ptrdiff_t>(done));
        std::copy_n(cipher_block_.begin() + at + static_cast<std::ptrdiff_t>(clear), n - clear,
                    out.begin() + static_cast<std::ptrdiff_t>(done + clear));
        done += n;
        block_position_ += static_cast<std::uint32_t>(n);
    }
    return done;
}

bool TBIFFStream::ReadRecord() {
    truncated_ = false;
    record_offset_ = next_record_offset_;
    std::array<std::uint8_t, kHeaderSize> header{};
    const std::size_t type_bytes = take(std::span(header).first(2), 2);
    if (type_bytes == 0 || (type_bytes == 1 && header[0] == 0)) return false;  // an odd zero byte of padding
    const std::uint16_t type = platform::load_le16(header);
    if (type_bytes == 2 && type == 0 && stop_at_zero_type_)
        return false;  // the zero padding after the last EOF
    bool complete = type_bytes == 2 && take(std::span(header).subspan(2), 2) == 2;
    if (!complete && type_bytes == 2 && type == 0) return false;  // zero padding up to the stream's end
    // The record's buffer is used again, so that reading allocates only while records grow.
    std::vector<std::uint8_t> data = record_.Data().TakeData();
    if (complete) {
        const std::uint16_t length = platform::load_le16(std::span(header).subspan(2));
        data.resize(length);
        complete = take(data, clear_data_count(type, length)) == length;
    }
    if (!complete) {
        truncated_ = true;
        data.clear();
    }
    record_.SetType(complete ? type : 0);
    record_.Data() = TEasyStream(std::move(data));
    if (complete)
        next_record_offset_ = record_offset_ + static_cast<std::uint32_t>(kHeaderSize + record_.DataLength());
    return complete;
}

void TBIFFStream::WriteRecord() {
    const std::size_t length = record_.DataLength();
    if (length > kMaxDataLength)
        throw std::out_of_range("BIFF record 0x" + hex_digits(record_.Type(), 4) + " has " +
                                std::to_string(length) + " data bytes; a record holds at most 65535");
    std::array<std::uint8_t, kHeaderSize> header{};
    platform::store_le16(header, record_.Type());
    platform::store_le16(std::span(header).subspan(2), static_cast<std::uint16_t>(length));
    put(header, header.size());
    put(record_.Data().Bytes(), clear_data_count(record_.Type(), length));
}

void TBIFFStream::put(std::span<const std::uint8_t> bytes, std::size_t clear_count) {
    // Bytes written before the key was set are in clear and must stay so when their block is encrypted.
    if (!encrypting_) clear_count = bytes.size();
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t n = std::min<std::size_t>(bytes.size() - done, kBlockSize - block_position_);
        for (std::size_t i = 0; i < n; ++i) {
            plain_block_[block_position_ + i] = bytes[done + i];
            clear_marks_[block_position_ + i] = done + i < clear_count ? 1 : 0;
        }
        done += n;
        block_position_ += static_cast<std::uint32_t>(n);
        if (block_position_ == kBlockSize) write_block();
    }
}

void TBIFFStream::Flush() {
    if (block_position_ == 0) return;
    // The unused tail of the last block is written as zeros in clear: a reader that goes on after the
    // last EOF then meets the zero padding, not encrypted zeros that read as a random record header.
    std::fill(clear_marks_.begin() + block_position_, clear_marks_.end(), std::uint8_t{1});
    write_block();
}

void TBIFFStream::write_block() {
    // The RC4 block counter runs over the whole stream, record headers included, though headers stay in
    // clear; the block is always written whole.
    ++block_index_;
    const std::uint8_t* out = plain_block_.data();
    if (encrypting_) {
        Rc4 cipher(derive_block_key(intermediate_key_, static_cast<std::uint32_t>(block_index_)));
        cipher.apply(plain_block_, cipher_block_);
        for (std::size_t i = 0; i < kBlockSize; ++i)
            if (clear_marks_[i] != 0) cipher_block_[i] = plain_block_[i];
        out = cipher_block_.data();
    }
    const std::uint32_t written = source_.Write(out, static_cast<std::uint32_t>(kBlockSize));
    if (written != kBlockSize)
        throw std::runtime_error("Can not write block " + std::to_string(block_index_) + " to stream " +
                                 source_.Name() + ": " + std::to_string(written) + " of 1024 bytes written");
    plain_block_.fill(0);
    cipher_block_.fill(0);
    clear_marks_.fill(0);
    block_position_ = 0;
}

}  // namespace xls
