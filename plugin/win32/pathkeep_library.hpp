// The host's helper library Pathkeep.dll, loaded on first use, and the database server created through
// DCOM: the host library of the plug-in on Windows.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "estimate/host_library.hpp"
#include "platform/module.hpp"

namespace plugin::hostcom {

class PathkeepLibrary final : public estimate::IHostLibrary {
public:
    // The library's file name or path; the system's search order finds a bare name.
    explicit PathkeepLibrary(std::string file_name);
    ~PathkeepLibrary() override;

    std::string GetServerComputerName() override;
    std::string GetBooksPath() override;
    std::string ExpandNetFileName(std::string_view file_name) override;
    // The object of a ProgID on the computer (this one for an empty name or its own), asked for the
    // server's interface; a failure raises EHostError with the HRESULT and the system's text.
    std::shared_ptr<estimate::IDatabaseServer> CreateServerObject(std::string_view class_name,
                                                                  std::string_view computer) override;

private:
    // The library is loaded at the first call, not when the plug-in is loaded: loading a library from
    // DllMain is not allowed. A failed load raises and is tried again at the next call.
    void* function(const char* name);

    std::string file_name_;
    std::unique_ptr<platform::LoadedModule> module_;
};

}  // namespace plugin::hostcom
