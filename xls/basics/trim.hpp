// Trimming of byte strings the way the runtime's Trim does it: every character up to the space
// (control characters included) goes at either end.
#pragma once

#include <string_view>

namespace xls {

constexpr bool is_blank(char c) {
    return static_cast<unsigned char>(c) <= ' ';
}

constexpr std::string_view trim_left(std::string_view text) {
    while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
    return text;
}

constexpr std::string_view trim_right(std::string_view text) {
    while (!text.empty() && is_blank(text.back())) text.remove_suffix(1);
    return text;
}

constexpr std::string_view trim(std::string_view text) {
    return trim_right(trim_left(text));
}

}  // namespace xls
