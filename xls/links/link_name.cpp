// The built-in names of [MS-XLS] Lbl, by code.
#include "xls/links/link_name.hpp"

#include <array>

namespace xls {

namespace {

// Entry 0 is empty so that a code indexes the array directly: 15 entries for codes 0 to 14.
constexpr std::array<std::u16string_view, kBuiltInNameCount + 1> kBuiltInNames{
    u"",          u"Consolidate_Area", u"Auto_Open",       u"Auto_Close",   u"Extract",
    u"Database",  u"Criteria",         u"Print_Area",      u"Print_Titles", u"Recorder",
    u"Data_From", u"Auto_Activate",    u"Auto_Deactivate", u"Sheet_Title",  u"_FilterDatabase",
};

}  // namespace

std::u16string_view built_in_name_text(std::uint8_t code) {
    // Any code past 14 gets an empty view.
    return code < kBuiltInNames.size() ? kBuiltInNames[code] : std::u16string_view{};
}

}  // namespace xls
