// Evaluation of the host's formula texts.
#include "host/formula.hpp"

#include <charconv>
#include <string>

#include "estimate/host_interfaces.hpp"

namespace host {
namespace {

// Only ASCII digits count, so any other byte ends a number.
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
bool is_name_char(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || is_digit(c) || c == '_';
}

// The length of the number at the start of text (digits, one separator, digits, exponent), 0 if none.
std::size_t number_length(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && is_digit(text[i])) ++i;
    // At most one separator is taken, and it may be "." or ","; the digits after it may be absent,
    // so "5." has length 2.
    if (i < text.size() && (text[i] == '.' || text[i] == ',')) {
        ++i;
        while (i < text.size() && is_digit(text[i])) ++i;
    }
    // A text made only of a separator is not a number: "," reaches i == 1 with a non-digit first
    // byte and gives 0, while ".5" gives 2.
    if (i == 0 || (i == 1 && !is_digit(text[0]))) return 0;
    // An exponent counts only if at least one digit follows the optional sign: "2E+3" has length
    // 4, but "2E" and "2E+" have length 1.
    if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
        const std::size_t digits = j;
        while (j < text.size() && is_digit(text[j])) ++j;
        if (j > digits) i = j;
    }
    return i;
}

// The character number counts from 1 and includes the "=" that is not in formula, so index 0 is
// reported as character 2.
[[noreturn]] void syntax_error(std::string_view formula, std::size_t at) {
    throw estimate::EHostError(estimate::kEFail, "Syntax error in formula \"=" + std::string(formula) +
                                                     "\" at character " + std::to_string(at + 2));
}

}  // namespace

std::optional<double> ParseNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::string_view digits = text;
    bool negative = false;
    if (digits.front() == '-' || digits.front() == '+') {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    // The whole text after one optional sign must be a single number, so "-" alone, "1,5x" and "1
    // 5" all give nothing, while "-1,5" gives -1.5.
    if (number_length(digits) != digits.size() || digits.empty()) return std::nullopt;
    // The number with "." for its separator; a number of the host fits the buffer, a longer text is
    // copied.
    char buffer[64];
    std::string longer;
    char* plain = buffer;
    // The separator is rewritten to "." because std::from_chars accepts only "."; a longer text
    // goes to a heap string so the buffer is never overrun.
    if (digits.size() > sizeof buffer) {
        longer.resize(digits.size());
        plain = longer.data();
    }
    for (std::size_t k = 0; k < digits.size(); ++k) plain[k] = digits[k] == ',' ? '.' : digits[k];
    double value = 0;
    const auto [end, error] = std::from_chars(plain, plain + digits.size(), value);
    // A number std::from_chars cannot represent, such as "1E999", reports an error and gives
    // nothing.
    if (error != std::errc() || end != plain + digits.size()) return std::nullopt;
    return negative ? -value : value;
}

// The terms are summed from left to right; only the first may lack a sign. "5-2" gives 5 and then
// -2, so 3; "5 2" raises at the second term.
std::optional<double> EvaluateFormula(std::string_view formula, const FieldResolver& field) {
    std::size_t i = 0;
    while (i < formula.size() && formula[i] == ' ') ++i;
    if (i == formula.size()) return std::nullopt;
    double sum = 0;
    bool first = true;
    while (i < formula.size()) {
        double sign = 1;
        if (formula[i] == '+' || formula[i] == '-') {
            sign = formula[i] == '-' ? -1 : 1;
            ++i;
        } else if (!first) {
            syntax_error(formula, i);
        }
        first = false;
        const std::string_view rest = formula.substr(i);
        if (const std::size_t n = number_length(rest); n > 0) {
            // number_length has already measured this prefix, so ParseNumber accepts it and the
            // dereference holds a value.
            sum += sign * *ParseNumber(rest.substr(0, n));
            i += n;
        } else if (!rest.empty() && is_name_char(rest.front())) {
            std::size_t length = 0;
            while (length < rest.size() && is_name_char(rest[length])) ++length;
            // A field the resolver returns as empty adds 0 to the sum.
            sum += sign * field(rest.substr(0, length)).value_or(0.0);
            i += length;
        } else {
            syntax_error(formula, i);
        }
        while (i < formula.size() && formula[i] == ' ') ++i;
    }
    return sum;
}

}  // namespace host
