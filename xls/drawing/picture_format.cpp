// Picture files: type detection, natural size and the bytes a BLIP keeps of them.
#include "xls/drawing/picture_format.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/byte_order.hpp"
#include "platform/text_metrics.hpp"
#include "xls/drawing/drawing_records.hpp"

namespace xls {

namespace {

using Bytes = std::span<const std::uint8_t>;
namespace dr = drawing_records;

constexpr std::string_view kUnsupported = "Unsupported image file format";
constexpr std::string_view kInvalidJpeg = "Invalid JPEG file format";
constexpr std::size_t kMarkerSize = 10;      // eight 0xFF, the BLIP type, 0xFF
constexpr std::size_t kDibFileHeader = 14;   // BITMAPFILEHEADER
constexpr std::size_t kMetafileHeader = 34;  // [MS-ODRAW] 2.2.31 OfficeArtMetafileHeader
constexpr std::size_t kBlipUid = 16;
constexpr std::uint32_t kWmfPlaceableKey = 0x9AC6CDD7;
constexpr std::size_t kWmfPlaceableSize = 22;
constexpr std::size_t kEmfHeaderMin = 88;
constexpr std::uint32_t kEmfSignature = 0x464D4520;  // " EMF"
constexpr std::int64_t kEmuPerInch = 914400;

[[noreturn]] void unsupported() {
    throw std::runtime_error(std::string(kUnsupported));
}

bool has_text(Bytes file, std::size_t at, std::string_view text) {
    if (file.size() < at + text.size()) return false;
    return std::equal(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
}

bool has_marker(Bytes file, std::uint8_t type) {
    if (file.size() < kMarkerSize) return false;
    return std::all_of(file.begin(), file.begin() + 8, [](std::uint8_t b) { return b == 0xFF; }) &&
           file[8] == type && file[9] == 0xFF;
}

std::uint16_t be16(Bytes b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}
std::uint32_t be32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(be16(b, at)) << 16 | be16(b, at + 2);
}
std::int32_t le32s(Bytes b, std::size_t at) {
    return static_cast<std::int32_t>(platform::load_le32(b.subspan(at)));
}
std::int16_t le16s(Bytes b, std::size_t at) {
    return static_cast<std::int16_t>(platform::load_le16(b.subspan(at)));
}

std::vector<std::uint8_t> tail(Bytes file, std::size_t from) {
    return {file.begin() + static_cast<std::ptrdiff_t>(from), file.end()};
}

PictureData load_dib(Bytes file) {
    // BITMAPFILEHEADER, then a BITMAPCOREHEADER (16-bit sizes) or a BITMAPINFOHEADER and its successors.
    if (file.size() < kDibFileHeader + 12) unsupported();
    const auto header_size = platform::load_le32(file.subspan(kDibFileHeader));
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (header_size == 12) {
        width = le16s(file, kDibFileHeader + 4);
        height = le16s(file, kDibFileHeader + 6);
    } else if (header_size >= 40 && file.size() >= kDibFileHeader + 40) {
        width = le32s(file, kDibFileHeader + 4);
        height = le32s(file, kDibFileHeader + 8);  // negative for a top-down bitmap
    } else {
        unsupported();
    }
    if (width <= 0 || height == 0) unsupported();
    return {dr::kBlipDIB, static_cast<std::int32_t>(width), static_cast<std::int32_t>(std::abs(height)),
            tail(file, kDibFileHeader)};
}

PictureData load_png(Bytes file) {
    // Signature (8), then the IHDR chunk: length (4), "IHDR", width (4), height (4), big-endian.
    if (file.size() < 24 || !has_text(file, 12, "IHDR")) unsupported();
    const auto width = be32(file, 16);
    const auto height = be32(file, 20);
    if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX) unsupported();
    return {dr::kBlipPNG, static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), tail(file, 0)};
}

bool is_frame_header(std::uint8_t marker) {
    // SOF0..SOF15 are 0xC0..0xCF except DHT (0xC4), JPG (0xC8) and DAC (0xCC).
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

PictureData load_jpeg(Bytes file) {
    // Walk the marker segments from SOI to the first frame header; a 0xFF 0xCx pair inside a table or a
    // thumbnail is data, not a marker.
    std::size_t at = 2;
    while (true) {
        if (at + 2 > file.size() || file[at] != 0xFF) throw std::runtime_error(std::string(kInvalidJpeg));
        const std::uint8_t marker = file[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {  // segments without a length
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || at + 4 > file.size()) {
            throw std::runtime_error(std::string(kInvalidJpeg));
        }
        const std::uint16_t length = be16(file, at + 2);
        if (is_frame_header(marker)) {
            // Length (2), precision (1), height (2), width (2).
            if (length < 7 || at + 9 > file.size()) throw std::runtime_error(std::string(kInvalidJpeg));
            const std::uint16_t height = be16(file, at + 5);
            const std::uint16_t width = be16(file, at + 7);
            return {dr::kBlipJPEG, width, height, tail(file, 0)};
        }
        if (length < 2) throw std::runtime_error(std::string(kInvalidJpeg));
        at += 2 + std::size_t{length};
    }
}

std::int32_t to_pixels(std::int64_t units, std::int64_t units_per_inch) {
    const int dpi = platform::screen_pixels_per_inch();
    const auto pixels = std::llround(static_cast<double>(units) * dpi / static_cast<double>(units_per_inch));
    return static_cast<std::int32_t>(std::clamp<long long>(pixels, 1, INT32_MAX));
}

// The data as a zlib stream ([RFC1950]) of stored DEFLATE blocks ([RFC1951] 3.2.4): readers inflate
// metafile BLIPs whatever their compression byte says, and stored blocks need no compressor.
std::vector<std::uint8_t> zlib_stored(Bytes data) {
    constexpr std::size_t kBlock = 0xFFFF;
    std::vector<std::uint8_t> out{0x78, 0x01};
    std::size_t at = 0;
    do {
        const std::size_t count = std::min(kBlock, data.size() - at);
        const auto length = static_cast<std::uint16_t>(count);
        out.push_back(at + count == data.size() ? 0x01 : 0x00);  // BFINAL, BTYPE 00
        platform::append_le16(out, length);
        platform::append_le16(out, static_cast<std::uint16_t>(~length));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(at),
                   data.begin() + static_cast<std::ptrdiff_t>(at + count));
        at += count;
    } while (at < data.size());
    std::uint32_t a = 1;
    std::uint32_t b = 0;
    for (const std::uint8_t byte : data) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    const std::uint32_t adler = b << 16 | a;
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(adler >> shift));
    return out;
}

