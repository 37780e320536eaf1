// The formula compiler: classifying tokens, measuring subexpressions and emitting BIFF8 tokens.
#include "xls/formula/formula_parser.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <exception>
#include <stdexcept>
#include <utility>

#include "platform/byte_order.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/ptg.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formula/function_table.hpp"
#include "xls/formula/operator_priority.hpp"

namespace xls {

namespace {

// The longest formula text compiled: Excel's own limit. Its tokens could not fit a record anyway, and
// a text of megabytes is refused before it is cut into tokens.
constexpr std::size_t kMaxFormulaText = 8192;

// The operator table of the compiler (priorities in operator_priority.hpp). "%" is the one postfix
// operator: its token follows its operand.
struct OperatorEntry {
    std::string_view text;
    std::int32_t priority;
    std::uint8_t binary;  // 0: none
    std::uint8_t unary;   // 0: none
};

constexpr std::array<OperatorEntry, 16> kOperators{{
    {"+", priority::kAdditive, ptg::kAdd, ptg::kUplus},
    {"-", priority::kAdditive, ptg::kSub, ptg::kUminus},
    {"&", priority::kAdditive, ptg::kConcat, 0},
    {"*", priority::kMultiply, ptg::kMul, 0},
    {"/", priority::kDivide, ptg::kDiv, 0},
    {"^", priority::kPower, ptg::kPower, 0},
    {"%", priority::kPercent, 0, ptg::kPercent},
    {":", priority::kRange, ptg::kRange, 0},
    {"=", priority::kComparison, ptg::kEq, 0},
    {"<", priority::kComparison, ptg::kLt, 0},
    {">", priority::kComparison, ptg::kGt, 0},
    {"<=", priority::kComparison, ptg::kLe, 0},
    {">=", priority::kComparison, ptg::kGe, 0},
    {"<>", priority::kComparison, ptg::kNe, 0},
    {"(", priority::kOpenParenthesis, 0, 0},
    {")", priority::kCloseParenthesis, ptg::kParen, 0},
}};

const OperatorEntry* find_operator(std::string_view text) {
    for (const OperatorEntry& entry : kOperators) {
        if (entry.text == text) return &entry;
    }
    return nullptr;
}

bool equals_upper(std::string_view text, std::string_view upper) {
    if (text.size() != upper.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i] >= 'a' && text[i] <= 'z' ? static_cast<char>(text[i] - 32) : text[i];
        if (c != upper[i]) return false;
    }
    return true;
}

// A text that is entirely a number written with the decimal separator.
bool parse_number(std::string_view text, char decimal_separator, double& value) {
    if (text.empty()) return false;
    const char first = text.front();
    if (!(first >= '0' && first <= '9') && first != decimal_separator) return false;
    std::string plain;
    for (const char c : text) {
        if (c == decimal_separator) {
            plain += '.';
        } else if ((c >= '0' && c <= '9') || c == 'e' || c == 'E' || c == '+' || c == '-') {
            plain += c;
        } else {
            return false;
        }
    }
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    return error == std::errc{} && end == plain.data() + plain.size() && std::isfinite(value);
}

OperandType operand_of(ReferenceType type) {
    switch (type) {
        case ReferenceType::Cell:
            return OperandType::Cell;
        case ReferenceType::Area:
            return OperandType::Area;
        case ReferenceType::SheetCell:
            return OperandType::SheetCell;
        case ReferenceType::SheetRangeCell:
            return OperandType::SheetRangeCell;
        case ReferenceType::SheetArea:
            return OperandType::SheetArea;
        case ReferenceType::DefinedName:
            return OperandType::DefinedName;
        case ReferenceType::ExternalName:
            return OperandType::ExternalName;
        case ReferenceType::ExternalCell:
            return OperandType::ExternalCell;
        case ReferenceType::ExternalArea:
            return OperandType::ExternalArea;
        default:
            return OperandType::None;
    }
}

void put_byte(std::string& out, unsigned value) {
    out.push_back(static_cast<char>(value & 0xFF));
}

void put_word(std::string& out, unsigned value) {
    platform::append_le16(out, static_cast<std::uint16_t>(value & 0xFFFF));
}

// Row and column-with-flags of one corner; bit 15 marks a relative row, bit 14 a relative column.
std::uint16_t column_field(unsigned col, bool row_absolute, bool col_absolute) {
    unsigned field = col & 0xFF;
    if (!row_absolute) field |= ptg::kRowRelative;
    if (!col_absolute) field |= ptg::kColRelative;
    return static_cast<std::uint16_t>(field);
}

// A refusal that names the place in the text: it reaches the caller as the cause nested in "Invalid
// formula.". Position is the token's offset in the text the tokenizer saw.
class PlaceError : public std::invalid_argument {
public:
    // subject: what is refused ("\"A1,2\"", "ROUND"); complaint: why ("is not a name").
    PlaceError(std::int32_t position, std::string subject, const std::string& complaint)
        : std::invalid_argument(complaint), position_(position), subject_(std::move(subject)) {}
    std::int32_t Position() const { return position_; }
    const std::string& Subject() const { return subject_; }

private:
    std::int32_t position_;
    std::string subject_;
};

bool name_start(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == '\\' || c >= 0x80;
}

bool name_character(unsigned char c) {
    return name_start(c) || (c >= '0' && c <= '9') || c == '.' || c == '?';
}

// A defined or add-in name as [MS-XLS] 2.2.2 lets one be written: a letter, "_" or "\" first, then
// letters, digits, "_", "\", "." and "?". Characters outside ASCII count as letters. Only the part
// after a sheet or workbook prefix ("[1]!Name", 'Book.xls'!Name) is a name.
bool valid_name(std::string_view text) {
    const std::size_t bang = text.rfind('!');
    if (bang != std::string_view::npos) text.remove_prefix(bang + 1);
    if (text.empty() || !name_start(static_cast<unsigned char>(text.front()))) return false;
    for (const char c : text)
        if (!name_character(static_cast<unsigned char>(c))) return false;
    return true;
}

struct ArgumentRange {
    int least;
    int most;
};

// The argument counts a spreadsheet accepts for a function of the table: the table's count where it
// is fixed and the function has no optional arguments, else the function's own range (Excel's
// function reference); a variable-argument function takes one argument or more. An add-in call counts
// its name as its first argument.
ArgumentRange accepted_arguments(const FunctionEntry& function) {
    switch (function.number) {
        case 1:  // IF
            return {2, 3};
        case 8:  // ROW
        case 9:  // COLUMN
            return {0, 1};
        case 11:   // NPV
        case 344:  // SUBTOTAL
            return {2, 255};
        case 28:   // LOOKUP
        case 345:  // SUMIF
            return {2, 3};
        case 29:  // INDEX
            return {2, 4};
        case 70:   // WEEKDAY
        case 115:  // LEFT
        case 116:  // RIGHT
        case 197:  // TRUNC
            return {1, 2};
        case 101:  // HLOOKUP
        case 102:  // VLOOKUP
        case 120:  // SUBSTITUTE
            return {3, 4};
        case 303:  // SUMXMY2
        case 304:  // SUMX2MY2
        case 305:  // SUMX2PY2
            return {2, 2};
        default:
            break;
    }
    if (function.arguments == kVariableArguments) return {1, 255};
    return {function.arguments, function.arguments};
}

std::string arguments_text(int count) {
    return std::to_string(count) + (count == 1 ? " argument" : " arguments");
}

// The number of operands an output token takes.
int operand_count(const TToken& token) {
    switch (token.Kind) {
        case TokenKind::Operand:
            return 0;
        case TokenKind::Function:
            return token.HasArguments ? token.Count + 1 : 0;
        case TokenKind::Operator:
            if (token.Text == ")" || token.Text == "%") return 1;
            if ((token.Text == "+" || token.Text == "-") && token.Count == 1) return 1;
            if (token.Text == "(") throw std::invalid_argument("unbalanced \"(\"");
            return 2;
        case TokenKind::Separator:
            break;
    }
    throw std::invalid_argument("separator outside a function call");
}

}  // namespace

