// Strings as the reader finds them in records: XLUnicodeString characters, compressed or UTF-16, and
// the cell value a string read from a file becomes.
#pragma once

#include <cstddef>
#include <string>

#include "xls/basics/easy_stream.hpp"
#include "xls/basics/variant.hpp"

namespace xls {

// Appends up to count characters from the stream: UTF-16LE when wide, else compressed, each byte being
// the low byte of a UTF-16 code unit with a high byte of 0 ([MS-XLS] 2.5.293), that is Latin-1, not
// the code page. False when the stream held fewer than count characters (those it held are appended).
bool read_unicode_chars(TEasyStream& stream, std::size_t count, bool wide, std::u16string& text);

// The value of a text read from a file: a UTF-16 value when any part of it was stored as UTF-16, or when
// one of its characters has no equal in the library code page; otherwise a byte string in the code page.
Variant text_value(std::u16string text, bool any_wide);

}  // namespace xls
