// Failures of the format tables that the numbered EXLSError messages do not cover: a FONT or XF body
// too short for a field, a font height beyond 16 bits, a FORMAT string too long for its record, and
// non-numeric text where a rich-text run descriptor needs an integer.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace xls {

// A record body that cannot be decoded or encoded; the message names the record, the field and the sizes.
class FormatRecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The integer conversion of the platform's runtime: "'abc' is not a valid integer value".
class EConvertError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// A decimal integer with optional sign and surrounding blanks, or a hexadecimal one after "$" or "0x";
// anything else raises EConvertError.
long long text_to_integer(std::string_view text);

}  // namespace xls
