// Tagged attribute strings: the optional attributes of a cell (formula, hyperlink, rich-text runs) kept
// in one byte string as entries "marker tag marker value marker".
#pragma once

#include <string>
#include <string_view>

namespace xls {

inline constexpr std::string_view kAttributeMarker{"\xFF\x00\xFF\x63", 4};
inline constexpr std::string_view kTagFormula = "F";
inline constexpr std::string_view kTagHyperlink = "H";
inline constexpr std::string_view kTagHyperlinkKind = "L";
inline constexpr std::string_view kTagRichText = "R";

// The value of a tag; empty when the tag is absent or its value has no closing marker.
std::string get_attribute(std::string_view attributes, std::string_view tag);
// Replaces the tag's entry in place (removes it for an empty value) or appends a new one; an existing
// entry without a closing marker empties the whole attribute string.
void set_attribute(std::string& attributes, std::string_view tag, std::string_view value);

}  // namespace xls
