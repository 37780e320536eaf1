// The COM boundary's values: owners of VARIANT, SAFEARRAY and BSTR that release them on every path, and
// the conversions between the COM VARIANT and the portable xls::Variant.
#pragma once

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

// A BSTR of a code page byte string (an empty text gives the null BSTR).
BSTR allocate_bstr(std::string_view bytes);
std::u16string bstr_text(BSTR text);

// The portable value of a COM VARIANT (by reference values are followed); arrays, objects and decimals
// raise xls::EVariantError.
xls::Variant from_com(const VARIANT& value);
// The COM VARIANT of a portable value; the caller's VARIANT is cleared first.
void to_com(const xls::Variant& value, VARIANT& out);

// Element i of a one-dimensional safe array of VARIANT (a copy).
xls::Variant array_element(SAFEARRAY* array, LONG index);

}  // namespace plugin
