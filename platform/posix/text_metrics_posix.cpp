// Text measuring on posix: fontconfig finds the installed face for a font (Liberation Sans, Serif and
// Mono stand in for Arial, Times New Roman and Courier New with the same advance widths) and FreeType
// gives the metrics at the requested pixel size, as GDI's GetTextExtentPoint32 would on the screen.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "platform/code_page.hpp"
#include "platform/text_metrics.hpp"

namespace platform {
namespace {

constexpr int kDefaultPixelsPerInch = 96;
int g_pixels_per_inch = kDefaultPixelsPerInch;

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// Code points of a UTF-16 text; an unpaired surrogate counts as U+FFFD.
// Calls visit with each code point of the text; an unpaired surrogate is U+FFFD.
template <class Visit>
void for_each_code_point(std::u16string_view text, Visit&& visit) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0xD800 || unit >= 0xE000) {
            visit(static_cast<char32_t>(unit));
        } else if (unit < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            visit(0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) +
                  (static_cast<char32_t>(text[i + 1]) - 0xDC00));
            ++i;
        } else {
            visit(char32_t{0xFFFD});
        }
    }
}

std::vector<char32_t> code_points(std::u16string_view text) {
    std::vector<char32_t> out;
    out.reserve(text.size());
    for_each_code_point(text, [&](char32_t point) { out.push_back(point); });
    return out;
}

// fontconfig's process-wide configuration: loaded at the first measurement, released at exit.
class FontConfiguration {
public:
    static void ensure_loaded() { static const FontConfiguration configuration; }

private:
    FontConfiguration() { FcInit(); }
    ~FontConfiguration() { FcFini(); }
};

}  // namespace

int screen_pixels_per_inch() {
    return g_pixels_per_inch;
}
void set_screen_pixels_per_inch(int dots_per_inch) {
    g_pixels_per_inch = dots_per_inch;
}
void reset_screen_pixels_per_inch() {
    g_pixels_per_inch = kDefaultPixelsPerInch;
}

struct TextMeasurer::Impl {
    struct Face {
        FT_Face face = nullptr;  // null when no installed font could be opened
        std::u16string family;
        // Hinted advances by pixel size and code point: a glyph is loaded and hinted once.
        std::unordered_map<std::uint64_t, long> advances;
        int cell_height = 0;  // at the pixel size set last
    };
    using Key = std::tuple<std::u16string, bool, bool>;  // face, bold, italic

    FT_Library library = nullptr;
    std::map<Key, Face> faces;
    // The face and pixel size measured last: a column of cells is measured in one font, so the lookup
    // of the face and the setting of its size are skipped while they stay the same.
    Key last_key;
    Face* last_face = nullptr;
    int last_pixels = 0;

    Impl() {
        if (FT_Init_FreeType(&library) != 0) throw std::runtime_error("FreeType could not be initialised");
        FontConfiguration::ensure_loaded();
    }
    ~Impl() {
        for (auto& [key, face] : faces) {
            if (face.face) FT_Done_Face(face.face);
        }
        FT_Done_FreeType(library);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // The installed face fontconfig chooses for the font: the best match of family, weight and slant,
    // which for an unknown family is the configured default face.
    Face& face_for(const FontSpec& font) {
        const Key key{font.face, font.weight >= 600, font.italic};
        if (auto found = faces.find(key); found != faces.end()) return found->second;
        Face& entry = faces[key];

        PatternPtr pattern(FcPatternCreate());
        const std::string family = utf16_to_utf8(font.face);
        FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        FcPatternAddInteger(pattern.get(), FC_WEIGHT, std::get<1>(key) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddInteger(pattern.get(), FC_SLANT, font.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
        FcDefaultSubstitute(pattern.get());
        FcResult result = FcResultNoMatch;
        const PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
        if (!match) return entry;

        FcChar8* file = nullptr;
        int index = 0;
        FcChar8* matched_family = nullptr;
        if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch) return entry;
        FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
        if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched_family) == FcResultMatch) {
            entry.family = utf8_to_utf16(reinterpret_cast<const char*>(matched_family));
        }
        FT_Face face = nullptr;
        if (FT_New_Face(library, reinterpret_cast<const char*>(file), index, &face) == 0) entry.face = face;
        return entry;
    }

    TextExtent measure(const FontSpec& font, std::u16string_view text) {
        if (text.empty()) return {};
        const int pixels = font.em_height > 0 ? font.em_height : 1;
        const bool bold = font.weight >= 600;
        Face* entry = last_face;
        if (entry == nullptr || std::get<1>(last_key) != bold || std::get<2>(last_key) != font.italic ||
            std::get<0>(last_key) != font.face) {
            entry = &face_for(font);
            last_key = Key{font.face, bold, font.italic};
            last_face = entry;
            last_pixels = 0;
        }
        FT_Face face = entry->face;
        if (face != nullptr && pixels != last_pixels) {
            if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0) {
                face = nullptr;
            } else {
                last_pixels = pixels;
                entry->cell_height = cell_height(face, pixels);
            }
        }
        if (face == nullptr) {
            last_face = nullptr;
            // No font at all: an average character of half the em and a cell of 1.15 em.
            const std::size_t count = code_points(text).size();
            return {static_cast<int>(std::lround(pixels * 0.5 * static_cast<double>(count))),
                    static_cast<int>(std::lround(pixels * 1.15))};
        }
        // GDI adds up the hinted advance widths, whole pixels each, without kerning.
        long width = 0;
        const std::uint64_t size_key = static_cast<std::uint64_t>(pixels) << 32;
        for_each_code_point(text, [&](char32_t point) {
            const std::uint64_t key = size_key | point;
            auto found = entry->advances.find(key);
            if (found == entry->advances.end()) {
                long advance = 0;
                if (FT_Load_Char(face, point, FT_LOAD_DEFAULT) == 0)
                    advance = (face->glyph->advance.x + 32) >> 6;
                found = entry->advances.emplace(key, advance).first;
            }
            width += found->second;
        });
        return {static_cast<int>(width), entry->cell_height};
    }

    // tmHeight as GDI computes it: the OpenType OS/2 usWinAscent and usWinDescent scaled to the pixel
    // size, each rounded.
    static int cell_height(FT_Face face, int pixels) {
        const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        if (os2 && face->units_per_EM > 0) {
            const double scale = static_cast<double>(pixels) / face->units_per_EM;
            return static_cast<int>(std::lround(os2->usWinAscent * scale) +
                                    std::lround(os2->usWinDescent * scale));
        }
        return static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender + 32) >> 6);
    }
};

TextMeasurer::TextMeasurer() : impl_(std::make_unique<Impl>()) {}
TextMeasurer::~TextMeasurer() = default;

TextExtent TextMeasurer::measure(const FontSpec& font, std::u16string_view text) {
    return impl_->measure(font, text);
}

TextExtent TextMeasurer::measure(const FontSpec& font, std::string_view text) {
    return impl_->measure(font, to_utf16(ansi_code_page(), text));
}

std::u16string TextMeasurer::resolved_face(const FontSpec& font) {
    return impl_->face_for(font).family;
}

}  // namespace platform
