// Text measuring on Windows: GDI fonts selected into a memory device compatible with the screen, and
// GetTextExtentPoint32W, as column autofit has always measured.
#include <windows.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "platform/code_page.hpp"
#include "platform/text_metrics.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

// Set by tests; otherwise the screen's own.
std::optional<int> g_pixels_per_inch;

int screen_density() {
    const win32::ScreenDc screen;
    const int density = screen.get() != nullptr ? GetDeviceCaps(screen.get(), LOGPIXELSY) : 0;
    return density > 0 ? density : 96;
}

}  // namespace

int screen_pixels_per_inch() {
    if (!g_pixels_per_inch) g_pixels_per_inch = screen_density();
    return *g_pixels_per_inch;
}

void set_screen_pixels_per_inch(int dots_per_inch) {
    g_pixels_per_inch = dots_per_inch;
}

void reset_screen_pixels_per_inch() {
    g_pixels_per_inch.reset();
}

struct TextMeasurer::Impl {
    using Key = std::tuple<std::u16string, int, int, bool, bool, bool>;

    HDC device = nullptr;
    HGDIOBJ original_font = nullptr;
    std::map<Key, HFONT> fonts;
    // Extents by font and text: the font's fields, then the text.
    static constexpr std::size_t kKeptExtents = 200000;
    std::unordered_map<std::u16string, TextExtent> extents;

    Impl() {
        device = CreateCompatibleDC(nullptr);
        if (device == nullptr)
            throw std::runtime_error("no device context for measuring text: " +
                                     win32::system_message_of_error(GetLastError()));
        original_font = GetCurrentObject(device, OBJ_FONT);
    }
    // The fonts are deleted only after the device no longer has one of them selected.
    ~Impl() {
        SelectObject(device, original_font);
        for (auto& [key, font] : fonts) DeleteObject(font);
        DeleteDC(device);
    }
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    void select(const FontSpec& spec) {
        const Key key{spec.face, spec.em_height, spec.weight, spec.italic, spec.underline, spec.strike_out};
        auto found = fonts.find(key);
        if (found == fonts.end()) {
            const HFONT font = win32::create_font(spec);
            if (font == nullptr)
                throw std::runtime_error(
                    "the font " + win32::narrow(win32::wide(spec.face)) +
                    " could not be created: " + win32::system_message_of_error(GetLastError()));
            found = fonts.emplace(key, font).first;
        }
        SelectObject(device, found->second);
    }

    TextExtent measure(const FontSpec& spec, std::u16string_view text) {
        if (text.empty()) return {};
        // GDI measures a text in a call to the system: each distinct text of a font is measured once.
        // A column of a sheet repeats its units, codes and captions down thousands of rows.
        std::u16string key = spec.face;
        key += u'\0';
        for (const int field : {spec.em_height, spec.weight, spec.italic ? 1 : 0, spec.underline ? 1 : 0,
                                spec.strike_out ? 1 : 0})
            key += static_cast<char16_t>(field & 0xFFFF);
        key += text;
        if (const auto found = extents.find(key); found != extents.end()) return found->second;
        select(spec);
        const std::wstring units = win32::wide(text);
        SIZE size{};
        if (!GetTextExtentPoint32W(device, units.c_str(), static_cast<int>(units.size()), &size))
            throw std::runtime_error(
                "the extent of a text of " + std::to_string(units.size()) +
                " characters could not be measured: " + win32::system_message_of_error(GetLastError()));
        const TextExtent extent{static_cast<int>(size.cx), static_cast<int>(size.cy)};
        if (extents.size() >= kKeptExtents) extents.clear();
        extents.emplace(std::move(key), extent);
        return extent;
    }

    std::u16string face_of(const FontSpec& spec) {
        select(spec);
        wchar_t name[LF_FACESIZE] = {};
        if (GetTextFaceW(device, LF_FACESIZE, name) <= 0) return {};
        const std::wstring face(name);
        return std::u16string(face.begin(), face.end());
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
    return impl_->face_of(font);
}

}  // namespace platform
