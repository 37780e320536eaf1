// The spreadsheet's rules for defined names, which every name of the model obeys: a letter, "_" or
// "\" first; then letters, digits, "_", ".", "\" and "?"; no text that reads as a cell reference (A1,
// XFD1048576, R1C1, R, C); 1 to 255 characters.
#pragma once

#include <string>
#include <string_view>

namespace xls {

inline constexpr std::size_t kMaxDefinedNameLength = 255;

// Whether the character may stand in a name, and whether it may begin one.
bool defined_name_character(char16_t c, bool first);
bool valid_defined_name(std::u16string_view name);

// A name made valid: "_" for every character a name cannot hold, and a leading "_" where the first
// character may stand in a name but not begin it ("1С_код" gives "_1С_код"). Empty when no name can be
// made (an empty text, a cell reference such as "A1", more than 255 characters).
std::u16string usable_defined_name(std::u16string_view text);

}  // namespace xls
