// UTF-8 at the library's surface: the texts callers use most (a cell's text and formula, a sheet's name)
// in and out as UTF-8. The model keeps its own forms (byte strings in the library code page, UTF-16);
// these functions only convert at the edge.
#pragma once

#include <exception>
#include <string>
#include <string_view>

#include "xls/basics/variant.hpp"
#include "xls/model/cell.hpp"
#include "xls/model/sheet.hpp"

namespace xls {

// Variant::ToText in UTF-8; a UTF-16 string comes out without passing through the code page.
std::string text_utf8(const Variant& value);

// The cell's value as text (text_utf8), and as the cell shows it in its number format (DisplayText).
std::string cell_text_utf8(const TCell& cell);
std::string cell_display_text_utf8(const TCell& cell);
// Stores the text as a UTF-16 string value (SetValue); a malformed UTF-8 sequence becomes U+FFFD.
void set_cell_text_utf8(TCell& cell, std::string_view utf8);

// The formula text (without "=") and SetFormula with a UTF-8 text; the formula is compiled when the
// workbook is saved, in the library code page, so a character the code page lacks becomes "?".
std::string cell_formula_utf8(const TCell& cell);
void set_cell_formula_utf8(TCell& cell, std::string_view utf8);

std::string sheet_name_utf8(const TSheet& sheet);
void set_sheet_name_utf8(TSheet& sheet, std::string_view utf8);

// A failure's message and every cause nested in it, each cause on a line of its own after
// "  caused by: ", in UTF-8 (the library's messages are byte strings in its code page).
std::string error_message_utf8(const std::exception& error);

}  // namespace xls
