// Windows wildcard masks ("*.bkw", "a?c.*") over code-page bytes, shared by both directory backends.
#pragma once

#include <string_view>

namespace platform {

// "*" matches any run of bytes, "?" any one byte; ASCII letters compare without case.
bool wildcard_match(std::string_view name, std::string_view mask);

}  // namespace platform
