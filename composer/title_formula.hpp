// The texts behind the requisites convention of print-form templates: the defined names of requisite
// cells and the text that replaces a title-sheet formula. Texts are bytes of
// an encoding that keeps ASCII as it is (code page 1251, or UTF-8 where every character is to be kept).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace composer {

// A requisite identifier as a defined name: ",", "-", ":" and "." dropped, every blank made "_", and
// runs of "_" reduced to one ("Акт, период" gives "Акт_период").
std::string normalise_defined_name(std::string_view identifier);

// The displayed text of the requisite cell of that name, or nothing when the requisites sheet has no
// such name.
using RequisiteLookup = std::function<std::optional<std::string>(std::string_view name)>;

// The text a title cell shows in place of its formula (with or without its "="). The formula's "&" parts
// that name a requisite are replaced by the requisite's text; when every part is then a quoted text, the
// result is the texts joined, as the cell would show them ("\"№ \"&Акт№" gives "№ 7"). A formula with
// any other part (a cell reference, a function, an unknown name) becomes the text "=" and its parts,
// requisites quoted, joined by "&".
std::string title_formula_text(std::string_view formula, const RequisiteLookup& lookup);

}  // namespace composer
