// Modules on posix: dladdr for the own file name, dlopen/dlsym for run-time loading.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>

#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/module.hpp"

namespace platform {
namespace {

// Any object of this module: dladdr names the file that holds it.
const char kModuleAnchor = 0;

std::string system_path_of(std::string_view native) {
    std::string path = from_utf16(ansi_code_page(), utf8_to_utf16(native));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

}  // namespace

std::string own_module_file_name() {
    Dl_info info{};
    if (dladdr(&kModuleAnchor, &info) == 0 || info.dli_fname == nullptr) return {};
    std::string native = info.dli_fname;
    if (native.empty() || native.front() != '/') {
        // The main program is named as it was started; the kernel knows its full path.
        char buffer[4096];
        const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
        if (length <= 0) return {};
        native.assign(buffer, static_cast<std::size_t>(length));
    }
    return system_path_of(native);
}

std::string shared_library_file_name(std::string_view stem) {
    return "lib" + std::string(stem) + ".so";
}

LoadedModule::LoadedModule(std::string_view path) {
    const std::string native = native_path(path);
    handle_ = dlopen(native.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle_ == nullptr) {
        const char* reason = dlerror();
        throw ModuleError("Can not load the library " + native + ": " +
                          (reason != nullptr ? reason : "unknown"));
    }
}

LoadedModule::~LoadedModule() {
    dlclose(handle_);
}

void* LoadedModule::Symbol(const char* name) const {
    return dlsym(handle_, name);
}

}  // namespace platform
