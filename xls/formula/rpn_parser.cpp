// The tokenizer and the infix-to-postfix conversion of formula texts.
#include "xls/formula/rpn_parser.hpp"

#include <stdexcept>
#include <string>

#include "xls/basics/trim.hpp"

namespace xls {

namespace {

// Each of these characters ends the pending token and stands as a token of its own, as does the
// list separator. ":" is handled apart, so ranges stay whole.
constexpr std::string_view kSplitCharacters = "()+-*/<=>&^%";
// This marks an argument left empty between separators; it is classified like any other token
// text.
constexpr std::string_view kMissingArgument = "<MISARG>";

// "1E", "2,5e": a number whose exponent sign comes next, which must not split the number in two.
bool exponent_pending(std::string_view text, char decimal_separator) {
    // With a comma separator, "2,5e" strips to "2,5", which has digits and one separator, so it
    // gives true. "E" alone is too short. A second separator, or any letter before the E as in
    // "A1E", gives false.
    text = trim(text);
    if (text.size() < 2 || (text.back() != 'E' && text.back() != 'e')) return false;
    text.remove_suffix(1);
    bool digit = false;
    bool separator = false;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digit = true;
        } else if (c == decimal_separator && !separator) {
            separator = true;
        } else {
            return false;
        }
    }
    return digit;
}

// The character after position i that is not a space, or 0.
char next_visible(std::string_view text, std::size_t i) {
    // Only the space character is skipped.
    for (std::size_t j = i + 1; j < text.size(); ++j) {
        if (text[j] != ' ') return text[j];
    }
    return 0;
}

bool is_operator(const TToken& token, std::string_view text) {
    return token.Kind == TokenKind::Operator && token.Text == text;
}

}  // namespace

// Parse runs in order: tokenize fills input_ with tokens classified by classify_; the rewrite
// relies on those kinds; convert builds output_ in postfix. Unbalanced parentheses throw
// std::invalid_argument, leaving output_ as far as it got.
void TRPNParser::Parse(std::string_view text, char list_separator, char decimal_separator) {
    list_separator_ = list_separator;
    decimal_separator_ = decimal_separator;
    input_.clear();
    output_.clear();
    tokenize(text);
    rewrite_add_in_calls();
    convert();
}

// Position maps the trimmed text back into the source. If current "  A1" started at index 4,
// Position is 6. Count 1 marks a unary sign. Text that is empty after trimming makes no token, but
// current is still cleared.
void TRPNParser::cut_off(std::string& current, bool unary) {
    const std::string_view text = trim(current);
    if (!text.empty()) {
        TToken token;
        token.Text = std::string(text);
        token.Position = static_cast<std::int32_t>(current_start_ +
                                                   static_cast<std::size_t>(text.data() - current.data()));
        token.Count = unary ? 1 : 0;
        input_.push_back(std::move(token));
        classify_(input_.back());
    }
    current.clear();
}

// The start is recorded only for the first character, which cut_off's Position relies on.
void TRPNParser::append(std::string& current, char c, std::size_t i) {
    if (current.empty()) current_start_ = i;
    current += c;
}

void TRPNParser::tokenize(std::string_view text) {
    const std::string separator(1, list_separator_);
    std::string current;
    bool in_string = false;
    bool in_quote = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool split = kSplitCharacters.find(c) != std::string_view::npos || c == list_separator_;
        // Split characters inside a string constant or a quoted sheet name stay part of that
        // token.
        if (split && !in_string && !in_quote) {
            if ((c == '+' || c == '-') && exponent_pending(current, decimal_separator_)) {
                append(current, c, i);  // 1E-5 stays one number
                continue;
            }
            cut_off(current, false);
            current = c;
            current_start_ = i;
            if (i + 1 < text.size()) {
                const std::string pair{c, text[i + 1]};
                // The two-character comparisons become one token, and the loop steps past their
                // second character.
                if (pair == "<=" || pair == ">=" || pair == "<>") {
                    current = pair;
                    ++i;
                }
            }
            // A sign is unary only at the start, after "(" or after a separator.
            if ((current == "+" || current == "-") &&
                (input_.empty() || input_.back().Text == "(" || input_.back().Text == separator)) {
                cut_off(current, true);
                continue;
            }
            // Spaces before the ")" or the next separator do not make the argument present.
            const char next = next_visible(text, i);
            // With a comma separator, "IF(A1, ,2)" and "SUM(1,)" each get a <MISARG> token placed
            // just after the separator.
            if (current == separator && (next == ')' || next == list_separator_)) {
                cut_off(current, false);
                current = kMissingArgument;
                current_start_ = i + 1;
            }
            cut_off(current, false);
        } else if (c == '"') {
            append(current, c, i);
            if (!in_quote) {
                if (in_string) cut_off(current, false);
                in_string = !in_string;
            }
        } else if (c == '\'') {
            append(current, c, i);
            // An apostrophe opens or closes a quoted sheet name unless it is inside a string, so
            // "'Sheet 1'!A1" is not split at its space or its other characters.
            if (!in_string) in_quote = !in_quote;
        } else if (c == ':' && !in_string && !in_quote && trim(current).empty()) {
            current = c;
            current_start_ = i;
            cut_off(current, false);
        } else {
            append(current, c, i);
        }
    }
    // This flushes the last token of the text.
    cut_off(current, false);
}

