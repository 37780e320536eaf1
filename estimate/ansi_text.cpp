// Conversion of the sources' UTF-8 literals into the system's code page 1251 texts.
#include "estimate/ansi_text.hpp"

#include "platform/code_page.hpp"

namespace estimate {

std::string ansi_text(std::string_view utf8) {
    return platform::from_utf16(1251, platform::utf8_to_utf16(utf8));
}

}  // namespace estimate
