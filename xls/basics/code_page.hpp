// The library code page and the conversions between byte strings and UTF-16 that every part of the
// library uses, with the formula argument separator: the library-wide state that TXLSFile sets.
#pragma once

#include <string>
#include <string_view>

namespace xls {

// Initially the system's ANSI code page; TXLSFile sets it at creation.
unsigned library_code_page();
void set_library_code_page(unsigned code_page);
// Initially the system list separator; TXLSFile sets it at creation.
char library_argument_separator();
void set_library_argument_separator(char separator);
// Back to the system's values (for tests).
void reset_library_state();

// Byte string (library code page) and UTF-16.
std::u16string to_utf16(std::string_view bytes);
std::string from_utf16(std::u16string_view text);
// UTF-16 and its little-endian bytes, without conversion.
std::string utf16_to_le_bytes(std::u16string_view text);
std::u16string le_bytes_to_utf16(std::string_view bytes);  // an odd last byte is dropped
// Byte string and UTF-16LE bytes, through the library code page, without terminator.
std::string bytes_to_le_utf16(std::string_view bytes);
std::string le_utf16_to_bytes(std::string_view le_bytes);
// The marker form of a stored string: 0 followed by 8-bit characters when every character is below
// U+0100, else 1 followed by UTF-16LE bytes.
std::string to_stored_string(std::string_view bytes);
// The UTF-16 text of a stored string whose marker is 1; nothing for any other marker.
std::u16string stored_string_to_utf16(std::string_view stored);
// Each byte followed by a 0 byte: a compressed string that continues as UTF-16.
std::string widen_to_le_utf16(std::string_view bytes);
// CharLowerA in the library code page, non-zero bytes only; the UTF-16 form goes through the code page.
std::string lower_case(std::string_view bytes);
std::u16string lower_case(std::u16string_view text);
// Every occurrence of what, left to right, without rescanning the replacement.
std::u16string replace_all(std::u16string_view text, std::u16string_view what, std::u16string_view with);

}  // namespace xls
