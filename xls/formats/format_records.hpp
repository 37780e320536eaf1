// The workbook-globals records around the format tables: FORMAT, STYLE and PALETTE bodies, the
// built-in XFs of a new workbook, and the XF body as the file holds it (BIFF font index, format code).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "xls/formats/format_strings.hpp"
#include "xls/formats/xf_record.hpp"

namespace xls {

// FORMAT ([MS-XLS] 2.4.126): code, character count, flags 1, UTF-16LE. A body over 65535 bytes raises
// FormatRecordError.
std::vector<std::uint8_t> encode_format_body(const TNumberFormat& format);
// An 8-bit string (flags bit 0 clear) is converted with the library code page. A body too short for
// its fields raises FormatRecordError.
TNumberFormat decode_format_body(std::span<const std::uint8_t> body);

// The 21 XFs a new workbook writes before its table's XFs (model index i is written as 21 + i).
inline constexpr std::uint16_t kBuiltInXFCount = 21;
std::vector<std::vector<std::uint8_t>> built_in_xf_bodies();

// The six built-in styles every save writes, in order ([MS-XLS] 2.4.269 Style, 2.5.12 BuiltInStyle):
// the style identifier, the XF of the style among the built-in XFs of a new workbook, and that XF's
// format code.
struct BuiltInStyle {
    std::uint8_t Id;
    std::uint16_t XF;
    std::uint16_t FormatCode;
};
inline constexpr std::array<BuiltInStyle, 6> kBuiltInStyles{{{4, 16, 44},    // Currency
                                                             {7, 17, 42},    // Currency [0]
                                                             {0, 0, 0},      // Normal
                                                             {5, 18, 9},     // Percent
                                                             {3, 19, 43},    // Comma
                                                             {6, 20, 41}}};  // Comma [0]
// A STYLE naming a style XF can hold XF indexes up to 0xFFF.
inline constexpr std::uint16_t kMaxStyleXF = 0x0FFF;

// STYLE body of a built-in style: XF index with bit 15 set, style identifier, outline level 0xFF.
std::array<std::uint8_t, 4> style_body(std::uint16_t xf, std::uint8_t style_id);
// The six STYLE bodies of a new workbook, whose XFs 0 and 16-20 are the styles' XFs.
std::array<std::array<std::uint8_t, 4>, 6> style_bodies();
// A style XF for a built-in style that a read workbook lacks: font 0 and the style's format code, laid
// out as the built-in XFs are.
std::vector<std::uint8_t> style_xf_body(std::uint16_t format_code);

// PALETTE ([MS-XLS] 2.4.188): 56 entries of the shared palette. Applying a body replaces entry k of the
// shared palette with its k-th value for k <= 58 (later values are skipped); a count beyond the body
// raises FormatRecordError and changes nothing.
std::vector<std::uint8_t> encode_palette_body();
void apply_palette_body(std::span<const std::uint8_t> body);

// The XF of the table as the file holds it: FontIndex becomes its BIFF index (the gap at 4), FormatIndex
// the code of its list position.
std::vector<std::uint8_t> xf_to_file(const TXFRecord& xf, const TFormatStrings& formats);
// The XF of a file body for the table: font index back to a position, format code to the first list
// position with that code (0 when absent).
TXFRecord xf_from_file(std::span<const std::uint8_t> body, const TFormatStrings& formats);

}  // namespace xls
