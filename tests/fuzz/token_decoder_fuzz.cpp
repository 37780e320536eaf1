// Fuzz target of the formula token decoder, which reads the token arrays of FORMULA, NAME, SHRFMLA and
// DV records. The input is the base row (two bytes, little-endian), the base column, a flags byte and the
// token bytes; with bit 3 of the flags the tokens are also registered as a shared formula and decoded
// through it. The decoder returns -1 for what it does not render and raises EXLSError for references
// outside the link table; nothing else.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "xls/basics/xls_error.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/links/link_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return 0;
    const auto row = static_cast<std::uint16_t>(data[0] | data[1] << 8);
    const std::uint8_t col = data[2];
    const auto flags = static_cast<std::uint16_t>(data[3] & 0x08);
    const std::string_view tokens(reinterpret_cast<const char*>(data + 4), size - 4);
    xls::TXLSLinkTable links;
    links.Internal().AddSheetName(u"Лист1");
    links.Internal().AddSheetName(u"Sheet 2");
    links.PrepareInternalSheets();
    xls::TPtgParser decoder(links);
    try {
        if (flags != 0) decoder.AddSharedFormula(0, std::span<const std::uint8_t>(data + 4, size - 4));
        std::string text;
        decoder.Decode(0, row, col, tokens, flags, text);
    } catch (const xls::EXLSError&) {
        // A reference outside the link table.
    }
    return 0;
}
