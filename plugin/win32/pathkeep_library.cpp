// Pathkeep.dll's three functions and the creation of the database server on a named computer.
#include "plugin/win32/pathkeep_library.hpp"

#include <utility>

#include "plugin/win32/com_adapters.hpp"
#include "plugin/win32/com_support.hpp"

namespace plugin::hostcom {

namespace {

// HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND).
constexpr HRESULT kProcedureNotFound = static_cast<HRESULT>(0x8007007Fu);

template <typename Function>
Function as_function(void* address) {
    return reinterpret_cast<Function>(address);
}

}  // namespace

PathkeepLibrary::PathkeepLibrary(std::string file_name) : file_name_(std::move(file_name)) {}

// The object lives as long as ks6export.dll and is destroyed while the loader unloads it, under the
// loader lock, where FreeLibrary must not be called: Pathkeep.dll stays loaded with the process (the
// host keeps it loaded anyway), and only the small module object is let go.
PathkeepLibrary::~PathkeepLibrary() {
    static_cast<void>(module_.release());
}

void* PathkeepLibrary::function(const char* name) {
    if (module_ == nullptr) {
        try {
            module_ = std::make_unique<platform::LoadedModule>(file_name_);
        } catch (const platform::ModuleError& error) {
            throw estimate::EHostError(static_cast<std::int32_t>(E_FAIL),
                                       "The host library " + file_name_ + " is not loaded: " + error.what());
        }
    }
    void* address = module_->Symbol(name);
    if (address == nullptr) {
        throw estimate::EHostError(static_cast<std::int32_t>(kProcedureNotFound),
                                   "The host library " + file_name_ + " has no function " + name + ".");
    }
    return address;
}

std::string PathkeepLibrary::GetServerComputerName() {
    const auto call = as_function<GetServerComputerNameFunction>(function("GetServerComputerName"));
    return OwnedBstr::adopt(call()).bytes();
}

std::string PathkeepLibrary::GetBooksPath() {
    const auto call = as_function<GetBooksPathFunction>(function("GetBooksPath"));
    return OwnedBstr::adopt(call()).bytes();
}

std::string PathkeepLibrary::ExpandNetFileName(std::string_view file_name) {
    const auto call = as_function<ExpandNetFileNameFunction>(function("ExpandNetFileName"));
    const OwnedBstr argument(file_name);
    return OwnedBstr::adopt(call(argument.get())).bytes();
}

std::shared_ptr<estimate::IDatabaseServer> PathkeepLibrary::CreateServerObject(std::string_view class_name,
                                                                               std::string_view computer) {
    ComReference server;
    check_host(platform::create_object_on_computer(class_name, computer, kIID_IQuarn2Server, server.put()));
    return wrap_server(required(server));
}

}  // namespace plugin::hostcom
