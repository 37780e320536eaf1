// The host's helper library Pathkeep.dll and the activation of the database server on a named
// computer (CoCreateInstanceEx). The plug-in reaches both through the one bound IHostLibrary: on
// Windows an adapter over the DLL's imports and DCOM, under the simulated host the host's own.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "estimate/host_interfaces.hpp"

namespace estimate {

inline constexpr std::string_view kServerClassName = "Quarn2.Quarn2Server";

class IHostLibrary {
public:
    virtual ~IHostLibrary() = default;
    virtual std::string GetServerComputerName() = 0;
    virtual std::string GetBooksPath() = 0;
    virtual std::string ExpandNetFileName(std::string_view file_name) = 0;
    // Creates the object of a registered class on the computer; a failure raises EHostError.
    virtual std::shared_ptr<IDatabaseServer> CreateServerObject(std::string_view class_name,
                                                                std::string_view computer) = 0;
};

// The bound library. Without one every call raises EHostError ("The host library Pathkeep.dll is not
// loaded."), as an unresolved import would stop the real plug-in from loading.
IHostLibrary& host_library();
void bind_host_library(IHostLibrary* library);  // nullptr unbinds

// The database server "Quarn2.Quarn2Server" on the computer Pathkeep.dll names.
std::shared_ptr<IDatabaseServer> CreateDatabaseServer();

}  // namespace estimate
