// EXLSError: messages by code, with the placeholder or the extra text; the chain of nested causes.
#include "xls/basics/xls_error.hpp"

#include <array>
#include <exception>

namespace xls {

namespace {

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

// Each cause is read inside its handler, where the exception object is certainly alive.
void append_causes(const std::exception& error, std::string_view separator, std::string& text) {
    const auto* nested = dynamic_cast<const std::nested_exception*>(&error);
    if (nested == nullptr || !nested->nested_ptr()) return;
    try {
        nested->rethrow_nested();
    } catch (const std::exception& cause) {
        text += separator;
        text += cause.what();
        append_causes(cause, separator, text);
    } catch (...) {
        text += separator;
        text += "an exception that carries no text";
    }
}

}  // namespace

EXLSError::EXLSError(std::uint8_t code) : std::runtime_error(std::string(MessageOf(code))), code_(code) {}

EXLSError::EXLSError(std::uint8_t code, const ErrorArgument& argument)
    : std::runtime_error(formatted(code, argument)), code_(code) {}

EXLSError::EXLSError(std::uint8_t code, std::string_view extra)
    : std::runtime_error(with_extra(code, extra)), code_(code) {}

std::string_view EXLSError::MessageOf(std::uint8_t code) {
    return code < kErrorMessages.size() ? kErrorMessages[code] : std::string_view{};
}

std::string message_with_causes(const std::exception& error, std::string_view separator) {
    std::string text = error.what();
    append_causes(error, separator, text);
    return text;
}

}  // namespace xls
