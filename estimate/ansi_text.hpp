// The system's Russian texts are byte strings in code page 1251; the sources hold them as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace estimate {

// The code page 1251 bytes of a UTF-8 literal.
std::string ansi_text(std::string_view utf8);

}  // namespace estimate
