// TFontRecord: one font of the workbook's font table, and the BIFF font-index rule that skips 4.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

inline constexpr std::size_t kFontNameCapacity = 100;

struct TFontRecord {
    std::uint8_t Bold = 0;
    std::uint8_t Italic = 0;
    std::uint8_t Underline = 0;
    std::uint8_t StrikeOut = 0;
    std::uint8_t UnderlineStyle = 0;  // 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting
    std::uint8_t Script = 0;          // 0 normal, 1 superscript, 2 subscript
    std::uint8_t Color = 57;          // colour number
    std::uint16_t Size = 10;          // points
    std::array<char16_t, kFontNameCapacity> Name{u'A', u'r', u'i', u'a', u'l'};  // zero-filled

    // The face name up to the first zero unit.
    std::u16string NameText() const;
    // Zero-fills Name and copies the face into it; a longer face is cut at 100 units.
    void SetName(std::u16string_view face);

    // The record as one byte string, the unit of comparison of the font table.
    std::string Bytes() const;
    // The record of Bytes(); a byte string of any other length gives the default font.
    static TFontRecord FromBytes(std::string_view bytes);

    bool operator==(const TFontRecord&) const = default;
};

// BIFF font indexes skip 4 ([MS-XLS] 2.5.129): table position p > 3 is written as p + 1, and a stored
// index i > 3 reads as position i - 1.
constexpr std::uint16_t font_position_to_index(std::uint16_t position) {
    return position > 3 ? static_cast<std::uint16_t>(position + 1) : position;
}
constexpr std::uint16_t font_index_to_position(std::uint16_t index) {
    return index > 3 ? static_cast<std::uint16_t>(index - 1) : index;
}

}  // namespace xls
