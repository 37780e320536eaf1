// Reading the handler description VARIANT.
#include "host/handler_descriptor.hpp"

#include <stdexcept>

#include "plugin/com_variant.hpp"
#include "xls/basics/code_page.hpp"

namespace host {
namespace {

// The VARIANT's type must be exactly an array of element_type with a non-null array; what names
// the element in the message.
SAFEARRAY* array_of(const VARIANT& value, VARTYPE element_type, const std::string& what) {
    if (value.vt != (VT_ARRAY | element_type) || value.parray == nullptr) {
        throw std::runtime_error("The handler description's " + what +
                                 " is not an array of the expected type");
    }
    return value.parray;
}

LONG lower_bound(SAFEARRAY* array) {
    LONG lower = 0;
    plugin::check_com(SafeArrayGetLBound(array, 1, &lower), "SafeArrayGetLBound");
    return lower;
}

LONG upper_bound(SAFEARRAY* array) {
    LONG upper = 0;
    plugin::check_com(SafeArrayGetUBound(array, 1, &upper), "SafeArrayGetUBound");
    return upper;
}

// An empty element reads as an empty text; any other element is converted from UTF-16 with its OLE
// string value.
std::string text_at(SAFEARRAY* array, LONG index) {
    const xls::Variant value = plugin::array_element(array, index);
    return value.IsEmpty() ? std::string() : xls::from_utf16(value.OleStrValue());
}

}  // namespace

// The outer array must span exactly 1..9. Element 1 holds the context texts, elements 2 to 4 hold
// the caption, name and description, and element 9 holds the parameter records. Elements 5 to 8
// are not read.
HandlerDescriptor ReadHandlerDescription(const VARIANT& description) {
    SAFEARRAY* whole = array_of(description, VT_VARIANT, "whole");
    if (lower_bound(whole) != 1 || upper_bound(whole) != 9) {
        throw std::runtime_error("The handler description does not have the bounds 1..9");
    }
    HandlerDescriptor d;
    {
        plugin::OwnedVariant context;
        LONG one = 1;
        plugin::check_com(SafeArrayGetElement(whole, &one, context.get()), "SafeArrayGetElement");
        SAFEARRAY* strings = array_of(*context, VT_BSTR, "element 1");
        for (LONG i = lower_bound(strings); i <= upper_bound(strings); ++i) {
            BSTR text = nullptr;
            // Each fetched BSTR is converted and then freed with SysFreeString, so the array's own
            // strings are untouched.
            plugin::check_com(SafeArrayGetElement(strings, &i, &text), "SafeArrayGetElement");
            d.context.push_back(xls::from_utf16(plugin::bstr_text(text)));
            SysFreeString(text);
        }
    }
    d.caption = text_at(whole, 2);
    d.name = text_at(whole, 3);
    d.description = text_at(whole, 4);
    plugin::OwnedVariant parameters;
    LONG nine = 9;
    plugin::check_com(SafeArrayGetElement(whole, &nine, parameters.get()), "SafeArrayGetElement");
    // VT_NULL in element 9 means the handler has no parameters.
    if (parameters->vt == VT_NULL) return d;
    SAFEARRAY* records = array_of(*parameters, VT_VARIANT, "element 9");
    for (LONG p = lower_bound(records); p <= upper_bound(records); ++p) {
        plugin::OwnedVariant record;
        plugin::check_com(SafeArrayGetElement(records, &p, record.get()), "SafeArrayGetElement");
        SAFEARRAY* r = array_of(*record, VT_VARIANT, "parameter " + std::to_string(p));
        // Every parameter record must span exactly 0..13. Only elements 0, 1 and 3 to 7 are read;
        // the rest are ignored.
        if (lower_bound(r) != 0 || upper_bound(r) != 13) {
            throw std::runtime_error("Parameter " + std::to_string(p) + " does not have the bounds 0..13");
        }
        ParameterDescriptor parameter;
        parameter.identifier = text_at(r, 0);
        parameter.kind = static_cast<int>(plugin::array_element(r, 1).IntegerValue());
        parameter.caption = text_at(r, 3);
        parameter.sub_caption = text_at(r, 4);
        parameter.hint = text_at(r, 5);
        parameter.default_value = text_at(r, 6);
        parameter.choices = text_at(r, 7);
        d.parameters.push_back(std::move(parameter));
    }
    return d;
}

}  // namespace host
