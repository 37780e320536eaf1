// Helpers of the win32 backend: the text of a system error, wide strings for the W functions, and an
// owner for COM interfaces. Only files of this folder include it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <utility>

#include "platform/text_metrics.hpp"

namespace platform::win32 {

// FormatMessage's text for a Win32 error or an HRESULT, in the ANSI code page, without the closing line
// break, and with the code in hexadecimal: "Access denied. (0x80030005)".
std::string system_message(HRESULT code);
std::string system_message_of_error(DWORD error);

// A path or name in the ANSI code page as the W functions take it, and back.
std::wstring wide(std::string_view bytes);
std::wstring wide(std::u16string_view text);
std::string narrow(std::wstring_view text);

// CreateFontW for a font of the text-metrics interface; the caller owns the font (GdiObject).
HFONT create_font(const FontSpec& font);

// Owns a GDI object and deletes it.
class GdiObject {
public:
    explicit GdiObject(HGDIOBJ object = nullptr) : object_(object) {}
    GdiObject(const GdiObject&) = delete;
    GdiObject& operator=(const GdiObject&) = delete;
    ~GdiObject() {
        if (object_) DeleteObject(object_);
    }
    HGDIOBJ get() const { return object_; }

private:
    HGDIOBJ object_;
};

// The screen's device context, released on every path.
class ScreenDc {
public:
    ScreenDc() : dc_(GetDC(nullptr)) {}
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    ~ScreenDc() {
        if (dc_) ReleaseDC(nullptr, dc_);
    }
    HDC get() const { return dc_; }

private:
    HDC dc_;
};

// Holds one reference to a COM interface and releases it.
template <typename T>
class ComPtr {
public:
    ComPtr() = default;
    explicit ComPtr(T* taken) : pointer_(taken) {}
    ComPtr(const ComPtr& other) : pointer_(other.pointer_) {
        if (pointer_) pointer_->AddRef();
    }
    ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
    ComPtr& operator=(ComPtr other) noexcept {
        std::swap(pointer_, other.pointer_);
        return *this;
    }
    ~ComPtr() {
        if (pointer_) pointer_->Release();
    }

    T* get() const { return pointer_; }
    T* operator->() const { return pointer_; }
    explicit operator bool() const { return pointer_ != nullptr; }
    // The slot an API fills with a new reference; whatever was held is released first.
    T** put() {
        *this = ComPtr();
        return &pointer_;
    }

private:
    T* pointer_ = nullptr;
};

}  // namespace platform::win32
