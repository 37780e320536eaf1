// EXLSError: the spreadsheet library's exception, the table of its numbered messages with a name for
// each code, and the text of an exception together with the causes nested in it.
#pragma once

#include <array>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace xls {

// The codes of EXLSError; every throw names its code here.
inline constexpr std::uint8_t kErrorBufferTooSmall = 1;
inline constexpr std::uint8_t kErrorStreamNotFound = 2;
inline constexpr std::uint8_t kErrorInvalidValue = 3;
inline constexpr std::uint8_t kErrorInvalidProperty = 4;
inline constexpr std::uint8_t kErrorInvalidRowColumn = 5;
inline constexpr std::uint8_t kErrorInvalidSheetName = 6;
inline constexpr std::uint8_t kErrorSheetNameLength = 7;
inline constexpr std::uint8_t kErrorInvalidFormula = 8;
inline constexpr std::uint8_t kErrorInvalidFunction = 9;
inline constexpr std::uint8_t kErrorStringLength = 10;
inline constexpr std::uint8_t kErrorInvalidRangeName = 11;
inline constexpr std::uint8_t kErrorNoSheets = 12;
inline constexpr std::uint8_t kErrorFormulaNotRecognized = 13;
inline constexpr std::uint8_t kErrorLinkTable = 14;
inline constexpr std::uint8_t kErrorDrawingStream = 15;
inline constexpr std::uint8_t kErrorHyperlink = 16;

// The message of each code, at its code's place (code 0 has none).
inline constexpr std::array<std::string_view, 17> kErrorMessages{
    "",
    "Buffer size is too small.",
    "Stream not found: %s. File format is not Excel 97 or higher.",
    "Invalid cell value or type.",
    "Invalid cell property value.",
    "Invalid row or column number.",
    "Invalid or duplicated sheet name.",
    "Sheet name must have a length 1..255.",
    "Invalid formula.",
    "Invalid function in formula: %s.",
    "String constants in formula must have a length 0..255.",
    "Invalid range name: %s.",
    "There are no sheets in the workbook.",
    "Formula not recognized.",
    "Invalid data. Error in link table.",
    "Invalid data. Error in drawing stream.",
    "Invalid data. Error in hyperlink.",
};
static_assert(kErrorMessages.size() == kErrorHyperlink + 1u);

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

// The exception's text, then the text of each exception nested in it (std::throw_with_nested), the
// outermost first, every one after the separator: what went wrong, then why.
std::string message_with_causes(const std::exception& error, std::string_view separator);

}  // namespace xls