TXLSFormulaParser::TXLSFormulaParser(TXLSLinkTable& links)
    : links_(links), rpn_([this](TToken& token) { classify(token); }) {}

std::string TXLSFormulaParser::Compile(std::string_view text) {
    relative_ = false;
    base_row_ = 0;
    base_col_ = 0;
    return compile(text);
}

std::string TXLSFormulaParser::CompileRelative(std::string_view text, std::uint16_t base_row,
                                               std::uint8_t base_col) {
    relative_ = true;
    base_row_ = base_row;
    base_col_ = base_col;
    return compile(text);
}

std::string TXLSFormulaParser::compile(std::string_view text) {
    std::string_view body = text;
    try {
        while (!body.empty() && static_cast<unsigned char>(body.front()) <= ' ') body.remove_prefix(1);
        while (!body.empty() && static_cast<unsigned char>(body.back()) <= ' ') body.remove_suffix(1);
        if (!body.empty() && body.front() == '=') body.remove_prefix(1);
        if (body.size() > kMaxFormulaText) throw std::invalid_argument("text too long");
        decimal_separator_ = platform::process_settings().decimal_separator;
        rpn_.Parse(body, library_argument_separator(), decimal_separator_);
        compute_extents();
        for (TToken& token : rpn_.Output()) emit(token);
        return assemble();
    } catch (const PlaceError& error) {
        // The place, counted in characters from 1 in the text as given, travels as the cause nested in
        // the one error callers see.
        const auto character = static_cast<std::size_t>(body.data() - text.data()) +
                               static_cast<std::size_t>(error.Position()) + 1;
        try {
            throw std::invalid_argument(error.Subject() + " at character " + std::to_string(character) + " " +
                                        error.what());
        } catch (const std::invalid_argument&) {
            std::throw_with_nested(EXLSError(kErrorInvalidFormula, text));
        }
    } catch (const std::exception&) {
        // The inner reason stays inside: callers see one error with the text they passed.
        throw EXLSError(kErrorInvalidFormula, text);
    }
}

