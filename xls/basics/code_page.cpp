// The library code page, the formula argument separator, and the string conversions built on them.
#include "xls/basics/code_page.hpp"

#include <optional>

#include "platform/byte_order.hpp"
#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"

namespace xls {

namespace {

std::optional<unsigned> g_code_page;
std::optional<char> g_argument_separator;

}  // namespace

unsigned library_code_page() {
    return g_code_page ? *g_code_page : platform::ansi_code_page();
}

void set_library_code_page(unsigned code_page) {
    g_code_page = code_page;
}

char library_argument_separator() {
    return g_argument_separator ? *g_argument_separator : platform::process_settings().list_separator;
}

void set_library_argument_separator(char separator) {
    g_argument_separator = separator;
}

void reset_library_state() {
    g_code_page.reset();
    g_argument_separator.reset();
}

std::u16string to_utf16(std::string_view bytes) {
    return platform::to_utf16(library_code_page(), bytes);
}

std::string from_utf16(std::u16string_view text) {
    return platform::from_utf16(library_code_page(), text);
}

std::string utf16_to_le_bytes(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (const char16_t unit : text) platform::append_le16(out, unit);
    return out;
}

std::u16string le_bytes_to_utf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size() / 2);
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto low = static_cast<unsigned char>(bytes[i]);
        const auto high = static_cast<unsigned char>(bytes[i + 1]);
        out.push_back(static_cast<char16_t>(low | (high << 8)));
    }
    return out;
}

std::string bytes_to_le_utf16(std::string_view bytes) {
    return utf16_to_le_bytes(to_utf16(bytes));
}

std::string le_utf16_to_bytes(std::string_view le_bytes) {
    return from_utf16(le_bytes_to_utf16(le_bytes));
}

std::string to_stored_string(std::string_view bytes) {
    const std::u16string text = to_utf16(bytes);
    std::string out;
    bool compressible = true;
    for (const char16_t unit : text) compressible = compressible && unit < 0x100;
    if (compressible) {
        // A compressed string holds the low bytes of the code units ([MS-XLS] 2.5.293 XLUnicodeString),
        // which a reader widens back to UTF-16; in code page 1257 they differ from the bytes themselves.
        out.reserve(text.size() + 1);
        out.push_back('\0');
        for (const char16_t unit : text) out.push_back(static_cast<char>(unit));
    } else {
        out.push_back('\1');
        out += utf16_to_le_bytes(text);
    }
    return out;
}

std::u16string stored_string_to_utf16(std::string_view stored) {
    if (stored.empty() || stored[0] != '\1') return {};
    return le_bytes_to_utf16(stored.substr(1));
}

std::string widen_to_le_utf16(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char b : bytes) {
        out.push_back(b);
        out.push_back('\0');
    }
    return out;
}

std::string lower_case(std::string_view bytes) {
    return platform::lower_case(library_code_page(), bytes);
}

// Each character that the code page holds is lower-cased as its byte is; any other is kept as it is,
// where a round trip through the code page would turn it into '?' and make different names equal.
std::u16string lower_case(std::u16string_view text) {
    const unsigned code_page = library_code_page();
    std::u16string out(text);
    for (char16_t& unit : out) {
        const std::string byte = platform::from_utf16(code_page, std::u16string_view(&unit, 1));
        if (byte == "?" && unit != u'?') continue;
        unit = platform::to_utf16(code_page, platform::lower_case(code_page, byte))[0];
    }
    return out;
}

std::u16string replace_all(std::u16string_view text, std::u16string_view what, std::u16string_view with) {
    if (what.empty()) return std::u16string(text);
    std::u16string out;
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::u16string_view::npos; at = text.find(what, from)) {
        out += text.substr(from, at - from);
        out += with;
        from = at + what.size();
    }
    out += text.substr(from);
    return out;
}

}  // namespace xls