// This relies on classify_ marking a name the table lacks as ExternalName. "F()" becomes <UDF>(F)
// with no separator, so F is the call's only argument.
void TRPNParser::rewrite_add_in_calls() {
    // F(a, b) of a function the table lacks becomes <UDF>(F, a, b).
    std::vector<TToken> rewritten;
    rewritten.reserve(input_.size() * 2);
    for (std::size_t i = 0; i < input_.size(); ++i) {
        TToken& token = input_[i];
        if (token.Kind == TokenKind::Operand && token.Operand == OperandType::ExternalName &&
            i + 1 < input_.size() && is_operator(input_[i + 1], "(")) {
            TToken call;
            call.Kind = TokenKind::Function;
            call.Text = "<UDF>";
            call.Position = token.Position;
            rewritten.push_back(std::move(call));
            rewritten.push_back(std::move(input_[i + 1]));
            rewritten.push_back(std::move(token));
            if (!(i + 2 < input_.size() && is_operator(input_[i + 2], ")"))) {
                TToken separator;
                separator.Kind = TokenKind::Separator;
                separator.Text = std::string(1, list_separator_);
                rewritten.push_back(std::move(separator));
            }
            // This skips the "(" already moved into rewritten.
            ++i;
        } else {
            rewritten.push_back(std::move(token));
        }
    }
    input_ = std::move(rewritten);
}

// A shunting-yard pass. Operators pop while the top's priority is at least the new one's, so equal
// priorities group to the left. Functions wait on their own stack and are emitted when their own
// ")" closes. Their Count counts separators, and HasArguments records any operand or nested call
// inside them.
void TRPNParser::convert() {
    std::vector<TToken> operators;
    std::vector<TToken> functions;
    auto pop_to_parenthesis = [&] {
        while (!operators.empty() && !is_operator(operators.back(), "(")) {
            output_.push_back(std::move(operators.back()));
            operators.pop_back();
        }
    };
    for (TToken& token : input_) {
        switch (token.Kind) {
            case TokenKind::Function:
                // A nested call counts as an argument of the call around it.
                if (!functions.empty()) functions.back().HasArguments = true;
                token.Count = 0;
                token.ParenDepth = 0;
                token.HasArguments = false;
                functions.push_back(std::move(token));
                break;
            case TokenKind::Operand:
                output_.push_back(std::move(token));
                if (!functions.empty()) functions.back().HasArguments = true;
                break;
            case TokenKind::Separator:
                if (!functions.empty()) ++functions.back().Count;
                pop_to_parenthesis();
                break;
            case TokenKind::Operator:
                if (token.Text == "(") {
                    operators.push_back(std::move(token));
                    // ParenDepth counts parentheses opened while this call is innermost, its own
                    // "(" included.
                    if (!functions.empty()) ++functions.back().ParenDepth;
                } else if (token.Text == ")") {
                    pop_to_parenthesis();
                    if (operators.empty()) throw std::invalid_argument("unbalanced \")\"");
                    operators.pop_back();
                    if (functions.empty()) {
                        output_.push_back(std::move(token));
                    } else if (--functions.back().ParenDepth > 0) {
                        output_.push_back(std::move(token));
                    } else {
                        output_.push_back(std::move(functions.back()));
                        functions.pop_back();
                    }
                } else if (token.Text == "%") {
                    // A postfix operator binds tightest: its operand is complete in the output.
                    output_.push_back(std::move(token));
                } else {
                    while (!operators.empty() && operators.back().Priority >= token.Priority) {
                        output_.push_back(std::move(operators.back()));
                        operators.pop_back();
                    }
                    operators.push_back(std::move(token));
                }
                break;
        }
    }
    while (!operators.empty()) {
        // A "(" still on the stack means more parentheses were opened than closed.
        if (is_operator(operators.back(), "(")) throw std::invalid_argument("unbalanced \"(\"");
        output_.push_back(std::move(operators.back()));
        operators.pop_back();
    }
    // Calls whose ")" never came are emitted innermost first, without an error.
    while (!functions.empty()) {
        output_.push_back(std::move(functions.back()));
        functions.pop_back();
    }
}

}  // namespace xls
