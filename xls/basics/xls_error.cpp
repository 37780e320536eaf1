// EXLSError and the table of its numbered messages.
#include "xls/basics/xls_error.hpp"

#include <array>

namespace xls {

namespace {

constexpr std::array<std::string_view, 17> kMessages{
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

// The argument replaces the first "%s"; a message without one is left as it is.
std::string formatted(std::uint8_t code, const ErrorArgument& argument) {
    std::string message(EXLSError::MessageOf(code));
    const std::size_t at = message.find("%s");
    if (at != std::string::npos) message.replace(at, 2, argument.text);
    return message;
}

std::string with_extra(std::uint8_t code, std::string_view extra) {
    std::string message(EXLSError::MessageOf(code));
    message += ' ';
    message += extra;
    return message;
}

}  // namespace

EXLSError::EXLSError(std::uint8_t code) : std::runtime_error(std::string(MessageOf(code))), code_(code) {}

EXLSError::EXLSError(std::uint8_t code, const ErrorArgument& argument)
    : std::runtime_error(formatted(code, argument)), code_(code) {}

EXLSError::EXLSError(std::uint8_t code, std::string_view extra)
    : std::runtime_error(with_extra(code, extra)), code_(code) {}

std::string_view EXLSError::MessageOf(std::uint8_t code) {
    return code < kMessages.size() ? kMessages[code] : std::string_view{};
}

}  // namespace xls
