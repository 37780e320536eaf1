// TRPNParser: the compiler's tokenizer and its conversion of the token list to postfix order.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "xls/formula/token.hpp"

namespace xls {

class TRPNParser {
public:
    // Called for every token the moment it is cut off; it sets Kind, Operand, Priority and Value, and
    // raises for a text that is no token.
    using Classifier = std::function<void(TToken&)>;

    explicit TRPNParser(Classifier classify) : classify_(std::move(classify)) {}

    // Tokenizes the text and converts it to postfix order. Unbalanced parentheses raise
    // std::invalid_argument.
    void Parse(std::string_view text, char list_separator, char decimal_separator);

    std::size_t Count() const { return output_.size(); }
    TToken& Item(std::size_t position) { return output_[position]; }
    std::vector<TToken>& Output() { return output_; }
    const std::vector<TToken>& Output() const { return output_; }

private:
    void tokenize(std::string_view text);
    void cut_off(std::string& current, bool unary);
    // Appends c, at offset i of the text, to the current token.
    void append(std::string& current, char c, std::size_t i);
    void rewrite_add_in_calls();
    void convert();

    Classifier classify_;
    char list_separator_ = ';';
    char decimal_separator_ = ',';
    std::size_t current_start_ = 0;  // offset of the current token's first character
    std::vector<TToken> input_;
    std::vector<TToken> output_;
};

}  // namespace xls
