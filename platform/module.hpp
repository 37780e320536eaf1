// Modules: the file name of the module that holds this code (GetModuleFileNameA of the plug-in's own
// instance), and loading a library at run time with its exported functions (LoadLibrary / dlopen).
#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

// A system path (code page bytes, backslashes) of the library or program this function is linked into.
std::string own_module_file_name();

// The file name of a shared library of the given stem: "ks6export.dll" on Windows, "libks6export.so" on
// posix.
std::string shared_library_file_name(std::string_view stem);

// A library loading failure: the file and the loader's reason.
class ModuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LoadedModule {
public:
    // Loads the library at a system path; raises ModuleError naming the file and the reason.
    explicit LoadedModule(std::string_view path);
    ~LoadedModule();
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    // The address of an exported function, or nullptr.
    void* Symbol(const char* name) const;

private:
    void* handle_;
};

}  // namespace platform
