// Code pages on Windows: MultiByteToWideChar, WideCharToMultiByte and the system's case mapping. The
// single-byte code pages 1250-1258 are handled, as on posix, so that the library behaves alike on both.
#include <windows.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "platform/code_page.hpp"

namespace platform {

namespace {

// Set by tests; otherwise the system's own (GetACP).
std::optional<unsigned> g_ansi_code_page;

void check_supported(unsigned code_page) {
    if (!code_page_supported(code_page)) {
        throw std::invalid_argument("code page " + std::to_string(code_page) +
                                    " is not supported (the single-byte code pages 1250-1258 are)");
    }
}

// A character no single-byte code page holds: stands for a surrogate pair (one character, one '?') and
// for an unpaired surrogate, which WideCharToMultiByte would treat by rules of its own.
constexpr char16_t kNoCharacter = 0xFFFF;

std::u16string without_surrogates(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDFFF) {
            if (unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) ++i;
            out.push_back(kNoCharacter);
        } else {
            out.push_back(unit);
        }
    }
    return out;
}

// U+0130 (İ) lower-cases to "i" with a combining dot: no one-character lower case, so it stays.
bool has_single_lower_case(char16_t unit) {
    return unit != u'\u0130';
}

}  // namespace

unsigned ansi_code_page() {
    return g_ansi_code_page ? *g_ansi_code_page : GetACP();
}

void set_ansi_code_page(unsigned code_page) {
    check_supported(code_page);
    g_ansi_code_page = code_page;
}

bool code_page_supported(unsigned code_page) {
    return code_page >= 1250 && code_page <= 1258 && IsValidCodePage(code_page) != 0;
}

std::u16string to_utf16(unsigned code_page, std::string_view bytes) {
    check_supported(code_page);
    if (bytes.empty()) return {};
    std::wstring out(bytes.size(), L'\0');
    const int length =
        MultiByteToWideChar(code_page, MB_PRECOMPOSED, bytes.data(), static_cast<int>(bytes.size()),
                            out.data(), static_cast<int>(out.size()));
    out.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return std::u16string(out.begin(), out.end());
}

std::string from_utf16(unsigned code_page, std::u16string_view text) {
    check_supported(code_page);
    if (text.empty()) return {};
    const std::u16string units = without_surrogates(text);
    const std::wstring source(units.begin(), units.end());
    std::string out(source.size() * 2, '\0');
    const int length =
        WideCharToMultiByte(code_page, WC_NO_BEST_FIT_CHARS, source.data(), static_cast<int>(source.size()),
                            out.data(), static_cast<int>(out.size()), "?", nullptr);
    out.resize(static_cast<std::size_t>(length > 0 ? length : 0));
    return out;
}

std::string lower_case(unsigned code_page, std::string_view bytes) {
    const std::u16string text = to_utf16(code_page, bytes);
    std::wstring lowered(text.begin(), text.end());
    if (!lowered.empty()) CharLowerBuffW(lowered.data(), static_cast<DWORD>(lowered.size()));
    const std::u16string lowered16(lowered.begin(), lowered.end());
    const std::string back = from_utf16(code_page, lowered16);
    const std::u16string check = to_utf16(code_page, back);
    // A byte keeps its value where its lower case is not a character of the code page.
    std::string out(bytes);
    if (back.size() != out.size() || check.size() != out.size()) return out;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (check[i] == lowered16[i] && has_single_lower_case(text[i])) out[i] = back[i];
    }
    return out;
}

}  // namespace platform
