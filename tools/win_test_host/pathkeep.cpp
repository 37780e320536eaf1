// The stand-in for the host's helper library Pathkeep.dll: the three functions the plug-in imports by
// name, answering from environment variables the test host sets before it loads the plug-in.
//   KS6_PATHKEEP_SERVER_COMPUTER  the computer of the database server (unset or empty: this one)
//   KS6_PATHKEEP_BOOKS_PATH       the folder of the price books
// Each result is a new BSTR the caller frees; an unset variable gives the null BSTR, the empty text.
#include <cstdlib>

#include "platform/com.hpp"

namespace {

BSTR from_environment(const wchar_t* variable) {
    const wchar_t* value = _wgetenv(variable);
    return value != nullptr && *value != L'\0' ? SysAllocString(value) : nullptr;
}

}  // namespace

extern "C" {

__declspec(dllexport) BSTR STDMETHODCALLTYPE GetServerComputerName() {
    return from_environment(L"KS6_PATHKEEP_SERVER_COMPUTER");
}

__declspec(dllexport) BSTR STDMETHODCALLTYPE GetBooksPath() {
    return from_environment(L"KS6_PATHKEEP_BOOKS_PATH");
}

// The host maps network drive letters to server names; the stand-in has no network drives, so every
// name comes back as it went in.
__declspec(dllexport) BSTR STDMETHODCALLTYPE ExpandNetFileName(BSTR file_name) {
    return file_name != nullptr ? SysAllocStringLen(file_name, SysStringLen(file_name)) : nullptr;
}

}  // extern "C"
