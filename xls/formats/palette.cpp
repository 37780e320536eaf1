// The shared colour palette, its default values and the nearest-colour search.
#include "xls/formats/palette.hpp"

#include <cmath>

namespace xls {
namespace {

// [MS-XLS] 2.5.161: the default colours of indexes 8..63, as 0x00BBGGRR; 57 and 58 (the system
// colours of indexes 64 and 65) hold 0.
constexpr Palette kDefaultPalette{
    0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00, 0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00,  // 8..15
    0x000080, 0x008000, 0x800000, 0x008080, 0x800080, 0x808000, 0xC0C0C0, 0x808080,  // 16..23
    0xFF9999, 0x663399, 0xCCFFFF, 0xFFFFCC, 0x660066, 0x8080FF, 0xCC6600, 0xFFCCCC,  // 24..31
    0x800000, 0xFF00FF, 0x00FFFF, 0xFFFF00, 0x800080, 0x000080, 0x808000, 0xFF0000,  // 32..39
    0xFFCC00, 0xFFFFCC, 0xCCFFCC, 0x99FFFF, 0xFFCC99, 0xCC99FF, 0xFF99CC, 0x99CCFF,  // 40..47
    0xFF6633, 0xCCCC33, 0x00CC99, 0x00CCFF, 0x0099FF, 0x0066FF, 0x996666, 0x969696,  // 48..55
    0x663300, 0x669933, 0x003300, 0x003333, 0x003399, 0x663399, 0x993333, 0x333333,  // 56..63
    0x000000, 0x000000};                                                             // 64, 65

// GetSysColor of the standard Windows scheme, COLOR_SCROLLBAR (0) to COLOR_MENUBAR (30), as 0x00BBGGRR.
constexpr std::array<std::uint32_t, 31> kSystemColours{
    0xC8C8C8, 0x000000, 0xD1B499, 0xDBCDBF, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xFCF7F4, 0xABABAB, 0xD77800, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xE1FFFF, 0x000000, 0xCC6600, 0xEAD1B9, 0xF2E4D7, 0xFF9933, 0xF0F0F0};

// The fixed colours of indexes 0..7, as 0x00BBGGRR.
constexpr std::array<std::uint32_t, 8> kFixedColours{0x000000, 0xFFFFFF, 0x0000FF, 0x00FF00,
                                                     0xFF0000, 0x00FFFF, 0xFF00FF, 0xFFFF00};
constexpr std::uint32_t kAutomaticFontIndex = 0x7FFF;
constexpr int kPaletteEntries = 56;

// A function-local static, so it is initialised from kDefaultPalette on first use and every caller
// reads and changes the same array.
Palette& shared_palette() {
    static Palette palette = kDefaultPalette;
    return palette;
}

// One 8-bit component of a 0x00BBGGRR value: shift 0 gives red, 8 gives green and 16 gives blue.
int component(std::uint32_t rgb, int shift) {
    return static_cast<int>((rgb >> shift) & 0xFF);
}

// Euclidean distance in RGB space, rounded to a whole number. The largest value is 442, for black
// against white. Rounding can make unequal distances tie: 10.2 and 10.4 both give 10.
long distance(std::uint32_t a, std::uint32_t b) {
    double sum = 0;
    for (int shift : {0, 8, 16}) {
        const double d = component(a, shift) - component(b, shift);
        sum += d * d;
    }
    return std::lround(std::sqrt(sum));
}

}  // namespace

const Palette& palette() {
    return shared_palette();
}

std::uint32_t colour_to_rgb(std::uint8_t colour) {
    // Colour numbers start at 1, so number 3 reads array slot 2. Numbers 0 and 59..255 give 0
    // without touching the array.
    return colour >= 1 && colour <= kColourCount ? shared_palette()[colour - 1u] : 0;
}

void set_palette_entry(int colour, std::uint32_t rgb) {
    if (colour >= 1 && colour <= kColourCount) shared_palette()[static_cast<std::size_t>(colour - 1)] = rgb;
}

void reset_palette() {
    shared_palette() = kDefaultPalette;
}

std::uint32_t default_palette_entry(int colour) {
    return colour >= 1 && colour <= kColourCount ? kDefaultPalette[static_cast<std::size_t>(colour - 1)] : 0;
}

std::uint8_t index_to_colour(std::uint32_t index) {
    // Index 8 gives 1 and index 65 gives 58.
    if (index >= 8 && index <= 65) return static_cast<std::uint8_t>(index - 7);
    if (index == kAutomaticFontIndex) return kAutomaticForeground;
    if (index >= kFixedColours.size()) return 1;
    // Only the 56 palette entries: the system colours 57 and 58 are no fixed colour.
    const std::uint32_t wanted = kFixedColours[index];
    // Starts above the largest possible distance (442), so the first entry always becomes the
    // candidate. The strict < keeps the lowest number on a tie.
    long best = 0xFFFFFF;
    std::uint8_t result = 1;
    for (int n = 1; n <= kPaletteEntries; ++n) {
        const long d = distance(wanted, shared_palette()[static_cast<std::size_t>(n - 1)]);
        if (d < best) {
            best = d;
            result = static_cast<std::uint8_t>(n);
        }
    }
    return result;
}

std::uint32_t resolve_system_colour(std::uint32_t colour) {
    // Only the high byte marks a system colour and bits 8..23 are ignored, so 0x80000005 and
    // 0x80FF0005 both give table entry 5.
    if ((colour & 0xFF000000u) != 0x80000000u) return colour;
    const std::uint32_t number = colour & 0xFFu;
    // Numbers 31..255 lie past the table and give 0.
    return number < kSystemColours.size() ? kSystemColours[number] : 0;
}

std::uint8_t NearestColour(std::uint32_t rgb) {
    // System colours are resolved first so that they are compared by their RGB value, not by their
    // raw bits.
    const std::uint32_t wanted = resolve_system_colour(rgb);
    long best = 0xFFFFFF;
    std::uint8_t result = 1;
    // All 58 numbers are searched. Entries 57 and 58 hold 0 by default, so they tie with entry 1
    // for black and lose to it.
    for (int n = 1; n <= kColourCount; ++n) {
        const long d = distance(wanted, shared_palette()[static_cast<std::size_t>(n - 1)]);
        if (d < best) {
            best = d;
            result = static_cast<std::uint8_t>(n);
        }
    }
    return result;
}

}  // namespace xls
