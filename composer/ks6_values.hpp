// Values of the KS-6 sheet that the composer derives from the result table: captions without their
// tags and a position's cost per unit.
#pragma once

#include <string>
#include <string_view>

#include "xls/basics/variant.hpp"

namespace composer {

// Every part from "{*" through the next "*}" removed, marks included. A "*}" that comes before any "{*"
// is left as it is.
std::string remove_caption_tags(std::string_view caption);

// Cost per unit of volume: the text "0" for a volume of at most 0.000001, else the quotient as a
// currency value (four decimals, the nearest). A value that is empty or no number counts as 0. A quotient
// beyond the currency range raises EVariantError "'<quotient>' is not a valid currency value".
xls::Variant unit_cost(const xls::Variant& volume, const xls::Variant& cost);

// The estimate's cost as money reads: two decimals after a comma and the thousands set apart by blanks
// ("272 260,50", "-1 966,37"). A value that is no number (an empty one, a text that reads as none) is
// shown as the host gives it, with "," for ".".
std::string money_text(const xls::Variant& value);

}  // namespace composer
