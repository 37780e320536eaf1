// FormulaNames: adding a name checks the naming rules.
#include "xls/model/formula_names.hpp"

#include <stdexcept>

#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/model/defined_name.hpp"

namespace xls {

namespace {

// The error number raised for a text that breaks the naming rules of defined names.
constexpr std::uint8_t kInvalidRangeName = 11;

}  // namespace

// The returned reference points into the vector, so it stays valid only until a later Add or Clear
// changes the list.
FormulaName& FormulaNames::Add(std::u16string_view name, std::string_view formula, std::int32_t sheet) {
    // The check runs before the push, so a rejected name leaves the list unchanged; a name already
    // present is not looked for and is appended again.
    if (!valid_defined_name(name)) throw EXLSError(kInvalidRangeName, ErrorArgument{from_utf16(name)});
    names_.push_back({std::u16string(name), std::string(formula), sheet});
    return names_.back();
}

const FormulaName& FormulaNames::Items(std::int32_t i) const {
    // The negative test comes first, so the cast to size_t never turns -1 into a huge index that
    // would pass the upper-bound test.
    if (i < 0 || static_cast<std::size_t>(i) >= names_.size())
        throw std::out_of_range("List index (" + std::to_string(i) + ") out of bounds");
    return names_[static_cast<std::size_t>(i)];
}

}  // namespace xls
