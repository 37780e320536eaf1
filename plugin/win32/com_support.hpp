// What every adapter over a host COM object needs: a holder of one reference, owners of the BSTRs the
// adapters pass and receive, and the raising of a failing HRESULT as the host error.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "plugin/com_variant.hpp"
#include "plugin/win32/host_com.hpp"
#include "xls/basics/variant.hpp"

namespace plugin::hostcom {

// A failing HRESULT raises estimate::EHostError with the code and the system's text of it.
void check_host(HRESULT result);
[[noreturn]] void raise_host_error(HRESULT result);

// One reference to a host object, released by the destructor.
class ComReference {
public:
    ComReference() = default;
    ComReference(const ComReference&) = delete;
    ComReference& operator=(const ComReference&) = delete;
    ComReference(ComReference&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
    ComReference& operator=(ComReference&& other) noexcept {
        std::swap(object_, other.object_);
        return *this;
    }
    ~ComReference() {
        if (object_ != nullptr) object_->Release();
    }

    // A reference of its own to an object the caller keeps (AddRef).
    static ComReference share(IUnknown* object) {
        if (object != nullptr) object->AddRef();
        return ComReference(object);
    }

    IUnknown* get() const { return object_; }
    // The out parameter a host method fills with a reference for the caller.
    IUnknown** put() {
        *this = ComReference();
        return &object_;
    }

private:
    explicit ComReference(IUnknown* object) : object_(object) {}

    IUnknown* object_ = nullptr;
};

// The base of every adapter: the host object it holds a reference to.
class ComHostObject {
public:
    explicit ComHostObject(IUnknown* object) : reference_(ComReference::share(object)) {}
    IUnknown* unknown() const { return reference_.get(); }

private:
    ComReference reference_;
};

// An object the host handed out where it promised one; a null pointer raises E_POINTER's error.
IUnknown* required(const ComReference& object);

// A BSTR the adapter passes in (the host only reads it) or receives (the adapter frees it).
class OwnedBstr {
public:
    OwnedBstr() = default;
    explicit OwnedBstr(std::string_view bytes);    // code page text
    explicit OwnedBstr(std::u16string_view text);  // UTF-16 text
    static OwnedBstr adopt(BSTR text);             // a BSTR the host returned
    OwnedBstr(const OwnedBstr&) = delete;
    OwnedBstr& operator=(const OwnedBstr&) = delete;
    OwnedBstr(OwnedBstr&& other) noexcept : text_(std::exchange(other.text_, nullptr)) {}
    ~OwnedBstr() { SysFreeString(text_); }

    BSTR get() const { return text_; }
    BSTR* put() {
        SysFreeString(text_);
        text_ = nullptr;
        return &text_;
    }
    // The text in the library code page (a null BSTR is the empty text).
    std::string bytes() const;

private:
    BSTR text_ = nullptr;
};

// Calls of host methods whose out value (the last parameter) is a number, a value or an object.
template <typename... Args, typename... Actual>
int call_for_long(IUnknown* object, Method<Args...> method, Actual... args) {
    LONG value = 0;
    check_host(Call(object, method, args..., &value));
    return static_cast<int>(value);
}

template <typename... Args, typename... Actual>
xls::Variant call_for_value(IUnknown* object, Method<Args...> method, Actual... args) {
    OwnedVariant value;
    check_host(Call(object, method, args..., value.get()));
    return from_com(*value);
}

template <typename... Args, typename... Actual>
ComReference call_for_object(IUnknown* object, Method<Args...> method, Actual... args) {
    ComReference result;
    check_host(Call(object, method, args..., result.put()));
    return result;
}

}  // namespace plugin::hostcom
