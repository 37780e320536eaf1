// The UTF-8 accessors: conversions between UTF-8 and the model's byte strings and UTF-16 texts.
#include "xls/model/utf8_text.hpp"

#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"

namespace xls {

namespace {

// Bytes in the library code page reach UTF-8 by way of UTF-16: to_utf16 decodes them first, then
// the platform encodes the result.
std::string bytes_to_utf8(std::string_view bytes) {
    return platform::utf16_to_utf8(to_utf16(bytes));
}

// This is the reverse path: the platform decodes UTF-8 to UTF-16, and from_utf16 turns it into
// code-page bytes.
std::string utf8_to_bytes(std::string_view utf8) {
    return from_utf16(platform::utf8_to_utf16(utf8));
}

}  // namespace

std::string text_utf8(const Variant& value) {
    // An OleStr is already UTF-16, so it skips ToText and the code page. Any other type is
    // rendered by ToText as bytes first.
    if (value.Type() == VarType::OleStr) return platform::utf16_to_utf8(value.OleStrValue());
    return bytes_to_utf8(value.ToText());
}

std::string cell_text_utf8(const TCell& cell) {
    return text_utf8(cell.Value());
}

std::string cell_display_text_utf8(const TCell& cell) {
    return platform::utf16_to_utf8(cell.DisplayText());
}

void set_cell_text_utf8(TCell& cell, std::string_view utf8) {
    // The value is stored as an OleStr, so text_utf8 later reads it back without passing through
    // the code page.
    cell.SetValue(Variant::FromOleStr(platform::utf8_to_utf16(utf8)));
}

std::string cell_formula_utf8(const TCell& cell) {
    return bytes_to_utf8(cell.Formula());
}

void set_cell_formula_utf8(TCell& cell, std::string_view utf8) {
    // Formulas are byte strings, so the UTF-8 text is narrowed to the library code page here.
    cell.SetFormula(utf8_to_bytes(utf8));
}

std::string sheet_name_utf8(const TSheet& sheet) {
    return platform::utf16_to_utf8(sheet.Name());
}

void set_sheet_name_utf8(TSheet& sheet, std::string_view utf8) {
    sheet.SetName(platform::utf8_to_utf16(utf8));
}

std::string error_message_utf8(const std::exception& error) {
    // Each nested cause follows on a new line after the separator, and the whole message is
    // converted once.
    return bytes_to_utf8(message_with_causes(error, "\n  caused by: "));
}

}  // namespace xls