void TXLSFormulaParser::classify(TToken& token) {
    const std::string& text = token.Text;
    if (text.size() == 1 && text[0] == library_argument_separator()) {
        token.Kind = TokenKind::Separator;
        return;
    }
    if (const OperatorEntry* entry = find_operator(text)) {
        token.Kind = TokenKind::Operator;
        token.Priority = entry->priority;
        return;
    }
    token.Kind = TokenKind::Operand;
    double number = 0;
    if (parse_number(text, decimal_separator_, number)) {
        token.Operand = OperandType::Number;
        token.Value = number;
        return;
    }
    if (text.front() == '"') {
        // An unterminated string is no operand at all.
        if (text.size() < 2 || text.back() != '"') throw std::invalid_argument("unterminated string");
        token.Operand = OperandType::String;
        return;
    }
    if (equals_upper(text, "TRUE") || equals_upper(text, "FALSE")) {
        token.Operand = OperandType::Boolean;
        token.Value = equals_upper(text, "TRUE");
        return;
    }
    if (text == "<MISARG>") {
        token.Operand = OperandType::MissingArgument;
        return;
    }
    if (find_function(text) != nullptr) {
        token.Kind = TokenKind::Function;
        return;
    }
    // No name starts with a digit: 1.5 under a "," separator or 12abc is a mistake, not an add-in name.
    // A prefixed reference may still name a sheet such as '2019'.
    if (text.front() >= '0' && text.front() <= '9' && text.find('!') == std::string::npos) {
        throw std::invalid_argument("malformed number");
    }
    TXLSLinkParameters parameters;
    parameters.Text = to_utf16(text);
    if (!links_.ResolveReference(parameters)) throw std::invalid_argument("not a reference");
    token.Operand = operand_of(parameters.Type);
    if ((token.Operand == OperandType::DefinedName || token.Operand == OperandType::ExternalName) &&
        !valid_name(text)) {
        // A comma or semicolon in it most often means the text was written with the other separator.
        const char separator = library_argument_separator();
        const bool other_separator = (separator != ',' && text.find(',') != std::string::npos) ||
                                     (separator != ';' && text.find(';') != std::string::npos);
        throw PlaceError(token.Position, "\"" + text + "\"",
                         "is not a name" + (other_separator ? std::string(" (the argument separator is \"") +
                                                                  separator + "\")"
                                                            : std::string()));
    }
    token.Value = std::move(parameters);
}

