// The COM automation types of the plug-in boundary: VARIANT, SAFEARRAY and BSTR with the memory layout
// of Windows (OLECHAR is 16-bit), and the few OLE automation functions the boundary needs. Windows
// takes them from oleauto.h; the posix backend carries its own implementation of the same functions.
// Also the calling convention and export attribute of the plug-in's entry points, and on Windows the
// system's texts of HRESULTs and the creation of registered objects on a named computer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#ifdef _WIN32
// oleauto.h needs the types of windows.h before it.
#include <windows.h>

#include <oleauto.h>
// windows.h names these functions by macros (FindWindowA, MessageBoxA, ShellExecuteA), which would rename
// the methods of the user-interface hook (platform/ui.hpp) wherever both headers are included.
#undef FindWindow
#undef MessageBox
#undef ShellExecute
#define KS6_STDCALL __stdcall
#define KS6_EXPORT __declspec(dllexport)
#else
#define KS6_STDCALL
#define KS6_EXPORT __attribute__((visibility("default")))

using OLECHAR = char16_t;
using BSTR = OLECHAR*;
using VARTYPE = std::uint16_t;
using HRESULT = std::int32_t;
using SCODE = std::int32_t;
using LONG = std::int32_t;
using ULONG = std::uint32_t;
using SHORT = std::int16_t;
using USHORT = std::uint16_t;
using UINT = unsigned int;
using INT = int;
using VARIANT_BOOL = std::int16_t;
using DATE = double;

inline constexpr VARIANT_BOOL VARIANT_TRUE = -1;
inline constexpr VARIANT_BOOL VARIANT_FALSE = 0;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);
inline constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000Eu);
inline constexpr HRESULT E_UNEXPECTED = static_cast<HRESULT>(0x8000FFFFu);
inline constexpr HRESULT DISP_E_BADVARTYPE = static_cast<HRESULT>(0x80020008u);
inline constexpr HRESULT DISP_E_BADINDEX = static_cast<HRESULT>(0x8002000Bu);
inline constexpr HRESULT DISP_E_ARRAYISLOCKED = static_cast<HRESULT>(0x8002000Du);

inline bool FAILED(HRESULT hr) {
    return hr < 0;
}
inline bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}

enum VARENUM : VARTYPE {
    VT_EMPTY = 0,
    VT_NULL = 1,
    VT_I2 = 2,
    VT_I4 = 3,
    VT_R4 = 4,
    VT_R8 = 5,
    VT_CY = 6,
    VT_DATE = 7,
    VT_BSTR = 8,
    VT_DISPATCH = 9,
    VT_ERROR = 10,
    VT_BOOL = 11,
    VT_VARIANT = 12,
    VT_UNKNOWN = 13,
    VT_DECIMAL = 14,
    VT_I1 = 16,
    VT_UI1 = 17,
    VT_UI2 = 18,
    VT_UI4 = 19,
    VT_I8 = 20,
    VT_UI8 = 21,
    VT_INT = 22,
    VT_UINT = 23,
    VT_ARRAY = 0x2000,
    VT_BYREF = 0x4000,
    VT_TYPEMASK = 0x0FFF,
};

// Safe-array features ([MS-OAUT] 2.2.30.10 and oleauto.h).
inline constexpr USHORT FADF_HAVEVARTYPE = 0x0080;
inline constexpr USHORT FADF_BSTR = 0x0100;
inline constexpr USHORT FADF_UNKNOWN = 0x0200;
inline constexpr USHORT FADF_DISPATCH = 0x0400;
inline constexpr USHORT FADF_VARIANT = 0x0800;

struct CY {
    std::int64_t int64;
};

struct SAFEARRAYBOUND {
    ULONG cElements;
    LONG lLbound;
};

// The bounds are stored from the last dimension to the first, as Windows does; the element type sits in
// the four bytes before the structure (FADF_HAVEVARTYPE).
struct SAFEARRAY {
    USHORT cDims;
    USHORT fFeatures;
    ULONG cbElements;
    ULONG cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];
};

