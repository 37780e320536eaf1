// TVirtualXFTable: the table, its Scratch, the default XF and the XF body.
#include "xls/formats/virtual_xf_table.hpp"

#include <algorithm>
#include <string>

#include "platform/byte_order.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/palette.hpp"

namespace xls {
namespace {

// Encode always writes 20 bytes. Decode accepts 19 and reads the missing last byte as 0.
constexpr std::size_t kXFBodySize = 20;
constexpr std::size_t kXFShortestBody = 19;

// Turns a colour number into its BIFF index (1 into 8, 58 into 65) and raises EXLSError for 0 or
// anything above 58.
std::uint32_t checked_index(std::uint8_t colour, const char* what) {
    if (colour < 1 || colour > kColourCount) {
        throw EXLSError(kErrorInvalidProperty,
                        std::string(what) + " colour number " + std::to_string(colour) + " outside 1..58");
    }
    return colour_to_index(colour);
}

// A side without a line stores colour index 0.
std::uint32_t border_index(const TXFRecord& xf, std::size_t side) {
    // Names for the error message, looked up by side in the order left, right, top, bottom.
    static constexpr const char* kSides[] = {"left border", "right border", "top border", "bottom border"};
    // The colour of a side whose style is 0 is not checked, so it may hold any number.
    return xf.BorderStyle[side] == 0 ? 0 : checked_index(xf.BorderColor[side], kSides[side]);
}

}  // namespace

// The default XF goes to position 0 of the empty table. Its stored bytes become the key that
// FindDefault searches for, and the Scratch is left holding it.
TVirtualXFTable::TVirtualXFTable() {
    ResetScratch();
    default_index_ = StoreScratch();
    default_key_ = LoadScratch(default_index_).Bytes();
}

TXFRecord TVirtualXFTable::Item(std::int32_t position) const {
    return TXFRecord::FromBytes(data_.Get(position));
}

TXFRecord& TVirtualXFTable::LoadScratch(std::int32_t position) {
    scratch_key_ = data_.Get(position);
    scratch_ = TXFRecord::FromBytes(scratch_key_);
    return scratch_;
}

std::int32_t TVirtualXFTable::StoreScratch() {
    return data_.FindOrAdd(scratch_.Bytes());
}

std::int32_t TVirtualXFTable::AppendScratch() {
    return data_.Add(scratch_.Bytes());
}

TXFRecord& TVirtualXFTable::ResetScratch() {
    scratch_ = TXFRecord{};
    scratch_key_.clear();
    return scratch_;
}

// default_index_ is not updated here; FindDefault sets it once records are back in the table.
void TVirtualXFTable::Clear() {
    data_.Clear();
    ResetScratch();
}

// Points default_index_ at the first record equal to the default XF, and appends the default when
// none exists; that path discards the Scratch.
void TVirtualXFTable::FindDefault() {
    const std::int32_t found = data_.Find(default_key_);
    if (found >= 0) {
        default_index_ = found;
        return;
    }
    ResetScratch();
    default_index_ = StoreScratch();
}

// Font, alignment, rotation, shrink-to-fit, the style flag and colours are not compared.
bool TVirtualXFTable::IsPlainXF(const TXFRecord& xf) {
    return xf.FormatIndex == 0 && xf.WrapText == 0 && xf.FillPattern == 0 && xf.ExtraFlag == 0 &&
           xf.Indent == 0 && xf.Locked == 1 && xf.FormulaHidden == 0 &&
           xf.BorderStyle == std::array<std::uint8_t, 4>{0, 0, 0, 0};
}

std::vector<std::uint8_t> TVirtualXFTable::Encode(const TXFRecord& xf) {
    // In the model FillColor is always the colour the user sees; a solid fill shows the foreground.
    const std::uint32_t pattern = checked_index(xf.PatternColor, "pattern");
    const std::uint32_t fill = checked_index(xf.FillColor, "fill");
    // Example: FillColor 5 and PatternColor 1 give foreground 12 and background 8 for pattern 1,
    // but foreground 8 and background 12 for any other pattern.
    const bool solid = xf.FillPattern == 1;
    const std::uint32_t foreground = solid ? fill : pattern;
    const std::uint32_t background = solid ? pattern : fill;

    std::vector<std::uint8_t> body(kXFBodySize);
    const std::span<std::uint8_t> out(body);
    platform::store_le16(out.subspan(0), xf.FontIndex);
    platform::store_le16(out.subspan(2), xf.FormatIndex);
    // A style XF sets bit 2 and all of bits 4..15 together.
    platform::store_le16(out.subspan(4), static_cast<std::uint16_t>((xf.Locked ? 0x0001 : 0) |
                                                                    (xf.FormulaHidden ? 0x0002 : 0) |
                                                                    (xf.IsStyleXF ? 0xFFF4 : 0)));
    // Horizontal alignment goes in bits 0..2, wrap in bit 3, vertical alignment in bits 4..6 and
    // rotation in the high byte.
    platform::store_le16(out.subspan(6),
                         static_cast<std::uint16_t>((xf.HAlign & 0x07) | (xf.WrapText ? 0x08 : 0) |
                                                    ((xf.VAlign & 0x07) << 4) | (xf.Rotation << 8)));
    // Indent goes in bits 0..3, shrink in bit 4 and ExtraFlag in bit 5; bit 10 is always set.
    platform::store_le16(
        out.subspan(8),
        static_cast<std::uint16_t>((xf.Indent & 0x0F) | (xf.ShrinkToFit ? 0x10 : 0) |
                                   (xf.ExtraFlag ? 0x20 : 0) | 0x0400));  // format attribute used
    // Four bits of line style per side, from the low bits up: left, right, top, bottom.
    platform::store_le16(out.subspan(10),
                         static_cast<std::uint16_t>((xf.BorderStyle[kBorderLeft] & 0x0F) |
                                                    ((xf.BorderStyle[kBorderRight] & 0x0F) << 4) |
                                                    ((xf.BorderStyle[kBorderTop] & 0x0F) << 8) |
                                                    ((xf.BorderStyle[kBorderBottom] & 0x0F) << 12)));
    // Two 7-bit colour indexes: left in bits 0..6 and right in bits 7..13.
    platform::store_le16(out.subspan(12), static_cast<std::uint16_t>(border_index(xf, kBorderLeft) |
                                                                     (border_index(xf, kBorderRight) << 7)));
    // Top goes in bits 0..6, bottom in bits 7..13 and the fill pattern in the top six bits,
    // 26..31.
    platform::store_le32(out.subspan(14), border_index(xf, kBorderTop) |
                                              (border_index(xf, kBorderBottom) << 7) |
                                              (static_cast<std::uint32_t>(xf.FillPattern & 0x3F) << 26));
    platform::store_le16(out.subspan(18), static_cast<std::uint16_t>(foreground | (background << 7)));
    return body;
}

TXFRecord TVirtualXFTable::Decode(std::span<const std::uint8_t> body) {
    if (body.size() < kXFShortestBody) {
        throw FormatRecordError("XF record body of " + std::to_string(body.size()) +
                                " bytes is shorter than " + std::to_string(kXFShortestBody) + " bytes");
    }
    std::array<std::uint8_t, kXFBodySize> bytes{};  // a 19-byte body reads its last byte as 0
    // A longer body is accepted, but only its first 20 bytes are read.
    std::copy_n(body.begin(), std::min(body.size(), bytes.size()), bytes.begin());
    const std::span<const std::uint8_t> in(bytes);

    TXFRecord xf;
    xf.FontIndex = platform::load_le16(in.subspan(0));
    xf.FormatIndex = platform::load_le16(in.subspan(2));
    const std::uint16_t protection = platform::load_le16(in.subspan(4));
    xf.Locked = protection & 0x0001;
    xf.FormulaHidden = (protection & 0x0002) ? 1 : 0;
    // Only bit 2 is read, so the other bits that Encode sets for a style XF are dropped.
    xf.IsStyleXF = (protection & 0x0004) ? 1 : 0;
    const std::uint16_t alignment = platform::load_le16(in.subspan(6));
    xf.HAlign = alignment & 0x07;
    xf.WrapText = (alignment & 0x08) ? 1 : 0;
    xf.VAlign = (alignment >> 4) & 0x07;
    xf.Rotation = static_cast<std::uint8_t>(alignment >> 8);
    xf.Indent = in[8] & 0x0F;
    xf.ShrinkToFit = (in[8] & 0x10) ? 1 : 0;
    // ExtraFlag is not taken from the body, so every decoded XF has 0.
    xf.ExtraFlag = 0;
    const std::uint16_t styles = platform::load_le16(in.subspan(10));
    for (std::size_t side = 0; side < 4; ++side) {
        xf.BorderStyle[side] = static_cast<std::uint8_t>((styles >> (4 * side)) & 0x0F);
    }
    const std::uint16_t left_right = platform::load_le16(in.subspan(12));
    const std::uint32_t top_bottom = platform::load_le32(in.subspan(14));
    // Index 0, written for a side without a line, maps to the palette entry nearest black, which
    // is 1 in the default palette.
    xf.BorderColor[kBorderLeft] = index_to_colour(left_right & 0x7Fu);
    xf.BorderColor[kBorderRight] = index_to_colour((left_right >> 7) & 0x7Fu);
    xf.BorderColor[kBorderTop] = index_to_colour(top_bottom & 0x7Fu);
    xf.BorderColor[kBorderBottom] = index_to_colour((top_bottom >> 7) & 0x7Fu);
    xf.FillPattern = static_cast<std::uint8_t>(top_bottom >> 26);
    const std::uint16_t fill = platform::load_le16(in.subspan(18));
    const std::uint8_t foreground = index_to_colour(fill & 0x7Fu);
    const std::uint8_t background = index_to_colour((fill >> 7) & 0x7Fu);
    // The same swap as in Encode, so a decoded solid fill again has the visible colour in
    // FillColor.
    const bool solid = xf.FillPattern == 1;
    xf.FillColor = solid ? foreground : background;
    xf.PatternColor = solid ? background : foreground;
    return xf;
}

}  // namespace xls