void TXLSFormulaParser::compute_extents() {
    std::vector<TToken>& output = rpn_.Output();
    for (std::size_t i = 0; i < output.size(); ++i) {
        std::int64_t extent = 1;
        std::int64_t before = static_cast<std::int64_t>(i) - 1;
        for (int k = operand_count(output[i]); k > 0; --k) {
            // A missing operand: the text was no well-formed expression (2*-A1, A1 B1).
            if (before < 0) throw std::invalid_argument("missing operand");
            const std::int32_t operand_extent = output[static_cast<std::size_t>(before)].Extent;
            extent += operand_extent;
            before -= operand_extent;
        }
        output[i].Extent = static_cast<std::int32_t>(extent);
    }
    if (output.empty() || static_cast<std::size_t>(output.back().Extent) != output.size()) {
        throw std::invalid_argument("not one expression");
    }
    for (std::size_t i = 0; i < output.size(); ++i) {
        if (output[i].Kind == TokenKind::Operator && output[i].Text == ":") {
            for (std::size_t j = i + 1 - static_cast<std::size_t>(output[i].Extent); j <= i; ++j) {
                output[j].InRange = true;
            }
        }
    }
}

void TXLSFormulaParser::emit(TToken& token) const {
    token.Bytes.clear();
    switch (token.Kind) {
        case TokenKind::Operator: {
            const OperatorEntry* entry = find_operator(token.Text);
            const bool unary = (token.Count == 1 || entry->binary == 0) && entry->unary != 0;
            put_byte(token.Bytes, unary ? entry->unary : entry->binary);
            return;
        }
        case TokenKind::Function: {
            const FunctionEntry* function = find_function(token.Text);
            if (function == nullptr) {
                throw EXLSError(kErrorInvalidFunction, ErrorArgument{token.Text});
            }
            const int arguments = token.HasArguments ? token.Count + 1 : 0;
            const ArgumentRange accepted = accepted_arguments(*function);
            if (arguments < accepted.least || arguments > accepted.most) {
                const std::string name =
                    function->number == 255 ? "the add-in call" : std::string(function->name);
                const std::string range = accepted.least == accepted.most
                                              ? arguments_text(accepted.least)
                                              : std::to_string(accepted.least) +
                                                    (accepted.most == accepted.least + 1 ? " or " : " to ") +
                                                    arguments_text(accepted.most);
                throw PlaceError(token.Position, name,
                                 "takes " + range + ", not " + std::to_string(arguments));
            }
            put_byte(token.Bytes, token.InRange ? ptg::kFuncVar : ptg::kFuncVar + ptg::kValueClass);
            put_byte(token.Bytes, static_cast<unsigned>(arguments));
            put_word(token.Bytes, function->number);
            return;
        }
        case TokenKind::Operand:
            emit_operand(token);
            return;
        case TokenKind::Separator:
            break;
    }
    throw std::invalid_argument("separator outside a function call");
}