struct BRECORD {
    void* pvRecord;
    void* pRecInfo;
};

struct VARIANT {
    VARTYPE vt;
    USHORT wReserved1;
    USHORT wReserved2;
    USHORT wReserved3;
    union {
        std::int64_t llVal;
        LONG lVal;
        std::uint8_t bVal;
        SHORT iVal;
        float fltVal;
        double dblVal;
        VARIANT_BOOL boolVal;
        SCODE scode;
        CY cyVal;
        DATE date;
        BSTR bstrVal;
        void* punkVal;
        void* pdispVal;
        SAFEARRAY* parray;
        char cVal;
        USHORT uiVal;
        ULONG ulVal;
        std::uint64_t ullVal;
        INT intVal;
        UINT uintVal;
        VARIANT* pvarVal;
        void* byref;
        BRECORD brecVal;
    };
};

static_assert(sizeof(OLECHAR) == 2);
static_assert(offsetof(VARIANT, lVal) == 8);
static_assert(sizeof(VARIANT) == 8 + 2 * sizeof(void*), "16 bytes in the 32-bit build, 24 in the 64-bit one");
static_assert(sizeof(SAFEARRAYBOUND) == 8);
static_assert(offsetof(SAFEARRAY, cbElements) == 4);
static_assert(offsetof(SAFEARRAY, cLocks) == 8);
static_assert(offsetof(SAFEARRAY, pvData) == (sizeof(void*) == 4 ? 12 : 16));
static_assert(offsetof(SAFEARRAY, rgsabound) == offsetof(SAFEARRAY, pvData) + sizeof(void*));

// BSTR: a 32-bit byte count before the characters, a 16-bit zero after them. A null BSTR is the empty string.
BSTR SysAllocString(const OLECHAR* text);
BSTR SysAllocStringLen(const OLECHAR* text, UINT length);
void SysFreeString(BSTR text);
UINT SysStringLen(BSTR text);
UINT SysStringByteLen(BSTR text);

void VariantInit(VARIANT* value);
HRESULT VariantClear(VARIANT* value);
HRESULT VariantCopy(VARIANT* destination, const VARIANT* source);

SAFEARRAY* SafeArrayCreate(VARTYPE type, UINT dimensions, SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE type, LONG lower_bound, ULONG count);
HRESULT SafeArrayDestroy(SAFEARRAY* array);
HRESULT SafeArrayCopy(SAFEARRAY* source, SAFEARRAY** copy);
UINT SafeArrayGetDim(SAFEARRAY* array);
UINT SafeArrayGetElemsize(SAFEARRAY* array);
HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* type);
HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dimension, LONG* bound);
HRESULT SafeArrayLock(SAFEARRAY* array);
HRESULT SafeArrayUnlock(SAFEARRAY* array);
// The element is copied in (strings and variants deeply) and out (the caller frees the copy).
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* element);
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* element);
#endif

#ifdef _WIN32
namespace platform {

// The system's text for an HRESULT (FormatMessage), in the ANSI code page, without the closing line
// break or blanks; "COM error 0x80040201" when the system has no text for the code.
std::string com_error_message(HRESULT code);

// True for the names that mean this computer: empty, the NetBIOS name or the DNS host name (leading
// backslashes and letter case aside).
bool is_local_computer(std::string_view computer);

// Creates an object of the class registered under a ProgID (code page bytes) and asks it for the
// interface iid: CLSIDFromProgID, then CoCreateInstanceEx, on this computer when is_local_computer
// says so and through DCOM on the named one otherwise (COSERVERINFO). COM must be initialised on the
// calling thread, as the host does on its user-interface thread. Returns the HRESULT of the step that
// failed, or of the interface query; on success *object holds a reference for the caller.
HRESULT create_object_on_computer(std::string_view prog_id, std::string_view computer, const IID& iid,
                                  IUnknown** object);

}  // namespace platform
#endif
