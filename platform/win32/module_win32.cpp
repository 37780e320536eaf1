// Modules on Windows: the file of the module that holds this code (the plug-in DLL itself, not the host
// program), and LoadLibrary / GetProcAddress.
#include <windows.h>

#include "platform/module.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

// Any object of this module: GetModuleHandleEx finds the module that holds it.
const char kModuleAnchor = 0;

}  // namespace

std::string own_module_file_name() {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(
            GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
            reinterpret_cast<LPCWSTR>(&kModuleAnchor), &module))
        return {};
    std::wstring name(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(module, name.data(), static_cast<DWORD>(name.size()));
        if (length == 0) return {};
        if (length < name.size()) {
            name.resize(length);
            return win32::narrow(name);
        }
        name.resize(name.size() * 2);  // cut to the buffer: try a larger one
    }
}

std::string shared_library_file_name(std::string_view stem) {
    return std::string(stem) + ".dll";
}

LoadedModule::LoadedModule(std::string_view path) {
    handle_ = LoadLibraryW(win32::wide(path).c_str());
    if (handle_ == nullptr)
        throw ModuleError("Can not load the library " + std::string(path) + ": " +
                          win32::system_message_of_error(GetLastError()));
}

LoadedModule::~LoadedModule() {
    FreeLibrary(static_cast<HMODULE>(handle_));
}

void* LoadedModule::Symbol(const char* name) const {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(handle_), name));
}

}  // namespace platform
