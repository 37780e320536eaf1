// The COM boundary's values: owners of VARIANT, SAFEARRAY and BSTR that release them on every path, and
// the conversions between the COM VARIANT and the portable xls::Variant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/com.hpp"
#include "xls/basics/variant.hpp"

namespace plugin {

// A failing OLE automation call: the function and its HRESULT.
class EComError : public std::runtime_error {
public:
    EComError(const std::string& function, HRESULT hr);
    HRESULT Result() const { return result_; }

private:
    HRESULT result_;
};

void check_com(HRESULT hr, const char* function);

class OwnedVariant {
public:
    OwnedVariant() { VariantInit(&value_); }
    ~OwnedVariant() { VariantClear(&value_); }
    OwnedVariant(const OwnedVariant&) = delete;
    OwnedVariant& operator=(const OwnedVariant&) = delete;
    VARIANT* get() { return &value_; }
    const VARIANT& operator*() const { return value_; }
    const VARIANT* operator->() const { return &value_; }

private:
    VARIANT value_;
};

// Owns a safe array until it is handed on (release) to a VARIANT that then owns it.
class OwnedSafeArray {
public:
    explicit OwnedSafeArray(SAFEARRAY* array);  // raises EComError (out of memory) for nullptr
    ~OwnedSafeArray() { SafeArrayDestroy(array_); }
    OwnedSafeArray(const OwnedSafeArray&) = delete;
    OwnedSafeArray& operator=(const OwnedSafeArray&) = delete;
    SAFEARRAY* get() const { return array_; }
    SAFEARRAY* release() {
        SAFEARRAY* array = array_;
        array_ = nullptr;
        return array;
    }

private:
    SAFEARRAY* array_;
};

// OLECHAR is char16_t in the posix backend and the 16-bit wchar_t of Windows: the same UTF-16 code
// units under two type names. Text crosses the boundary through these two functions and nowhere else.
static_assert(sizeof(OLECHAR) == sizeof(char16_t) && alignof(OLECHAR) == alignof(char16_t));
// The units of a UTF-16 text as the OLE automation functions take them, without copying. The OLE
// functions only read them, in code the compiler does not see.
inline const OLECHAR* ole_chars(std::u16string_view text) {
    return reinterpret_cast<const OLECHAR*>(text.data());
}
// A copy of length units of OLE text.
inline std::u16string utf16_of(const OLECHAR* text, std::size_t length) {
    std::u16string units(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) units[i] = static_cast<char16_t>(text[i]);
    return units;
}

// A BSTR of a code page byte string (an empty text gives the null BSTR).
BSTR allocate_bstr(std::string_view bytes);
// A BSTR of UTF-16 text, embedded zeros kept (an empty text gives an empty BSTR, not the null one).
BSTR allocate_bstr_utf16(std::u16string_view text);
std::u16string bstr_text(BSTR text);

// The portable value of a COM VARIANT (by reference values are followed); arrays, objects and decimals
// raise xls::EVariantError.
xls::Variant from_com(const VARIANT& value);
// The COM VARIANT of a portable value; the caller's VARIANT is cleared first.
void to_com(const xls::Variant& value, VARIANT& out);

// Element i of a one-dimensional safe array of VARIANT (a copy).
xls::Variant array_element(SAFEARRAY* array, LONG index);

}  // namespace plugin
