// FORMAT, STYLE and PALETTE bodies, the built-in XFs of a new workbook, and XFs as the file holds them.
#include "xls/formats/format_records.hpp"

#include <string>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/formats/font_record.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formats/virtual_xf_table.hpp"

namespace xls {
namespace {

// The largest FORMAT body encode_format_body will produce.
constexpr std::size_t kMaxBody = 65535;
constexpr std::size_t kPaletteCount = 56;

// Lays out a 20-byte XF body: the font at offset 0, the format code at 2, the protection word at
// 4, the alignment at 6, the used-attribute byte at 9 and the colour indexes at 18; every other
// byte stays zero.
std::vector<std::uint8_t> built_in_xf(std::uint16_t font, std::uint16_t code, std::uint16_t protection,
                                      std::uint8_t used_attributes) {
    std::vector<std::uint8_t> body(20, 0);
    const std::span<std::uint8_t> out(body);
    platform::store_le16(out.subspan(0), font);
    platform::store_le16(out.subspan(2), code);
    platform::store_le16(out.subspan(4), protection);
    platform::store_le16(out.subspan(6), 0x0020);  // bottom aligned
    body[9] = used_attributes;
    platform::store_le16(out.subspan(18), 0x20C0);  // foreground 64, background 65
    return body;
}

}  // namespace

std::vector<std::uint8_t> encode_format_body(const TNumberFormat& format) {
    // Five header bytes plus two per UTF-16 unit: "0.00" needs 13 bytes, and 32765 units reach
    // exactly 65535, while 32766 would need 65537 and throw.
    const std::size_t size = 5 + 2 * format.FormatString.size();
    if (size > kMaxBody) {
        throw FormatRecordError("FORMAT record body for code " + std::to_string(format.Code) +
                                " would take " + std::to_string(size) + " bytes, more than 65535");
    }
    std::vector<std::uint8_t> body(size);
    const std::span<std::uint8_t> out(body);
    platform::store_le16(out.subspan(0), format.Code);
    platform::store_le16(out.subspan(2), static_cast<std::uint16_t>(format.FormatString.size()));
    // Flags 1 marks the string as 16-bit, so decode_format_body reads it back wide.
    body[4] = 1;
    for (std::size_t i = 0; i < format.FormatString.size(); ++i) {
        platform::store_le16(out.subspan(5 + 2 * i), format.FormatString[i]);
    }
    return body;
}

TNumberFormat decode_format_body(std::span<const std::uint8_t> body) {
    if (body.size() < 5) {
        throw FormatRecordError("FORMAT record body of " + std::to_string(body.size()) +
                                " bytes is shorter than its 5-byte header");
    }
    TNumberFormat format;
    format.Code = platform::load_le16(body);
    const std::size_t count = platform::load_le16(body.subspan(2));
    const bool wide = (body[4] & 0x01) != 0;
    // count is in characters: four characters need 9 bytes as 8-bit text and 13 as UTF-16.
    const std::size_t needed = 5 + count * (wide ? 2 : 1);
    if (body.size() < needed) {
        throw FormatRecordError("FORMAT record body of " + std::to_string(body.size()) +
                                " bytes ends before its " + std::to_string(count) + "-character string (" +
                                std::to_string(needed) + " bytes needed)");
    }
    if (wide) {
        format.FormatString.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            format.FormatString[i] = static_cast<char16_t>(platform::load_le16(body.subspan(5 + 2 * i)));
        }
    } else {
        const auto chars = body.subspan(5, count);
        format.FormatString = to_utf16(std::string(chars.begin(), chars.end()));
    }
    return format;
}

std::vector<std::vector<std::uint8_t>> built_in_xf_bodies() {
    std::vector<std::vector<std::uint8_t>> bodies;
    // XFs 0-14 carry protection 0xFFF5 and XF 15 carries 0x0001. XFs 16-20 use font 1 and format
    // codes 44, 42, 9, 43, 41, the same codes in the same order that kBuiltInStyles gives for XFs
    // 16-20, for 21 bodies in all.
    for (int i = 0; i < 15; ++i) bodies.push_back(built_in_xf(0, 0, 0xFFF5, 0x00));
    bodies.push_back(built_in_xf(0, 0, 0x0001, 0x00));
    for (std::uint16_t code : std::initializer_list<std::uint16_t>{44, 42, 9, 43, 41})
        bodies.push_back(built_in_xf(1, code, 0xFFF5, 0xF8));
    return bodies;
}

