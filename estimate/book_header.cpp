// Price-book headers: layout, scrambling and the validity check.
#include "estimate/book_header.hpp"

#include <algorithm>
#include <string_view>

#include "platform/byte_order.hpp"

namespace estimate {
namespace {

// The first eight bytes of every header must equal these; the clear key follows at 8, the
// scrambled body at 12.
constexpr std::array<std::uint8_t, 8> kSignature = {'Q', 'B', 'O', 'O', 'K', 0x1A, 0x01, 0x00};
constexpr std::size_t kKeyOffset = 8;
constexpr std::size_t kBodyOffset = 12;
constexpr std::size_t kBodySize = kBookHeaderSize - kBodyOffset;  // 1012, the last 4 the checksum

// Offsets inside the plain body.
constexpr std::size_t kKind = 0, kKindSize = 32;
// Fields sit back to back: book code at 34 + 32 = 66, year (2 bytes) at 82, month and day one byte
// each, number (4) at 86, block (32) at 90, four integers (16) at 122, three small values (6) at
// 138, title (256) at 144 ending at 400; the rest up to the checksum stays zero.
constexpr std::size_t kCode = 32;
constexpr std::size_t kFlags = 33;
constexpr std::size_t kClassification = 34, kClassificationSize = 32;
constexpr std::size_t kBookCode = 66, kBookCodeSize = 16;
constexpr std::size_t kYear = 82;
constexpr std::size_t kMonth = 84;
constexpr std::size_t kDay = 85;
constexpr std::size_t kNumber = 86;
constexpr std::size_t kBlock = 90;
constexpr std::size_t kIntegers = 122;
constexpr std::size_t kSmall = 138;
constexpr std::size_t kTitle = 144, kTitleSize = 256;
// 1012 - 4 = 1008, so the checksum covers body bytes 0 to 1007.
constexpr std::size_t kChecksum = kBodySize - 4;

// The key stream: the high bytes of a 32-bit linear congruential generator seeded with the key.
void scramble(std::span<std::uint8_t> body, std::uint32_t key) {
    // The same XOR stream undoes itself, so one function both scrambles in EncodeBookHeader and
    // unscrambles in DecodeBookHeader; the state steps once per byte and bits 16 to 23 are used.
    std::uint32_t state = key;
    for (std::uint8_t& b : body) {
        state = state * 1103515245u + 12345u;
        b = static_cast<std::uint8_t>(b ^ (state >> 16));
    }
}

// An empty input gives 1; a single zero byte gives a = 1, b = 1, so 0x00010001.
std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : bytes) {
        a = (a + byte) % 65521u;
        b = (b + a) % 65521u;
    }
    return (b << 16) | a;
}

void put_text(std::span<std::uint8_t> body, std::size_t offset, std::size_t size, const std::string& text) {
    // No terminator is written: the zero-filled buffer supplies it, and a longer text is cut, e.g.
    // 40 bytes of kind keep 31.
    const std::size_t n = std::min(text.size(), size - 1);  // room for the terminating zero
    std::copy_n(text.begin(), n, body.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::optional<std::string> get_text(std::span<const std::uint8_t> body, std::size_t offset,
                                    std::size_t size) {
    const auto field = body.subspan(offset, size);
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    // A field with no zero byte inside its size is refused, which fails the whole decode.
    if (end == field.end()) return std::nullopt;
    return std::string(field.begin(), end);
}

}  // namespace

// The checksum is taken over the plain body and then scrambled along with it; the key stays in
// clear so DecodeBookHeader can rebuild the stream.
std::vector<std::uint8_t> EncodeBookHeader(const BookHeader& header, std::uint32_t key) {
    std::vector<std::uint8_t> bytes(kBookHeaderSize, 0);
    std::copy(kSignature.begin(), kSignature.end(), bytes.begin());
    platform::store_le32(std::span(bytes).subspan(kKeyOffset, 4), key);
    const std::span<std::uint8_t> body = std::span(bytes).subspan(kBodyOffset, kBodySize);
    put_text(body, kKind, kKindSize, header.kind);
    body[kCode] = header.code;
    body[kFlags] = header.flags;
    put_text(body, kClassification, kClassificationSize, header.classification);
    put_text(body, kBookCode, kBookCodeSize, header.book_code);
    platform::store_le16(body.subspan(kYear, 2), header.year);
    body[kMonth] = header.month;
    body[kDay] = header.day;
    platform::store_le32(body.subspan(kNumber, 4), static_cast<std::uint32_t>(header.number));
    std::copy(header.block.begin(), header.block.end(), body.begin() + kBlock);
    for (std::size_t i = 0; i < 4; ++i) {
        platform::store_le32(body.subspan(kIntegers + 4 * i, 4),
                             static_cast<std::uint32_t>(header.integers[i]));
    }
    for (std::size_t i = 0; i < 3; ++i)
        platform::store_le16(body.subspan(kSmall + 2 * i, 2), header.small[i]);
    put_text(body, kTitle, kTitleSize, header.title);
    platform::store_le32(body.subspan(kChecksum, 4), adler32(body.first(kChecksum)));
    scramble(body, key);
    return bytes;
}

std::optional<BookHeader> DecodeBookHeader(std::span<const std::uint8_t> bytes) {
    // Shorter input is refused; bytes beyond 1024 are ignored. The body is copied so the caller's
    // bytes stay untouched while it is unscrambled.
    if (bytes.size() < kBookHeaderSize) return std::nullopt;
    if (!std::equal(kSignature.begin(), kSignature.end(), bytes.begin())) return std::nullopt;
    const std::uint32_t key = platform::load_le32(bytes.subspan(kKeyOffset, 4));
    std::array<std::uint8_t, kBodySize> plain{};
    std::copy_n(bytes.begin() + kBodyOffset, kBodySize, plain.begin());
    const std::span<std::uint8_t> body(plain);
    scramble(body, key);
    // Any altered byte of the body or key shows up here, as the unscrambled checksum no longer
    // matches.
    if (platform::load_le32(body.subspan(kChecksum, 4)) != adler32(body.first(kChecksum)))
        return std::nullopt;

    BookHeader header;
    const auto kind = get_text(body, kKind, kKindSize);
    const auto classification = get_text(body, kClassification, kClassificationSize);
    const auto book_code = get_text(body, kBookCode, kBookCodeSize);
    const auto title = get_text(body, kTitle, kTitleSize);
    if (!kind || !classification || !book_code || !title) return std::nullopt;
    header.kind = *kind;
    header.classification = *classification;
    header.book_code = *book_code;
    header.title = *title;
    header.code = body[kCode];
    header.flags = body[kFlags];
    header.year = platform::load_le16(body.subspan(kYear, 2));
    header.month = body[kMonth];
    header.day = body[kDay];
    // Month and day are checked by range only, each on its own.
    if (header.month < 1 || header.month > 12 || header.day < 1 || header.day > 31) return std::nullopt;
    // Number and integers are stored as unsigned 32-bit values and cast back, so negative values
    // survive the round trip.
    header.number = static_cast<std::int32_t>(platform::load_le32(body.subspan(kNumber, 4)));
    std::copy_n(body.begin() + kBlock, 32, header.block.begin());
    for (std::size_t i = 0; i < 4; ++i) {
        header.integers[i] =
            static_cast<std::int32_t>(platform::load_le32(body.subspan(kIntegers + 4 * i, 4)));
    }
    for (std::size_t i = 0; i < 3; ++i)
        header.small[i] = platform::load_le16(body.subspan(kSmall + 2 * i, 2));
    return header;
}

}  // namespace estimate
