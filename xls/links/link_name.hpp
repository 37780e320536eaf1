// TXLSLinkName: a defined name of the workbook or a name in another document, and the built-in names.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "xls/links/link_rect.hpp"

namespace xls {

// Built-in name codes; the BIFF built-in character is code - 1.
inline constexpr std::uint8_t kBuiltInPrintArea = 7;
inline constexpr std::uint8_t kBuiltInPrintTitles = 8;
inline constexpr std::uint8_t kBuiltInNameCount = 14;

// "Consolidate_Area" for 1 ... "_FilterDatabase" for 14; empty for 0 and unknown codes.
std::u16string_view built_in_name_text(std::uint8_t code);

struct TXLSLinkName {
    std::u16string Text;
    // The 0-based sheet a defined name belongs to; -1 until a reference of its formula gives it.
    std::int32_t SheetIndex = -1;
    std::vector<LinkRect> Rects;
    std::uint8_t BuiltIn = 0;           // 0 for a user name, else 1..14
    std::vector<std::uint8_t> RawBody;  // the record as read from a file; empty for a name made here
    // A name whose value is a constant or a formula rather than areas of one sheet: its tokens (as read,
    // or compiled by the writer) and its text (for the writer to compile).
    bool Computed = false;
    std::vector<std::uint8_t> Tokens;
    std::string FormulaText;
    std::int32_t Scope = -1;  // the sheet a local name belongs to; -1 for the whole workbook
    bool Hidden = false;      // not shown in a spreadsheet's list of names (fHidden)
};

}  // namespace xls
