// Characters of XLUnicodeString fields and the value type a read text takes.
#include "xls/biff/reader_strings.hpp"

#include <algorithm>
#include <utility>

#include "xls/basics/code_page.hpp"

namespace xls {

bool read_unicode_chars(TEasyStream& stream, std::size_t count, bool wide, std::u16string& text) {
    const std::size_t available = std::min(count, wide ? stream.Remaining() / 2 : stream.Remaining());
    const std::size_t start = text.size();
    text.resize(start + available);
    for (std::size_t i = 0; i < available; ++i) {
        if (wide) {
            std::uint16_t unit = 0;
            stream.ReadWord(unit);
            text[start + i] = static_cast<char16_t>(unit);
        } else {
            std::uint8_t byte = 0;
            stream.ReadByte(byte);
            text[start + i] = static_cast<char16_t>(byte);
        }
    }
    return available == count;
}

Variant text_value(std::u16string text, bool any_wide) {
    if (!any_wide) {
        if (std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
            std::string ascii(text.size(), '\0');
            for (std::size_t i = 0; i < text.size(); ++i) ascii[i] = static_cast<char>(text[i]);
            return Variant::FromString(std::move(ascii));
        }
        // Latin-1 letters such as "é" are not all in the code page; such a text stays UTF-16.
        std::string bytes = from_utf16(text);
        if (to_utf16(bytes) == text) return Variant::FromString(std::move(bytes));
    }
    return Variant::FromOleStr(std::move(text));
}

}  // namespace xls