// The BLIP body of a metafile file ([MS-ODRAW] 2.2.24, 2.2.25, 2.2.31): identifier, metafile header
// with the bounds and the size in EMUs, then the data, DEFLATE-compressed (compression 0).
std::vector<std::uint8_t> metafile_body(Bytes data, const std::int32_t (&bounds)[4], std::int64_t emu_width,
                                        std::int64_t emu_height) {
    const std::vector<std::uint8_t> packed = zlib_stored(data);
    std::vector<std::uint8_t> body(kBlipUid + kMetafileHeader + packed.size(), 0);
    auto header = std::span(body).subspan(kBlipUid);
    platform::store_le32(header, static_cast<std::uint32_t>(data.size()));
    for (std::size_t i = 0; i < 4; ++i)
        platform::store_le32(header.subspan(4 + 4 * i), static_cast<std::uint32_t>(bounds[i]));
    platform::store_le32(header.subspan(20),
                         static_cast<std::uint32_t>(std::clamp<std::int64_t>(emu_width, 0, INT32_MAX)));
    platform::store_le32(header.subspan(24),
                         static_cast<std::uint32_t>(std::clamp<std::int64_t>(emu_height, 0, INT32_MAX)));
    platform::store_le32(header.subspan(28), static_cast<std::uint32_t>(packed.size()));
    header[32] = 0x00;  // DEFLATE
    header[33] = 0xFE;  // no filter
    std::copy(packed.begin(), packed.end(),
              body.begin() + static_cast<std::ptrdiff_t>(kBlipUid + kMetafileHeader));
    return body;
}

bool is_emf_file(Bytes file) {
    return file.size() >= kEmfHeaderMin && platform::load_le32(file) == 1 &&
           platform::load_le32(file.subspan(40)) == kEmfSignature;
}

bool is_placeable_wmf(Bytes file) {
    return file.size() >= kWmfPlaceableSize + 18 && platform::load_le32(file) == kWmfPlaceableKey;
}

PictureData load_emf_file(Bytes file) {
    // [MS-EMF] 2.3.4.2 header: Bounds (device units) at 8, Frame (0.01 mm) at 24.
    const std::int32_t bounds[4] = {le32s(file, 8), le32s(file, 12), le32s(file, 16), le32s(file, 20)};
    const std::int64_t frame_width = std::int64_t{le32s(file, 32)} - le32s(file, 24);
    const std::int64_t frame_height = std::int64_t{le32s(file, 36)} - le32s(file, 28);
    if (frame_width <= 0 || frame_height <= 0) unsupported();
    return {dr::kBlipEMF, to_pixels(frame_width, 2540), to_pixels(frame_height, 2540),
            metafile_body(file, bounds, frame_width * 360, frame_height * 360)};
}

PictureData load_wmf_file(Bytes file) {
    // Placeable header: key, handle, bounding box (4 x 16 bits, logical units), units per inch; the
    // BLIP keeps the metafile behind it ([MS-WMF] 2.3.2.3 META_PLACEABLE).
    const std::int32_t bounds[4] = {le16s(file, 6), le16s(file, 8), le16s(file, 10), le16s(file, 12)};
    const std::int64_t inch = platform::load_le16(file.subspan(14));
    const std::int64_t width = std::int64_t{bounds[2]} - bounds[0];
    const std::int64_t height = std::int64_t{bounds[3]} - bounds[1];
    if (inch == 0 || width <= 0 || height <= 0) unsupported();
    return {dr::kBlipWMF, to_pixels(width, inch), to_pixels(height, inch),
            metafile_body(file.subspan(kWmfPlaceableSize), bounds, width * kEmuPerInch / inch,
                          height * kEmuPerInch / inch)};
}

}  // namespace

PictureData load_picture(std::span<const std::uint8_t> file) {
    std::uint8_t type = 0;
    if (has_text(file, 0, "BM")) type = dr::kBlipDIB;
    if (has_text(file, 6, "JFIF")) type = dr::kBlipJPEG;
    if (has_text(file, 1, "PNG")) type = dr::kBlipPNG;
    if (has_marker(file, dr::kBlipWMF)) type = dr::kBlipWMF;
    if (has_marker(file, dr::kBlipEMF)) type = dr::kBlipEMF;
    switch (type) {
        case dr::kBlipDIB:
            return load_dib(file);
        case dr::kBlipJPEG:
            return load_jpeg(file);
        case dr::kBlipPNG:
            return load_png(file);
        case dr::kBlipWMF:
        case dr::kBlipEMF:
            // A metafile read from a workbook: its body is kept as it came; the size is not known.
            return {type, 1, 1, tail(file, kMarkerSize)};
        default:
            break;
    }
    if (is_emf_file(file)) return load_emf_file(file);
    if (is_placeable_wmf(file)) return load_wmf_file(file);
    unsupported();
}

}  // namespace xls
