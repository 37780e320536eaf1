// Colour numbers and the process-wide colour palette. The model holds colours as colour numbers 1..58:
// number n is BIFF colour index n + 7, so 1..56 are the palette entries 8..63 of [MS-XLS] 2.5.161,
// 57 is index 64 (window text, the automatic foreground) and 58 is index 65 (window background).
#pragma once

#include <array>
#include <cstdint>

namespace xls {

inline constexpr int kColourCount = 58;
inline constexpr std::uint8_t kAutomaticForeground = 57;
inline constexpr std::uint8_t kAutomaticBackground = 58;
inline constexpr std::uint8_t kColourRed = 3;

// RGB values as the palette holds them: red in the low byte, then green, then blue, high byte 0.
using Palette = std::array<std::uint32_t, kColourCount>;

constexpr std::uint16_t colour_to_index(std::uint8_t colour) {
    return static_cast<std::uint16_t>(colour + 7);
}
// Indexes 8..65 give index - 7. Indexes 0..7 are the fixed colours of [MS-XLS] 2.5.161 (black, white,
// red, green, blue, yellow, magenta, cyan): the first palette entry holding that colour, or the nearest
// one when a custom palette holds it nowhere. 0x7FFF, the automatic font colour, is the automatic
// foreground 57. Every other index gives 1.
std::uint8_t index_to_colour(std::uint32_t index);

// The shared palette: entries 1..56 start as the default palette, 57 and 58 as 0. A PALETTE record
// read from any file replaces entries for every workbook of the process afterwards.
const Palette& palette();
// The RGB value of a colour number; 0 outside 1..58.
std::uint32_t colour_to_rgb(std::uint8_t colour);
// Replaces one entry (colour number 1..58; other numbers are ignored).
void set_palette_entry(int colour, std::uint32_t rgb);
// Back to the default palette (for tests).
void reset_palette();
// The default value of an entry (colour number 1..58; 0 for other numbers).
std::uint32_t default_palette_entry(int colour);

// A system colour (high byte 0x80, the low byte a COLOR_* number) resolved to its RGB value in the
// standard Windows scheme; any other value is returned as it is.
std::uint32_t resolve_system_colour(std::uint32_t colour);

// The colour number whose palette entry lies nearest to rgb (Euclidean distance of the components,
// rounded); ties go to the lowest number, so black gives 1.
std::uint8_t NearestColour(std::uint32_t rgb);

}  // namespace xls
