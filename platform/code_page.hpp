// Code pages: the system's ANSI code page, conversions between the single-byte Windows code pages
// 1250-1258 and UTF-16, lower-casing in a code page, and UTF-8 for the command-line boundary.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The system's ANSI code page (GetACP). The posix backend answers 1251, the code page of a Russian
// Windows, unless a test has set another with set_ansi_code_page.
unsigned ansi_code_page();
void set_ansi_code_page(unsigned code_page);

// True for the code pages the conversions below handle: 1250-1258, on both backends.
bool code_page_supported(unsigned code_page);

// MultiByteToWideChar: every byte becomes one UTF-16 code unit. An unsupported code page raises
// std::invalid_argument naming it.
std::u16string to_utf16(unsigned code_page, std::string_view bytes);

// WideCharToMultiByte: characters the code page lacks become '?'.
std::string from_utf16(unsigned code_page, std::u16string_view text);

// CharLowerA over a byte string in the code page: every non-zero byte is lower-cased.
std::string lower_case(unsigned code_page, std::string_view bytes);

// UTF-8 at the boundary to the command line and to native file names (unpaired surrogates become U+FFFD).
std::string utf16_to_utf8(std::u16string_view text);
std::u16string utf8_to_utf16(std::string_view text);

}  // namespace platform