std::array<std::uint8_t, 4> style_body(std::uint16_t xf, std::uint8_t style_id) {
    // Keeps only 12 bits of the XF index and sets bit 15: XF 16 gives 0x10, 0x80, and XF 0x123
    // gives 0x23, 0x81.
    return {static_cast<std::uint8_t>(xf & 0xFF), static_cast<std::uint8_t>(0x80 | ((xf >> 8) & 0x0F)),
            style_id, 0xFF};
}

std::array<std::array<std::uint8_t, 4>, 6> style_bodies() {
    std::array<std::array<std::uint8_t, 4>, 6> bodies{};
    for (std::size_t k = 0; k < kBuiltInStyles.size(); ++k)
        bodies[k] = style_body(kBuiltInStyles[k].XF, kBuiltInStyles[k].Id);
    return bodies;
}

std::vector<std::uint8_t> style_xf_body(std::uint16_t format_code) {
    // Code 0 gets attribute byte 0, like XF 0; any other code gets 0xF8, like XFs 16-20, but with
    // font 0 rather than font 1.
    return built_in_xf(0, format_code, 0xFFF5, format_code == 0 ? 0x00 : 0xF8);
}

std::vector<std::uint8_t> encode_palette_body() {
    // Two count bytes and four per colour: 226 bytes for 56 entries.
    std::vector<std::uint8_t> body(2 + 4 * kPaletteCount);
    const std::span<std::uint8_t> out(body);
    platform::store_le16(out, static_cast<std::uint16_t>(kPaletteCount));
    for (std::size_t k = 0; k < kPaletteCount; ++k)
        platform::store_le32(out.subspan(2 + 4 * k), palette()[k]);
    return body;
}

void apply_palette_body(std::span<const std::uint8_t> body) {
    if (body.size() < 2) {
        throw FormatRecordError("PALETTE record body of " + std::to_string(body.size()) +
                                " bytes has no colour count");
    }
    const std::size_t count = platform::load_le16(body);
    // count is at most 65535, so the size needed is at most 262142 and cannot overflow.
    if (body.size() < 2 + 4 * count) {
        throw FormatRecordError("PALETTE record body of " + std::to_string(body.size()) +
                                " bytes ends before its " + std::to_string(count) + " colours (" +
                                std::to_string(2 + 4 * count) + " bytes needed)");
    }
    // Palette entries are numbered from 1, while body values start at offset 2. The mask drops
    // each value's top byte and keeps the low 24 bits.
    for (std::size_t k = 1; k <= count && k <= static_cast<std::size_t>(kColourCount); ++k) {
        set_palette_entry(static_cast<int>(k),
                          platform::load_le32(body.subspan(2 + 4 * (k - 1))) & 0x00FFFFFFu);
    }
}

std::vector<std::uint8_t> xf_to_file(const TXFRecord& xf, const TFormatStrings& formats) {
    TXFRecord stored = xf;
    // Works on a copy: the table keeps font positions and format list positions, while the file
    // needs the BIFF font index and the format code.
    stored.FontIndex = font_position_to_index(xf.FontIndex);
    stored.FormatIndex = formats.Item(xf.FormatIndex).Code;
    return TVirtualXFTable::Encode(stored);
}

TXFRecord xf_from_file(std::span<const std::uint8_t> body, const TFormatStrings& formats) {
    TXFRecord xf = TVirtualXFTable::Decode(body);
    xf.FontIndex = font_index_to_position(xf.FontIndex);
    const std::int32_t position = formats.FindCode(xf.FormatIndex);
    // A code that no list entry has (FindCode below 0) falls back to position 0.
    xf.FormatIndex = static_cast<std::uint16_t>(position < 0 ? 0 : position);
    return xf;
}

}  // namespace xls
