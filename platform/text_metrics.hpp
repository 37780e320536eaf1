// Screen pixel density and text measuring: the extent of a text in a face, size and style, as the
// screen device would draw it (GDI on Windows; FreeType with fontconfig on posix, where the Liberation
// fonts stand in metrically for Arial, Times New Roman and Courier New).
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// Vertical dots per inch of the screen (LOGPIXELSY). The posix backend answers 96 unless a test has
// set another value.
int screen_pixels_per_inch();
void set_screen_pixels_per_inch(int dots_per_inch);
void reset_screen_pixels_per_inch();

// A font as CreateFont takes it: em_height is the character height in pixels (the negative lfHeight),
// weight 400 normal and 700 bold.
struct FontSpec {
    std::u16string face;
    int em_height = 13;
    int weight = 400;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
};

// GetTextExtentPoint32: width is the sum of the characters' advances, height the font's cell height
// (ascent plus descent), both in pixels.
struct TextExtent {
    int width = 0;
    int height = 0;
    bool operator==(const TextExtent&) const = default;
};

// Measures texts and keeps the fonts it has opened, so that measuring many cells opens each font
// once. Fonts that no installed face matches fall back to the system's default face.
class TextMeasurer {
public:
    TextMeasurer();
    ~TextMeasurer();
    TextMeasurer(const TextMeasurer&) = delete;
    TextMeasurer& operator=(const TextMeasurer&) = delete;

    TextExtent measure(const FontSpec& font, std::u16string_view text);
    // A byte string in the system's ANSI code page.
    TextExtent measure(const FontSpec& font, std::string_view text);
    // The family name of the face actually used for the font (for diagnostics and tests).
    std::u16string resolved_face(const FontSpec& font);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform
