// Sheet names and names of one linked document.
#include "xls/links/link_document.hpp"

#include <algorithm>

namespace xls {

// A duplicate returns the position it already has, so positions stay stable and no name is listed
// twice.
std::size_t TXLSLinkDocument::AddSheetName(std::u16string_view name) {
    if (const auto found = FindSheet(name)) return *found;
    SheetNames.emplace_back(name);
    return SheetNames.size() - 1;
}

std::optional<std::size_t> TXLSLinkDocument::FindSheet(std::u16string_view name) const {
    // First exact match, case included.
    const auto it = std::find(SheetNames.begin(), SheetNames.end(), name);
    if (it == SheetNames.end()) return std::nullopt;
    return static_cast<std::size_t>(it - SheetNames.begin());
}

// Compares Text exactly; of several names with one text, the first wins whatever its Scope.
std::optional<std::size_t> TXLSLinkDocument::FindName(std::u16string_view text) const {
    const auto it =
        std::find_if(Names.begin(), Names.end(), [&](const TXLSLinkName& n) { return n.Text == text; });
    if (it == Names.end()) return std::nullopt;
    return static_cast<std::size_t>(it - Names.begin());
}

}  // namespace xls
