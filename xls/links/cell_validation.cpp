// The DV record body of a data validation, both ways.
#include "xls/links/cell_validation.hpp"

#include <algorithm>
#include <array>

#include "xls/basics/code_page.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/trim.hpp"
#include "xls/basics/xls_error.hpp"

namespace xls {

namespace {

// Bits of the DV options word; DVBody puts the data type in bits 0 to 2, the error style from bit
// 4 and the operator from bit 20.
constexpr std::uint32_t kExplicitList = 1u << 7;
constexpr std::uint32_t kAllowBlank = 1u << 8;
constexpr std::uint32_t kSuppressDropDown = 1u << 9;
constexpr std::uint32_t kShowInput = 1u << 18;
constexpr std::uint32_t kShowError = 1u << 19;

// The DV data type of each ValidationType: an explicit list is a list whose formula is one string.
constexpr std::array<std::uint8_t, 9> kDataTypes{0, 1, 2, 3, 3, 4, 5, 6, 7};
// The inverse of kDataTypes, indexed by the 3-bit data type: data type 4 is ValidationType 5, and
// data type 3 reads as 3 unless ReadDV sees the explicit-list bit.
constexpr std::array<std::uint8_t, 8> kValidationTypes{0, 1, 2, 3, 5, 6, 7, 8};

// Character count, flags 1, UTF-16; an empty text is written as the one character 0, as Excel does.
void write_text(TEasyStream& out, const std::u16string& text) {
    // These bytes are count 1, flags 0 and one zero byte, the form read_text turns back into an
    // empty text.
    if (text.empty()) {
        out.WriteBytes(std::string_view("\x01\x00\x00\x00", 4));
        return;
    }
    out.WriteWord(static_cast<std::uint16_t>(text.size()));
    out.WriteByte(1);
    out.WriteBytes(utf16_to_le_bytes(text));
}

bool read_text(TEasyStream& in, std::u16string& text) {
    std::uint16_t count = 0;
    std::uint8_t flags = 0;
    // [MS-XLS] XLUnicodeString: the flags byte is there whatever the count.
    if (!in.ReadWord(count) || !in.ReadByte(flags)) return false;
    std::string bytes;
    const bool wide = (flags & 0x01) != 0;
    // Flags bit 0 set means two-byte characters: a count of 5 reads 10 bytes.
    if (!in.ReadBytes(wide ? count * 2u : count, bytes)) return false;
    if (wide) {
        text = le_bytes_to_utf16(bytes);
    } else {
        text = bytes == std::string(1, '\0') ? std::u16string() : to_utf16(bytes);
    }
    return true;
}

// Token length, a reserved word of 0, then the tokens; an empty token string writes the four-byte
// header alone.
void write_formula(TEasyStream& out, const std::string& tokens) {
    out.WriteWord(static_cast<std::uint16_t>(tokens.size()));
    out.WriteWord(0);
    out.WriteBytes(tokens);
}

bool read_formula(TEasyStream& in, std::string& tokens) {
    std::uint16_t length = 0;
    std::uint16_t reserved = 0;
    return in.ReadWord(length) && in.ReadWord(reserved) && in.ReadBytes(length, tokens);
}

}  // namespace

std::vector<std::uint8_t> TCellValidation::DVBody(IFormulaCompiler& compiler) const {
    // A type past 8 is written as 0; types 3 and 4 share data type 3 and differ only by
    // kExplicitList.
    const std::uint8_t type = ValidationType < kDataTypes.size() ? ValidationType : 0;
    std::uint32_t options = kDataTypes[type];
    options |= static_cast<std::uint32_t>(ErrorStyle & 0x07) << 4;
    if (type == 4) options |= kExplicitList;
    if (AllowBlank) options |= kAllowBlank;
    if (!ShowDropDown) options |= kSuppressDropDown;
    if (ShowInput) options |= kShowInput;
    if (ShowError) options |= kShowError;
    // Operators 0 and 1 both give 0, so both mean between; 8 gives 7.
    const std::uint32_t op = Operator > 1 ? Operator - 1u : 0u;
    options |= (op & 0x0F) << 20;

    TEasyStream out;
    out.WriteDWord(options);
    write_text(out, PromptTitle);
    write_text(out, ErrorTitle);
    write_text(out, PromptText);
    write_text(out, ErrorText);

    // Relative references are made against the first range's top-left cell, or A1 when there are
    // no ranges; ReadDV decodes against the same cell.
    const std::uint16_t base_row = Ranges.empty() ? 0 : Ranges.front().first_row;
    const std::uint8_t base_col = Ranges.empty() ? 0 : Ranges.front().first_col;
    // Formula1 then Formula2, the order ReadDV reads them in; an empty text becomes a zero-length
    // formula and never reaches the compiler.
    for (const std::string* formula : {&Formula1, &Formula2}) {
        std::string text = *formula;
        if (type == 4) {
            // An explicit list is one string constant whose items Excel separates by the character 0
            // ([MS-XLS] Dv, fStrLookup): a;b;c becomes "a<0>b<0>c".
            text = std::string(trim(text));
            std::replace(text.begin(), text.end(), library_argument_separator(), '\0');
            if (!text.empty()) {
                // Quotes are added only where missing, and a lone quote becomes two, an empty
                // string constant.
                if (text.front() != '"') text.insert(text.begin(), '"');
                if (text.size() < 2 || text.back() != '"') text.push_back('"');
            }
        }
        write_formula(out, text.empty() ? std::string() : compiler.CompileRelative(text, base_row, base_col));
    }

    out.WriteWord(static_cast<std::uint16_t>(Ranges.size()));
    for (const LinkRect& rect : Ranges) {
        out.WriteWord(rect.first_row);
        out.WriteWord(rect.last_row);
        out.WriteWord(rect.first_col);
        out.WriteWord(rect.last_col);
    }
    return out.TakeData();
}

void TCellValidation::ReadDV(std::span<const std::uint8_t> body, IFormulaDecoder& decoder, bool strict) {
    TEasyStream in(std::vector<std::uint8_t>(body.begin(), body.end()));
    std::uint32_t options = 0;
    if (!in.ReadDWord(options)) return;
    // Type 4 needs both data type 3 and the explicit-list bit; the bit with any other data type is
    // ignored.
    ValidationType =
        (options & kExplicitList) != 0 && (options & 0x07) == 3 ? 4 : kValidationTypes[options & 0x07];
    ErrorStyle = static_cast<std::uint8_t>((options >> 4) & 0x03);
    AllowBlank = (options & kAllowBlank) != 0;
    ShowDropDown = (options & kSuppressDropDown) == 0;
    ShowInput = (options & kShowInput) != 0;
    ShowError = (options & kShowError) != 0;
    // The stored value is the operator minus 1, so an Operator of 0 written by DVBody reads back
    // as 1.
    Operator = static_cast<std::uint8_t>(((options >> 20) & 0x07) + 1);

    if (!read_text(in, PromptTitle) || !read_text(in, ErrorTitle) || !read_text(in, PromptText) ||
        !read_text(in, ErrorText)) {
        return;
    }
    std::string tokens1;
    std::string tokens2;
    // The base cell for decoding comes from the ranges, which follow the formulas, so decoding
    // waits until both are read.
    const bool formulas = read_formula(in, tokens1) && read_formula(in, tokens2);
    std::uint16_t count = 0;
    // The ranges are replaced once their count is read; a rectangle cut short ends the list with
    // those read before it.
    if (formulas && in.ReadWord(count)) {
        std::vector<LinkRect> ranges;
        for (std::uint16_t i = 0; i < count; ++i) {
            std::uint16_t first_row = 0, last_row = 0, first_col = 0, last_col = 0;
            if (!in.ReadWord(first_row) || !in.ReadWord(last_row) || !in.ReadWord(first_col) ||
                !in.ReadWord(last_col)) {
                break;
            }
            ranges.push_back(LinkRect{first_row, last_row, static_cast<std::uint8_t>(first_col),
                                      static_cast<std::uint8_t>(last_col)});
        }
        Ranges = std::move(ranges);
    }
    if (!formulas) return;

    const std::uint16_t base_row = Ranges.empty() ? 0 : Ranges.front().first_row;
    const std::uint8_t base_col = Ranges.empty() ? 0 : Ranges.front().first_col;
    auto decode = [&](const std::string& tokens, std::string& text) {
        text.clear();
        if (tokens.empty()) return;
        // Sheet 0 and flags 0 are passed; any non-zero result is a failure.
        if (decoder.Decode(0, base_row, base_col, tokens, 0, text) != 0) {
            if (strict) throw EXLSError(kErrorFormulaNotRecognized);
            text.clear();
            return;
        }
        // Undoes DVBody's packing: one quote is stripped from each end and each character 0
        // becomes the separator again.
        if (ValidationType == 4) {
            if (!text.empty() && text.front() == '"') text.erase(text.begin());
            if (!text.empty() && text.back() == '"') text.pop_back();
            std::replace(text.begin(), text.end(), '\0', library_argument_separator());
        }
    };
    decode(tokens1, Formula1);
    decode(tokens2, Formula2);
}

}  // namespace xls
