// Code pages on posix: the tables of 1250-1258 stand in for MultiByteToWideChar, WideCharToMultiByte
// and CharLowerA; the ANSI code page is that of a Russian Windows unless a test sets another.
#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/code_page.hpp"
#include "platform/posix/code_page_tables.hpp"

namespace platform {

namespace {

constexpr unsigned kDefaultAnsiCodePage = 1251;

// Shared by every caller of ansi_code_page; it is changed only by set_ansi_code_page, and only
// after that page's table is found.
unsigned g_ansi_code_page = kDefaultAnsiCodePage;

const posix::CodePageTable& table_of(unsigned code_page) {
    const posix::CodePageTable* table = posix::find_code_page_table(code_page);
    // An unsupported page throws instead of falling back, so no conversion runs without a table.
    if (table == nullptr) {
        throw std::invalid_argument("code page " + std::to_string(code_page) +
                                    " is not supported (the single-byte code pages 1250-1258 are)");
    }
    return *table;
}

// ASCII passes through unchanged; higher units are looked up by binary search in from_unicode,
// which must stay sorted by unit, and a unit with no byte becomes '?'.
char byte_of(const posix::CodePageTable& table, char16_t unit) {
    if (unit < 0x80) return static_cast<char>(unit);
    const auto& pairs = table.from_unicode;
    const auto it = std::lower_bound(pairs.begin(), pairs.end(), unit,
                                     [](const posix::CodePagePair& p, char16_t u) { return p.unit < u; });
    if (it == pairs.end() || it->unit != unit) return '?';
    return static_cast<char>(it->byte);
}

}  // namespace

unsigned ansi_code_page() {
    return g_ansi_code_page;
}

void set_ansi_code_page(unsigned code_page) {
    // Called only so that it can throw, so an unsupported page leaves the current one in place.
    table_of(code_page);
    g_ansi_code_page = code_page;
}

bool code_page_supported(unsigned code_page) {
    return posix::find_code_page_table(code_page) != nullptr;
}

std::u16string to_utf16(unsigned code_page, std::string_view bytes) {
    const posix::CodePageTable& table = table_of(code_page);
    // One code unit per byte, so the result has exactly the input's length.
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<std::uint8_t>(bytes[i]);
        // Example: byte 0xC0 reads to_unicode[0x40].
        out[i] = b < 0x80 ? static_cast<char16_t>(b) : table.to_unicode[b - 0x80u];
    }
    return out;
}

std::string from_utf16(unsigned code_page, std::u16string_view text) {
    const posix::CodePageTable& table = table_of(code_page);
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A surrogate pair is one character outside every single-byte code page: one '?'.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            ++i;
            out.push_back('?');
            continue;
        }
        out.push_back(byte_of(table, unit));
    }
    return out;
}

std::string lower_case(unsigned code_page, std::string_view bytes) {
    const posix::CodePageTable& table = table_of(code_page);
    std::string out(bytes);
    for (char& c : out) {
        const auto b = static_cast<std::uint8_t>(c);
        // ASCII letters are lowered directly; bytes 0x80-0xFF take the table's lower-case byte,
        // and every other byte stays as it is.
        if (b >= 'A' && b <= 'Z') {
            c = static_cast<char>(b + ('a' - 'A'));
        } else if (b >= 0x80) {
            c = static_cast<char>(table.lower[b - 0x80u]);
        }
    }
    return out;
}

}  // namespace platform
