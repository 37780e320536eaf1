// Host errors, references and BSTRs of the Windows COM boundary.
#include "plugin/win32/com_support.hpp"

#include "estimate/host_interfaces.hpp"
#include "xls/basics/code_page.hpp"

namespace plugin::hostcom {

namespace {

// OLECHAR is wchar_t on Windows: the same 16-bit units as char16_t, but another type.
BSTR allocate(std::u16string_view text) {
    if (text.empty()) return nullptr;  // the null BSTR is the empty text
    const std::basic_string<OLECHAR> units(text.begin(), text.end());
    BSTR result = SysAllocStringLen(units.data(), static_cast<UINT>(units.size()));
    if (result == nullptr) raise_host_error(E_OUTOFMEMORY);
    return result;
}

}  // namespace

void raise_host_error(HRESULT result) {
    throw estimate::EHostError(static_cast<std::int32_t>(result), platform::com_error_message(result));
}

void check_host(HRESULT result) {
    if (FAILED(result)) raise_host_error(result);
}

IUnknown* required(const ComReference& object) {
    if (object.get() == nullptr) raise_host_error(E_POINTER);
    return object.get();
}

OwnedBstr::OwnedBstr(std::string_view bytes) : text_(allocate(xls::to_utf16(bytes))) {}

OwnedBstr::OwnedBstr(std::u16string_view text) : text_(allocate(text)) {}

OwnedBstr OwnedBstr::adopt(BSTR text) {
    OwnedBstr owned;
    owned.text_ = text;
    return owned;
}

std::string OwnedBstr::bytes() const {
    if (text_ == nullptr) return {};
    const UINT length = SysStringLen(text_);
    return xls::from_utf16(std::u16string(text_, text_ + length));
}

}  // namespace plugin::hostcom
