// TXFRecord: one cell format (XF) of the workbook's XF table.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

// Sides of BorderColor and BorderStyle; the model's setters also take 4 for all four sides.
enum BorderSide : std::uint8_t { kBorderLeft = 0, kBorderRight = 1, kBorderTop = 2, kBorderBottom = 3 };
inline constexpr std::uint8_t kBorderAll = 4;
inline constexpr std::uint8_t kMaxIndent = 15;

struct TXFRecord {
    std::uint16_t FontIndex = 0;    // position in the font table
    std::uint16_t FormatIndex = 0;  // position in the number-format list, not the BIFF code
    std::uint8_t HAlign = 0;        // BIFF horizontal alignment, 0 general
    std::uint8_t VAlign = 2;        // BIFF vertical alignment, 2 bottom
    std::uint8_t Rotation = 0;
    std::uint8_t WrapText = 0;
    std::uint8_t FillPattern = 0;  // 0 none, 1 solid
    std::uint8_t PatternColor = 57;
    std::uint8_t FillColor = 58;  // the colour the user sees as the cell background
    std::uint8_t ExtraFlag = 0;   // bit 5 of the indent byte; never set by reading
    std::uint8_t Indent = 0;
    std::array<std::uint8_t, 4> BorderColor{58, 58, 58, 58};  // left, right, top, bottom
    std::array<std::uint8_t, 4> BorderStyle{0, 0, 0, 0};
    std::uint8_t IsStyleXF = 0;
    std::uint8_t Locked = 1;
    std::uint8_t ShrinkToFit = 0;  // bit 4 of the indent byte: the text shrinks to the cell's width
    // fHidden of the protection bits: a protected sheet does not show the cell's formula.
    std::uint8_t FormulaHidden = 0;

    // Values above 15 become 15.
    void SetIndent(unsigned indent) {
        Indent = static_cast<std::uint8_t>(indent > kMaxIndent ? kMaxIndent : indent);
    }

    // The record as one byte string, the unit of comparison of the XF table.
    std::string Bytes() const;
    // The record of Bytes(); a byte string of any other length gives the default XF.
    static TXFRecord FromBytes(std::string_view bytes);

    bool operator==(const TXFRecord&) const = default;
};

}  // namespace xls
