// Windows wildcard matching, portable: both directory backends filter their listings with it.
#include "platform/wildcard.hpp"

#include <cstddef>

namespace platform {
namespace {

char ascii_lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

bool wildcard_match(std::string_view name, std::string_view mask) {
    // star holds the mask position of the latest '*' and resume the name position that star last
    // stopped at; a mismatch lets only that latest star swallow one more byte, for example "ab.c"
    // against "*.c" retries at 'b' and then at '.', where the rest matches.
    std::size_t n = 0, m = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && (mask[m] == '?' || ascii_lower(mask[m]) == ascii_lower(name[n]))) {
            ++n;
            ++m;
        } else if (m < mask.size() && mask[m] == '*') {
            star = m++;
            resume = n;
        } else if (star != std::string_view::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == '*') ++m;
    return m == mask.size();
}

}  // namespace platform
