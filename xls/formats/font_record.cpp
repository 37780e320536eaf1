// TFontRecord: the face name and the byte string the font table compares.
#include "xls/formats/font_record.hpp"

#include <algorithm>

#include "platform/byte_order.hpp"

namespace xls {
namespace {

// Flags, UnderlineStyle, Script, Color (7 bytes), Size (2), Name (200).
constexpr std::size_t kFontBytes = 7 + 2 + 2 * kFontNameCapacity;

}  // namespace

// Reads the name up to the first zero unit; when all 100 units are filled, find returns Name.end()
// and all of them are kept.
std::u16string TFontRecord::NameText() const {
    const auto end = std::find(Name.begin(), Name.end(), u'\0');
    return std::u16string(Name.begin(), end);
}

void TFontRecord::SetName(std::u16string_view face) {
    // Zero-filling first leaves no units of the previous name behind a shorter face, so NameText
    // stops where the new face ends.
    Name.fill(u'\0');
    std::copy_n(face.begin(), std::min(face.size(), Name.size()), Name.begin());
}

std::string TFontRecord::Bytes() const {
    std::string out;
    out.reserve(kFontBytes);
    // Bytes 0 to 6 in this order, the order FromBytes reads them back.
    for (std::uint8_t b : {Bold, Italic, Underline, StrikeOut, UnderlineStyle, Script, Color}) {
        out.push_back(static_cast<char>(b));
    }
    // Size as two little-endian bytes, then each of the 100 units as two more: 7 + 2 + 200 = 209
    // bytes.
    platform::append_le16(out, Size);
    for (char16_t unit : Name) platform::append_le16(out, unit);
    return out;
}

TFontRecord TFontRecord::FromBytes(std::string_view bytes) {
    TFontRecord font;
    // A string of any other length gives the default record (Arial, size 10, colour 57).
    if (bytes.size() != kFontBytes) return font;
    auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    font.Bold = byte(0);
    font.Italic = byte(1);
    font.Underline = byte(2);
    font.StrikeOut = byte(3);
    font.UnderlineStyle = byte(4);
    font.Script = byte(5);
    font.Color = byte(6);
    // Size is low byte 7 plus high byte 8, so 0x0A 0x00 reads as 10.
    font.Size = static_cast<std::uint16_t>(byte(7) | (byte(8) << 8));
    for (std::size_t i = 0; i < kFontNameCapacity; ++i) {
        // Unit i has its low byte at 9 + 2i and its high byte at 10 + 2i, so unit 99 ends at byte
        // 208.
        font.Name[i] = static_cast<char16_t>(byte(9 + 2 * i) | (byte(10 + 2 * i) << 8));
    }
    return font;
}

}  // namespace xls
