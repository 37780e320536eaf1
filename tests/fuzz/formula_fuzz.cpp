// Fuzz target of the formula compiler: the input is a formula text in the code page. It is compiled
// with absolute references and relative to a base cell, against a link table that knows two sheets, and
// what compiles is decoded back. The compiler refuses a text with EXLSError 8 and nothing else; the
// decoder returns -1 or raises EXLSError.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "xls/basics/xls_error.hpp"
#include "xls/formula/formula_parser.hpp"
#include "xls/formula/ptg_parser.hpp"
#include "xls/links/link_table.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    xls::TXLSLinkTable links;
    links.Internal().AddSheetName(u"Лист1");
    links.Internal().AddSheetName(u"Sheet 2");
    links.PrepareInternalSheets();
    xls::TXLSFormulaParser compiler(links);
    for (const bool relative : {false, true}) {
        try {
            const std::string tokens =
                relative ? compiler.CompileRelative(text, 10, 3) : compiler.Compile(text);
            xls::TPtgParser decoder(links);
            std::string decoded;
            decoder.Decode(0, 10, 3, tokens, 0, decoded);
        } catch (const xls::EXLSError&) {
            // A refused text.
        }
    }
    return 0;
}