void TXLSFormulaParser::emit_operand(TToken& token) const {
    std::string& out = token.Bytes;
    const std::uint8_t value_class = token.InRange ? 0 : ptg::kValueClass;
    switch (token.Operand) {
        case OperandType::Number: {
            put_byte(out, ptg::kNum);
            std::array<std::uint8_t, 8> bytes{};
            platform::store_le_double(bytes, std::get<double>(token.Value));
            for (const std::uint8_t b : bytes) put_byte(out, b);
            return;
        }
        case OperandType::String: {
            const std::u16string text =
                to_utf16(std::string_view(token.Text).substr(1, token.Text.size() - 2));
            if (text.size() > 255) throw EXLSError(kErrorStringLength);
            put_byte(out, ptg::kStr);
            put_byte(out, static_cast<unsigned>(text.size()));
            put_byte(out, 1);
            out += utf16_to_le_bytes(text);
            return;
        }
        case OperandType::Boolean:
            put_byte(out, ptg::kBool);
            put_byte(out, std::get<bool>(token.Value) ? 1 : 0);
            return;
        case OperandType::MissingArgument:
            put_byte(out, ptg::kMissArg);
            return;
        default:
            break;
    }
    const TXLSLinkParameters& p = std::get<TXLSLinkParameters>(token.Value);
    const bool one_cell = p.FirstRow == p.LastRow && p.FirstCol == p.LastCol;
    switch (token.Operand) {
        case OperandType::Cell:
        case OperandType::Area: {
            const bool area = token.Operand == OperandType::Area && !one_cell;
            const bool any_relative = !p.FirstRowAbsolute || !p.FirstColAbsolute ||
                                      (area && (!p.LastRowAbsolute || !p.LastColAbsolute));
            const bool offsets = relative_ && any_relative;
            // A row offset is 16-bit and a column offset 8-bit, both two's complement.
            auto row = [&](std::uint16_t r, bool absolute) {
                return offsets && !absolute ? static_cast<unsigned>((r - base_row_) & 0xFFFF) : r;
            };
            auto col = [&](std::uint8_t c, bool absolute) {
                return offsets && !absolute ? static_cast<unsigned>((c - base_col_) & 0xFF) : c;
            };
            if (area) {
                put_byte(out, offsets ? ptg::kAreaN : ptg::kArea);
                put_word(out, row(p.FirstRow, p.FirstRowAbsolute));
                put_word(out, row(p.LastRow, p.LastRowAbsolute));
                put_word(out, column_field(col(p.FirstCol, p.FirstColAbsolute), p.FirstRowAbsolute,
                                           p.FirstColAbsolute));
                put_word(out, column_field(col(p.LastCol, p.LastColAbsolute), p.LastRowAbsolute,
                                           p.LastColAbsolute));
            } else {
                // An area of one cell is written as the cell, in the reference class as areas are.
                const std::uint8_t cls = token.Operand == OperandType::Area ? 0 : value_class;
                put_byte(out, (offsets ? ptg::kRefN : ptg::kRef) + cls);
                put_word(out, row(p.FirstRow, p.FirstRowAbsolute));
                put_word(out, column_field(col(p.FirstCol, p.FirstColAbsolute), p.FirstRowAbsolute,
                                           p.FirstColAbsolute));
            }
            return;
        }
        case OperandType::SheetCell:
        case OperandType::ExternalCell:
        case OperandType::SheetRangeCell:
            put_byte(out,
                     token.Operand == OperandType::SheetRangeCell ? ptg::kRef3d : ptg::kRef3d + value_class);
            put_word(out, p.SheetReference);
            put_word(out, p.FirstRow);
            put_word(out, column_field(p.FirstCol, p.FirstRowAbsolute, p.FirstColAbsolute));
            return;
        case OperandType::SheetArea:
        case OperandType::ExternalArea:
            put_byte(out, ptg::kArea3d);
            put_word(out, p.SheetReference);
            put_word(out, p.FirstRow);
            put_word(out, p.LastRow);
            put_word(out, column_field(p.FirstCol, p.FirstRowAbsolute, p.FirstColAbsolute));
            put_word(out, column_field(p.LastCol, p.LastRowAbsolute, p.LastColAbsolute));
            return;
        case OperandType::DefinedName:
            put_byte(out, ptg::kName);
            put_word(out, p.NameIndex);
            put_word(out, 0);
            return;
        case OperandType::ExternalName:
            put_byte(out, ptg::kNameX);
            put_word(out, p.SheetReference);
            put_word(out, p.NameIndex);
            put_word(out, 0);
            return;
        default:
            throw std::invalid_argument("operand without a token");
    }
}

std::string TXLSFormulaParser::assemble() const {
    // Every run of tokens inside a range operand is announced by tMemFunc with the run's length.
    std::string result;
    const std::vector<TToken>& output = rpn_.Output();
    for (std::size_t i = 0; i < output.size();) {
        if (!output[i].InRange) {
            result += output[i].Bytes;
            ++i;
            continue;
        }
        std::string run;
        while (i < output.size() && output[i].InRange) run += output[i++].Bytes;
        put_byte(result, ptg::kMemFunc);
        put_word(result, static_cast<unsigned>(run.size()));
        result += run;
    }
    return result;
}

}  // namespace xls
