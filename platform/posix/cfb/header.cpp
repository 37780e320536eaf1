// Reading and writing the 512-byte header of a compound document.
#include "platform/posix/cfb/header.hpp"

#include <algorithm>
#include <string>

#include "platform/byte_order.hpp"

namespace platform::cfb {
namespace {

// Formats bytes for error messages as two upper-case hex digits each, separated by spaces: {0xFE,
// 0xFF} gives "FE FF".
std::string hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        if (!out.empty()) out += ' ';
        // The high nibble, then the low one, index the digit string.
        out += "0123456789ABCDEF"[b >> 4];
        out += "0123456789ABCDEF"[b & 0xF];
    }
    return out;
}

}  // namespace

// The size is checked first, so every field below is read from a header that exists. All fields
// are loaded before any is checked. The checks then run in order (byte order, version, sector
// shift, mini sector shift, cutoff), and the first failure raises Error.
Header parse_header(std::span<const std::uint8_t> bytes, std::uint64_t document_size) {
    if (document_size < kHeaderSize)
        throw Error("expected a compound document of at least " + std::to_string(kHeaderSize) +
                    " bytes (its header), found " + std::to_string(document_size) + " bytes");
    // Compares the first bytes of the span with kSignature. The message shows both in hex.
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin()))
        throw Error("expected the compound document signature " + hex(kSignature) + " at offset 0, found " +
                    hex(bytes.first(kSignature.size())));
    Header h;
    h.minor_version = load_le16(bytes.subspan(0x18));
    h.major_version = load_le16(bytes.subspan(0x1A));
    const std::uint16_t byte_order = load_le16(bytes.subspan(0x1C));
    h.sector_shift = load_le16(bytes.subspan(0x1E));
    h.mini_sector_shift = load_le16(bytes.subspan(0x20));
    h.directory_sectors = load_le32(bytes.subspan(0x28));
    h.fat_sectors = load_le32(bytes.subspan(0x2C));
    h.first_directory_sector = load_le32(bytes.subspan(0x30));
    h.transaction_signature = load_le32(bytes.subspan(0x34));
    h.mini_stream_cutoff = load_le32(bytes.subspan(0x38));
    h.first_mini_fat_sector = load_le32(bytes.subspan(0x3C));
    h.mini_fat_sectors = load_le32(bytes.subspan(0x40));
    h.first_difat_sector = load_le32(bytes.subspan(0x44));
    h.difat_sectors = load_le32(bytes.subspan(0x48));
    for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) h.difat[i] = load_le32(bytes.subspan(0x4C + 4 * i));

    // The mark is read little-endian, so it equals FFFE only when the stored bytes are FE FF. The
    // message shows the raw bytes.
    if (byte_order != 0xFFFE)
        throw Error("expected the byte order mark FFFE at offset 28 of the header, found " +
                    hex(bytes.subspan(0x1C, 2)));
    // Computed before the version check but used only after it passes: shift 9 gives 512-byte
    // sectors for version 3, and 12 gives 4096 for version 4.
    const std::uint16_t expected_shift = h.major_version == 3 ? 9 : 12;
    if (h.major_version != 3 && h.major_version != 4)
        throw Error("expected a compound document of version 3 or 4, found version " +
                    std::to_string(h.major_version));
    if (h.sector_shift != expected_shift)
        throw Error("expected a sector shift of " + std::to_string(expected_shift) + " in a version " +
                    std::to_string(h.major_version) + " header, found " + std::to_string(h.sector_shift));
    if (h.mini_sector_shift != 6)
        throw Error("expected a mini sector shift of 6 in the header, found " +
                    std::to_string(h.mini_sector_shift));
    // The reader places streams below kMiniStreamCutoff in the mini stream, so a header with any
    // other cutoff is refused.
    if (h.mini_stream_cutoff != kMiniStreamCutoff)
        throw Error("expected a mini stream cutoff of 4096 bytes in the header, found " +
                    std::to_string(h.mini_stream_cutoff));
    return h;
}

// out must hold at least 512 bytes. Zeroing them first leaves the bytes not written below at zero,
// such as 0x22 to 0x27. The signature and the byte-order mark are written whatever the Header
// holds.
void store_header(const Header& h, std::span<std::uint8_t> out) {
    std::fill(out.begin(), out.begin() + kHeaderSize, std::uint8_t{0});
    std::copy(kSignature.begin(), kSignature.end(), out.begin());
    store_le16(out.subspan(0x18), h.minor_version);
    store_le16(out.subspan(0x1A), h.major_version);
    store_le16(out.subspan(0x1C), 0xFFFE);
    store_le16(out.subspan(0x1E), h.sector_shift);
    store_le16(out.subspan(0x20), h.mini_sector_shift);
    store_le32(out.subspan(0x28), h.directory_sectors);
    store_le32(out.subspan(0x2C), h.fat_sectors);
    store_le32(out.subspan(0x30), h.first_directory_sector);
    store_le32(out.subspan(0x34), h.transaction_signature);
    store_le32(out.subspan(0x38), h.mini_stream_cutoff);
    store_le32(out.subspan(0x3C), h.first_mini_fat_sector);
    store_le32(out.subspan(0x40), h.mini_fat_sectors);
    store_le32(out.subspan(0x44), h.first_difat_sector);
    store_le32(out.subspan(0x48), h.difat_sectors);
    // 109 entries of 4 bytes from 0x4C fill the header exactly up to 0x4C + 436 = 512.
    for (std::size_t i = 0; i < kHeaderDifatEntries; ++i) store_le32(out.subspan(0x4C + 4 * i), h.difat[i]);
}

}  // namespace platform::cfb
