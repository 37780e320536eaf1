// Conversions at the COM boundary.
#include "plugin/com_variant.hpp"

#include <charconv>
#include <type_traits>

#include "xls/basics/code_page.hpp"

namespace plugin {
namespace {

// The HRESULT's 32 bits become eight upper-case hexadecimal digits, padded with zeros on the left.
// to_chars writes at most eight lower-case digits, the loop raises them to upper case, and the
// shortfall is filled with zeros, so 0x1F gives "0000001F".
std::string hex(HRESULT hr) {
    char text[8];
    const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<std::uint32_t>(hr), 16);
    std::string digits(text, end);
    for (char& c : digits) {
        if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
    }
    return std::string(8 - digits.size(), '0') + digits;
}

// The array flag is tested before the base type, so an array of any element type reads "Array".
// VT_TYPEMASK removes flags such as VT_BYREF for the named cases, but the default case prints the
// full number with its flags.
std::string com_type_name(VARTYPE type) {
    if ((type & VT_ARRAY) != 0) return "Array";
    switch (type & VT_TYPEMASK) {
        case VT_DISPATCH:
            return "Dispatch";
        case VT_UNKNOWN:
            return "Unknown";
        case VT_DECIMAL:
            return "Decimal";
        case VT_VARIANT:
            return "Variant";
        default:
            return "type " + std::to_string(type);
    }
}

}  // namespace

EComError::EComError(const std::string& function, HRESULT hr)
    : std::runtime_error(function + " failed (HRESULT " + hex(hr) + ")"), result_(hr) {}

// FAILED tests only the severity bit, so success codes other than S_OK, such as S_FALSE, pass
// without a throw.
void check_com(HRESULT hr, const char* function) {
    if (FAILED(hr)) throw EComError(function, hr);
}

// The safe-array creation functions report failure only by returning nullptr, so a null array is
// taken as out of memory. The throw leaves the constructor, so the destructor never runs on the
// null.
OwnedSafeArray::OwnedSafeArray(SAFEARRAY* array) : array_(array) {
    if (array_ == nullptr) throw EComError("SafeArrayCreate", E_OUTOFMEMORY);
}

BSTR allocate_bstr(std::string_view bytes) {
    if (bytes.empty()) return nullptr;
    return allocate_bstr_utf16(xls::to_utf16(bytes));
}

BSTR allocate_bstr_utf16(std::u16string_view text) {
    // SysAllocStringLen copies exactly size units and adds a terminator. An empty view therefore
    // still gives a non-null BSTR, embedded zeros survive, and only a failed allocation returns
    // nullptr.
    BSTR result = SysAllocStringLen(ole_chars(text), static_cast<UINT>(text.size()));
    if (result == nullptr) throw EComError("SysAllocStringLen", E_OUTOFMEMORY);
    return result;
}

std::u16string bstr_text(BSTR text) {
    // A null BSTR is read as the empty text. Otherwise SysStringLen gives the length in units, so
    // the copy does not stop at an embedded zero.
    return text == nullptr ? std::u16string() : utf16_of(text, SysStringLen(text));
}

xls::Variant from_com(const VARIANT& value) {
    using xls::Variant;
    // Only VT_BYREF is stripped to find the base type; VT_ARRAY stays in type, so arrays fall to
    // the default case.
    const bool by_reference = (value.vt & VT_BYREF) != 0;
    const auto type = static_cast<VARTYPE>(value.vt & ~VT_BYREF);
    if (by_reference && value.byref == nullptr)
        throw xls::EVariantError("A by-reference VARIANT points nowhere");
    // A VARIANT held by reference is followed to the VARIANT it points to and converted as that
    // one, recursively.
    if (by_reference && type == VT_VARIANT) return from_com(*static_cast<const VARIANT*>(value.byref));
    // The value itself, or where a by-reference VARIANT points.
    auto get = [&](auto member) {
        using T = std::remove_reference_t<decltype(value.*member)>;
        return by_reference ? *static_cast<const T*>(value.byref) : value.*member;
    };
    switch (type) {
        case VT_EMPTY:
            return {};
        case VT_NULL:
            return Variant::Null();
        case VT_I2:
            return Variant::FromSmallInt(get(&VARIANT::iVal));
        case VT_I4:
            return Variant::FromInteger(get(&VARIANT::lVal));
        case VT_INT:
            return Variant::FromInteger(get(&VARIANT::intVal));
        case VT_R4:
            return Variant::FromSingle(get(&VARIANT::fltVal));
        case VT_R8:
            return Variant::FromDouble(get(&VARIANT::dblVal));
        case VT_CY:
            // Currency passes as its raw 64-bit count, unscaled, which is the same form to_com
            // writes back into cyVal.int64.
            return Variant::FromCurrency(get(&VARIANT::cyVal).int64);
        case VT_DATE:
            return Variant::FromDate(get(&VARIANT::date));
        case VT_BSTR:
            return Variant::FromOleStr(bstr_text(get(&VARIANT::bstrVal)));
        case VT_ERROR:
            return Variant::FromError(get(&VARIANT::scode));
        case VT_BOOL:
            // Any nonzero VARIANT_BOOL counts as true, not only VARIANT_TRUE.
            return Variant::FromBoolean(get(&VARIANT::boolVal) != VARIANT_FALSE);
        case VT_I1:
            return Variant::FromShortInt(static_cast<std::int8_t>(get(&VARIANT::cVal)));
        case VT_UI1:
            return Variant::FromByte(get(&VARIANT::bVal));
        case VT_UI2:
            return Variant::FromWord(get(&VARIANT::uiVal));
        case VT_UI4:
            return Variant::FromLongWord(get(&VARIANT::ulVal));
        case VT_UINT:
            return Variant::FromLongWord(get(&VARIANT::uintVal));
        case VT_I8:
            return Variant::FromInt64(get(&VARIANT::llVal));
        case VT_UI8:
            return Variant::FromUInt64(get(&VARIANT::ullVal));
        default:
            // The message gets the full vt with its flags, and com_type_name masks them for the
            // named kinds, so a by-reference Dispatch still reads "Dispatch".
            throw xls::EVariantError("Could not convert variant of type (" + com_type_name(value.vt) +
                                     ") into a value");
    }
}

