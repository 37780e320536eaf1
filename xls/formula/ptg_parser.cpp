// The formula decoder: splitting a token array into tokens and rendering them as text.
#include "xls/formula/ptg_parser.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/byte_order.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/ptg.hpp"
#include "xls/formula/function_table.hpp"
#include "xls/formula/operator_priority.hpp"
#include "xls/links/cell_reference.hpp"

namespace xls {

namespace {

// Bit 3 of the FORMULA record's flags; Decode honours it only when the sheet index also fits the
// 16 bits the shared-formula store takes.
constexpr std::uint16_t kSharedFormulaFlag = 0x0008;

// Also serves as split's test for a binary operator: any token with non-empty text here becomes a
// two-argument operator. A token added here must also be listed in binary_priority, or it falls to
// the comparison priority.
std::string_view binary_operator_text(std::uint8_t token) {
    switch (token) {
        case ptg::kAdd:
            return "+";
        case ptg::kSub:
            return "-";
        case ptg::kMul:
            return "*";
        case ptg::kDiv:
            return "/";
        case ptg::kConcat:
            return "&";
        case ptg::kLt:
            return "<";
        case ptg::kLe:
            return "<=";
        case ptg::kEq:
            return "=";
        case ptg::kGe:
            return ">=";
        case ptg::kGt:
            return ">";
        case ptg::kNe:
            return "<>";
        case ptg::kRange:
            return ":";
        case ptg::kPower:
            return "^";
        default:
            return {};
    }
}

// The compiler's priority of a binary operator token.
std::int32_t binary_priority(std::uint8_t token) {
    // Every token not listed, the six comparisons included, gets kComparison, the loosest binary
    // priority.
    switch (token) {
        case ptg::kAdd:
        case ptg::kSub:
        case ptg::kConcat:
            return priority::kAdditive;
        case ptg::kMul:
            return priority::kMultiply;
        case ptg::kDiv:
            return priority::kDivide;
        case ptg::kPower:
            return priority::kPower;
        case ptg::kRange:
            return priority::kRange;
        default:
            return priority::kComparison;
    }
}

// A text that the tokenizer would read with a leading sign: a unary operator or a negative number.
bool starts_with_sign(const std::string& text) {
    // Used on right operands and sign operands: "-1" as the right operand of "-" must become
    // "A1-(-1)", since "A1--1" would not read back the same.
    return !text.empty() && (text.front() == '-' || text.front() == '+');
}

std::string parenthesised(const std::string& text) {
    return "(" + text + ")";
}

// The shortest text that reads back as the same double: plain digits for ordinary magnitudes, else
// mantissa and exponent (1,5E-7, 2E+20).
std::string number_text(double value, char decimal_separator) {
    // The early return also drops the sign of -0, so both zeros print as "0".
    if (value == 0) return "0";
    char buffer[64];
    // Scientific format without a precision gives the shortest digits that round-trip, as
    // d.ddde±XX: 1234.5 gives "1.2345e+03".
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    std::string sign;
    if (text.front() == '-') {
        sign = "-";
        text.remove_prefix(1);
    }
    // The mantissa loses its point, so "1.2345e+03" gives digits "12345" and exponent 3.
    const std::size_t e = text.find('e');
    std::string digits;
    for (const char c : text.substr(0, e)) {
        if (c != '.') digits += c;
    }
    int exponent = 0;
    const std::string_view exponent_text = text.substr(e + 1);
    std::from_chars(exponent_text.data() + (exponent_text.front() == '+' ? 1 : 0),
                    exponent_text.data() + exponent_text.size(), exponent);
    std::string out = sign;
    // Exponents -5 to 14 are written without an exponent. With a comma separator, 1234.5 has point
    // 4, fewer than 5 digits, so it gives "1234,5". 0.00015 has exponent -4 and point -3, so it
    // gives "0,00015". 1e14 has point 15 and one digit, so it gives "1" followed by 14 zeros.
    if (exponent >= -5 && exponent < 15) {
        const int point = exponent + 1;  // digits before the decimal separator
        if (point <= 0) {
            out += '0';
            out += decimal_separator;
            out.append(static_cast<std::size_t>(-point), '0');
            out += digits;
        } else if (static_cast<std::size_t>(point) >= digits.size()) {
            out += digits;
            out.append(static_cast<std::size_t>(point) - digits.size(), '0');
        } else {
            out += digits.substr(0, static_cast<std::size_t>(point));
            out += decimal_separator;
            out += digits.substr(static_cast<std::size_t>(point));
        }
        return out;
    }
    // Otherwise one leading digit, the separator only when more digits follow, then an unpadded
    // exponent: 1.5e-07 gives "1,5E-7", and 2e+20 gives "2E+20".
    out += digits.front();
    if (digits.size() > 1) {
        out += decimal_separator;
        out += digits.substr(1);
    }
    out += exponent < 0 ? "E-" : "E+";
    out += std::to_string(std::abs(exponent));
    return out;
}

// A reference corner as stored: the row, then the column field, whose low bits hold the column and
// whose high bits hold the relative flags tested in corner_text.
struct Corner {
    std::uint16_t row;
    std::uint16_t col_field;
};

// One corner of a reference in A1 form; relative parts of a tRefN/tAreaN are offsets from the base cell.
// False for a column that no BIFF8 sheet has.
bool corner_text(const Corner& corner, bool offsets, std::uint16_t base_row, std::uint8_t base_col,
                 std::string& out) {
    // A corner is absolute where its relative flag bit is clear. Offsets wrap through the unsigned
    // casts, so they act as signed steps. A base column of 5 with offset byte 0xFF gives 260, cast
    // to 4. A row offset of 0xFFFF likewise steps one row up.
    CellAddress cell;
    cell.row_absolute = (corner.col_field & ptg::kRowRelative) == 0;
    cell.col_absolute = (corner.col_field & ptg::kColRelative) == 0;
    cell.row = offsets && !cell.row_absolute ? static_cast<std::uint16_t>(base_row + corner.row) : corner.row;
    if (offsets && !cell.col_absolute) {
        cell.col = static_cast<std::uint8_t>(base_col + (corner.col_field & 0xFF));
    } else {
        // The 0x3FFF mask drops the two flag bits, leaving the 14-bit column number.
        const unsigned col = corner.col_field & 0x3FFF;
        if (col > 0xFF) return false;
        cell.col = static_cast<std::uint8_t>(col);
    }
    out += cell_text(cell);
    return true;
}

}  // namespace

// Decode clears the tokens and stack of the previous call, and keeps the base cell for split's
// tRefN/tAreaN offsets. The cell's own tokens are used when no shared formula covers the cell.
int TPtgParser::Decode(std::int32_t sheet, std::uint16_t row, std::uint8_t col, std::string_view tokens,
                       std::uint16_t flags, std::string& text) {
    tokens_.clear();
    stack_.clear();
    base_row_ = row;
    base_col_ = col;
    std::string chosen(tokens);
    if ((flags & kSharedFormulaFlag) != 0 && sheet >= 0 && sheet <= 0xFFFF) {
        if (auto shared = shared_.FindSharedFormula(static_cast<std::uint16_t>(sheet), row, col)) {
            chosen = std::move(*shared);
        }
    }
    // Rendering into a local keeps text unchanged when Decode returns -1.
    std::string result;
    if (!split(chosen) || !render(result)) return -1;
    text = std::move(result);
    return 0;
}

// Each pass reads one token byte and validates its body through need. It then appends a TPtgToken
// holding its kind, text and argument count. Any byte the chain does not handle fails the whole
// array.
bool TPtgParser::split(std::string_view tokens) {
    std::vector<std::uint8_t> bytes(tokens.begin(), tokens.end());
    const std::span<const std::uint8_t> all(bytes);
    const char separator = platform::process_settings().decimal_separator;
    std::size_t at = 0;
    while (at < all.size()) {
        TPtgToken token;
        token.Ptg = all[at];
        // Tests against base match every byte that reference_form maps to that id. The other tests
        // compare the raw byte.
        const std::uint8_t base = ptg::reference_form(token.Ptg);
        const std::span<const std::uint8_t> rest = all.subspan(at + 1);
        std::size_t body = 0;
        // need records the body length even when it fails, so the step at the end skips exactly
        // the bytes the branch accounted for.
        auto need = [&](std::size_t size) {
            body = size;
            return rest.size() >= size;
        };
        if (!binary_operator_text(token.Ptg).empty()) {
            token.Kind = PtgKind::Operator;
            token.Text = std::string(binary_operator_text(token.Ptg));
            token.Arguments = 2;
        } else if (token.Ptg == ptg::kUplus || token.Ptg == ptg::kUminus || token.Ptg == ptg::kParen ||
                   token.Ptg == ptg::kPercent) {
            token.Kind = PtgKind::Operator;
            token.Arguments = 1;
        } else if (token.Ptg == ptg::kMissArg) {
            // A missing argument renders as empty text, so it shows as nothing between two
            // separators.
            token.Kind = PtgKind::Operand;
        } else if (token.Ptg == ptg::kStr) {
            // tStr is checked twice: first its count and option bytes, then the characters. "ab"
            // takes 4 body bytes when narrow and 6 when wide.
            if (!need(2)) return false;
            const std::size_t count = rest[0];
            const bool wide = (rest[1] & 0x01) != 0;
            if (!need(2 + (wide ? count * 2 : count))) return false;
            std::u16string characters;
            for (std::size_t i = 0; i < count; ++i) {
                // Wide characters are little-endian 16-bit units. Each narrow byte becomes the
                // code unit of equal value.
                characters += wide ? static_cast<char16_t>(platform::load_le16(rest.subspan(2 + 2 * i)))
                                   : static_cast<char16_t>(rest[2 + i]);
            }
            // A quotation mark inside the constant cannot be written back in the compiler's syntax.
            if (characters.find(u'"') != std::u16string::npos) return false;
            token.Text = "\"" + from_utf16(characters) + "\"";
        } else if (token.Ptg == ptg::kAttr) {
            // tAttr has an option byte and two data bytes. The silent option adds nothing. The sum
            // option becomes a one-argument SUM of the operand already on the stack. Any other
            // option fails the array.
            if (!need(3)) return false;
            const std::uint8_t options = rest[0];
            if ((options & ptg::kAttrSilent) != 0) {
                token.Skip = true;
            } else if ((options & ptg::kAttrSum) != 0) {
                token.Kind = PtgKind::Function;
                token.Text = "SUM";
                token.Arguments = 1;
            } else {
                return false;
            }
        } else if (token.Ptg == ptg::kBool) {
            if (!need(1)) return false;
            // Any byte other than 1 reads as FALSE.
            token.Text = rest[0] == 1 ? "TRUE" : "FALSE";
        } else if (token.Ptg == ptg::kInt) {
            if (!need(2)) return false;
            // The value is unsigned, 0 to 65535.
            token.Text = std::to_string(platform::load_le16(rest));
        } else if (token.Ptg == ptg::kNum) {
            if (!need(8)) return false;
            const double value = platform::load_le_double(rest);
            // number_text handles only finite values.
            if (!std::isfinite(value)) return false;
            token.Text = number_text(value, separator);
        } else if (base == ptg::kFunc) {
            if (!need(2)) return false;
            // Bit 15 of the number is masked off before lookup. A function with a variable count
            // that Ftab does not fix is rejected, since tFunc stores no argument count.
            const FunctionEntry* function = function_by_number(platform::load_le16(rest) & 0x7FFF);
            if (function == nullptr || fixed_token_arguments(*function) == kVariableArguments) return false;
            token.Kind = PtgKind::Function;
            token.Text = std::string(function->name);
            token.Arguments = fixed_token_arguments(*function);
        } else if (base == ptg::kFuncVar) {
            if (!need(3)) return false;
            // tFuncVar has the argument count in the low 7 bits of its first byte, followed by the
            // function number.
            const std::uint16_t number = platform::load_le16(rest.subspan(1)) & 0x7FFF;
            const FunctionEntry* function = function_by_number(number);
            if (function == nullptr) return false;
            // An add-in call is marked so that render takes its first argument as the called name.
            token.Kind = number == ptg::kUserDefinedFunction ? PtgKind::AddInCall : PtgKind::Function;
            token.Text = std::string(function->name);
            token.Arguments = rest[0] & 0x7F;
        } else if (base == ptg::kName) {
            // The body is 4 bytes, but only the first two, the name index, are read.
            if (!need(4)) return false;
            TXLSLinkParameters p;
            p.Type = ReferenceType::DefinedName;
            p.NameIndex = platform::load_le16(rest);
            links_.ReferenceText(p);
            token.Text = from_utf16(p.Text);
        } else if (base == ptg::kNameX) {
            if (!need(6)) return false;
            TXLSLinkParameters p;
            p.Type = ReferenceType::ExternalName;
            p.SheetReference = platform::load_le16(rest);
            p.NameIndex = platform::load_le16(rest.subspan(2));
            links_.ReferenceText(p);
            token.Text = from_utf16(p.Text);
        } else if (base == ptg::kRef || base == ptg::kRefN) {
            if (!need(4)) return false;
            // tRef stores the row and then the column field. tRefN uses the same layout, with its
            // relative parts as offsets.
            const Corner corner{platform::load_le16(rest), platform::load_le16(rest.subspan(2))};
            if (!corner_text(corner, base == ptg::kRefN, base_row_, base_col_, token.Text)) return false;
        } else if (base == ptg::kArea || base == ptg::kAreaN) {
            if (!need(8)) return false;
            // tArea stores both rows first and then both column fields. So the first corner pairs
            // bytes 0 and 4, and the last pairs bytes 2 and 6.
            const Corner first{platform::load_le16(rest), platform::load_le16(rest.subspan(4))};
            const Corner last{platform::load_le16(rest.subspan(2)), platform::load_le16(rest.subspan(6))};
            const bool offsets = base == ptg::kAreaN;
            if (!corner_text(first, offsets, base_row_, base_col_, token.Text)) return false;
            token.Text += ':';
            if (!corner_text(last, offsets, base_row_, base_col_, token.Text)) return false;
        } else if (base == ptg::kRef3d || base == ptg::kArea3d) {
            // The 3D forms put a sheet reference first, then the tRef/tArea layout shifted by two
            // bytes. Their corners are never offsets, so the base is 0.
            const bool area = base == ptg::kArea3d;
            if (!need(area ? 10 : 6)) return false;
            TXLSLinkParameters p;
            p.Type = ReferenceType::SheetPrefix;
            p.SheetReference = platform::load_le16(rest);
            links_.ReferenceText(p);
            token.Text = from_utf16(p.Text) + "!";
            if (area) {
                const Corner first{platform::load_le16(rest.subspan(2)),
                                   platform::load_le16(rest.subspan(6))};
                const Corner last{platform::load_le16(rest.subspan(4)), platform::load_le16(rest.subspan(8))};
                if (!corner_text(first, false, 0, 0, token.Text)) return false;
                token.Text += ':';
                if (!corner_text(last, false, 0, 0, token.Text)) return false;
            } else {
                const Corner cell{platform::load_le16(rest.subspan(2)), platform::load_le16(rest.subspan(4))};
                if (!corner_text(cell, false, 0, 0, token.Text)) return false;
            }
        } else if (token.Ptg == ptg::kMemFunc) {
            // Only its 2-byte body is consumed, so the tokens that follow it are split as usual.
            if (!need(2)) return false;
            token.Skip = true;
        } else {
            return false;
        }
        // Bytes keeps the token byte and its body. Operator tokens have body 0 and keep one byte.
        token.Bytes.assign(all.begin() + static_cast<std::ptrdiff_t>(at),
                           all.begin() + static_cast<std::ptrdiff_t>(at + 1 + body));
        at += 1 + body;
        tokens_.push_back(std::move(token));
    }
    return true;
}

// Each operand is put in parentheses where the compiler, reading the text with its own priorities,
// would group it differently from the tokens: tokens A1 B1 C1 + & give A1&(B1+C1), and A1 B1 * C1 /
// gives (A1*B1)/C1, since "/" binds tighter than "*" here. Equal priorities group to the left, so a right
// operand of the same priority needs them and a left one does not. The tokenizer reads a sign as unary
// only at the start of a text, an argument or a parenthesis, so a signed operand of an operator is
// always enclosed.
bool TPtgParser::render(std::string& text) {
    // Each operand pushes its text and priority. Every other token pops its Arguments entries,
    // oldest first as arguments[0], and pushes one Rendered. For example, A1 B1 C1 - - renders
    // B1-C1 at priority 40; the outer "-" needs a priority above 40 on its right, so it gives
    // "A1-(B1-C1)".
    const char separator = library_argument_separator();
    for (const TPtgToken& token : tokens_) {
        if (token.Skip) continue;
        if (token.Kind == PtgKind::Operand) {
            // A negative number reads back as a sign and its digits.
            stack_.push_back(
                {token.Text, starts_with_sign(token.Text) ? priority::kAdditive : priority::kPrimary});
            continue;
        }
        const auto count = static_cast<std::size_t>(token.Arguments);
        // Too few entries means the array is malformed or cut short.
        if (stack_.size() < count) return false;
        std::vector<Rendered> arguments(
            std::make_move_iterator(stack_.end() - static_cast<std::ptrdiff_t>(count)),
            std::make_move_iterator(stack_.end()));
        stack_.resize(stack_.size() - count);
        // Parenthesised texts and calls keep kPrimary, so they are never wrapped again.
        Rendered rendered{{}, priority::kPrimary};
        if (token.Kind == PtgKind::Operator) {
            if (token.Ptg == ptg::kParen) {
                rendered.text = parenthesised(arguments[0].text);
            } else if (token.Ptg == ptg::kUplus || token.Ptg == ptg::kUminus) {
                // A sign takes everything that binds tighter than "+" and "-" after it.
                const Rendered& operand = arguments[0];
                rendered.text = token.Ptg == ptg::kUplus ? "+" : "-";
                // The operand "A1^2" stays "-A1^2"; "A1+B1" becomes "-(A1+B1)"; "-1" becomes
                // "-(-1)".
                rendered.text += operand.priority > priority::kAdditive && !starts_with_sign(operand.text)
                                     ? operand.text
                                     : parenthesised(operand.text);
                rendered.priority = priority::kAdditive;
            } else if (token.Ptg == ptg::kPercent) {
                const Rendered& operand = arguments[0];
                // Only another percent or a primary goes unwrapped: "A1+B1" becomes "(A1+B1)%".
                rendered.text =
                    operand.priority >= priority::kPercent ? operand.text : parenthesised(operand.text);
                rendered.text += '%';
                rendered.priority = priority::kPercent;
            } else {
                const std::int32_t own = binary_priority(token.Ptg);
                const Rendered& left = arguments[0];
                const Rendered& right = arguments[1];
                rendered.text = left.priority >= own ? left.text : parenthesised(left.text);
                rendered.text += token.Text;
                rendered.text += right.priority > own && !starts_with_sign(right.text)
                                     ? right.text
                                     : parenthesised(right.text);
                rendered.priority = own;
            }
        } else if (token.Kind == PtgKind::Function) {
            // Arguments are joined as they are, since separators and the call's parentheses
            // already delimit them, and a sign at an argument's start reads as unary.
            rendered.text = token.Text + "(";
            for (std::size_t i = 0; i < arguments.size(); ++i) {
                if (i > 0) rendered.text += separator;
                rendered.text += arguments[i].text;
            }
            rendered.text += ")";
        } else {
            // An add-in call: the first argument is the function's name.
            if (arguments.empty()) return false;
            // The compiler puts the called name first, so [F, a, b] gives "F(a,b)" with a comma
            // separator. A name alone gives "F()".
            rendered.text = arguments[0].text + "(";
            for (std::size_t i = 1; i < arguments.size(); ++i) {
                if (i > 1) rendered.text += separator;
                rendered.text += arguments[i].text;
            }
            rendered.text += ")";
        }
        stack_.push_back(std::move(rendered));
    }
    // A well-formed array leaves exactly its formula.
    if (stack_.size() != 1) return false;
    // The text comes from the stack and is written without a leading "=".
    text = stack_.front().text;
    return true;
}

}  // namespace xls
