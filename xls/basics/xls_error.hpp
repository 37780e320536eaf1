// EXLSError: the spreadsheet library's exception with its numbered messages.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace xls {

// The argument that fills the "%s" placeholder of a message (codes 2, 9 and 11).
struct ErrorArgument {
    std::string text;
};

class EXLSError : public std::runtime_error {
public:
    explicit EXLSError(std::uint8_t code);
    EXLSError(std::uint8_t code, const ErrorArgument& argument);
    // The message, a space, then the extra text ("Invalid formula. =SUM(").
    EXLSError(std::uint8_t code, std::string_view extra);

    std::uint8_t Code() const { return code_; }
    // The message of a code as the table gives it, placeholder included; empty for 0 and unknown codes.
    static std::string_view MessageOf(std::uint8_t code);

private:
    std::uint8_t code_;
};

}  // namespace xls