void to_com(const xls::Variant& value, VARIANT& out) {
    using xls::VarType;
    // VariantClear frees what out held, such as a BSTR, an array or an interface reference, and
    // leaves it VT_EMPTY. That is why the Empty case only returns; a failed clear throws instead.
    check_com(VariantClear(&out), "VariantClear");
    switch (value.Type()) {
        case VarType::Empty:
            return;
        case VarType::Null:
            out.vt = VT_NULL;
            return;
        case VarType::SmallInt:
            out.vt = VT_I2;
            out.iVal = static_cast<SHORT>(value.IntegerValue());
            return;
        case VarType::Integer:
            out.vt = VT_I4;
            out.lVal = static_cast<LONG>(value.IntegerValue());
            return;
        case VarType::Single:
            out.vt = VT_R4;
            out.fltVal = static_cast<float>(value.RealValue());
            return;
        case VarType::Double:
            out.vt = VT_R8;
            out.dblVal = value.RealValue();
            return;
        case VarType::Currency:
            out.vt = VT_CY;
            out.cyVal.int64 = value.IntegerValue();
            return;
        case VarType::Date:
            out.vt = VT_DATE;
            out.date = value.RealValue();
            return;
        case VarType::Error:
            out.vt = VT_ERROR;
            out.scode = static_cast<SCODE>(value.IntegerValue());
            return;
        case VarType::Boolean:
            out.vt = VT_BOOL;
            out.boolVal = value.BooleanValue() ? VARIANT_TRUE : VARIANT_FALSE;
            return;
        case VarType::ShortInt:
            out.vt = VT_I1;
            out.cVal = static_cast<char>(value.IntegerValue());
            return;
        case VarType::Byte:
            out.vt = VT_UI1;
            out.bVal = static_cast<std::uint8_t>(value.IntegerValue());
            return;
        case VarType::Word:
            out.vt = VT_UI2;
            out.uiVal = static_cast<USHORT>(value.IntegerValue());
            return;
        case VarType::LongWord:
            out.vt = VT_UI4;
            out.ulVal = static_cast<ULONG>(value.IntegerValue());
            return;
        case VarType::Int64:
            out.vt = VT_I8;
            out.llVal = value.IntegerValue();
            return;
        case VarType::UInt64:
            out.vt = VT_UI8;
            out.ullVal = value.UnsignedValue();
            return;
        case VarType::OleStr: {
            // bstrVal is set before vt, so if the allocation throws, out is left VT_EMPTY rather
            // than marked as a BSTR it does not hold.
            out.bstrVal = allocate_bstr_utf16(value.OleStrValue());
            out.vt = VT_BSTR;
            return;
        }
        case VarType::String: {
            // Code-page text is converted to UTF-16 and goes straight to allocate_bstr_utf16, so
            // an empty String gives an empty BSTR here, unlike allocate_bstr.
            out.bstrVal = allocate_bstr_utf16(xls::to_utf16(value.StringValue()));
            out.vt = VT_BSTR;
            return;
        }
    }
}

xls::Variant array_element(SAFEARRAY* array, LONG index) {
    OwnedVariant element;
    // SafeArrayGetElement copies the element into element, reading index against the array's own
    // lower bound. The copy is cleared when element goes out of scope, also when from_com throws.
    check_com(SafeArrayGetElement(array, &index, element.get()), "SafeArrayGetElement");
    return from_com(*element);
}

}  // namespace plugin
