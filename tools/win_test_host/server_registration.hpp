// The stand-in database server "Quarn2.Quarn2Server" made reachable as the plug-in reaches the real one:
// a class object registered with COM for a CLSID of the test host, and the ProgID mapped to that CLSID
// under HKEY_CURRENT_USER\Software\Classes, so that CLSIDFromProgID and CoCreateInstanceEx find it. Both
// are undone by the destructor.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "estimate/host_interfaces.hpp"
#include "tools/win_test_host/com_object.hpp"

namespace win_test_host {

class ServerRegistration {
public:
    using ServerMaker = std::function<std::shared_ptr<estimate::IDatabaseServer>()>;

    // Raises std::runtime_error naming the step that failed.
    explicit ServerRegistration(ServerMaker make_server);
    ~ServerRegistration();
    ServerRegistration(const ServerRegistration&) = delete;
    ServerRegistration& operator=(const ServerRegistration&) = delete;

    // The class factory: the registration holds one reference, COM's class table another.
    const ComObject* Factory() const;
    int ServersCreated() const;

private:
    void register_prog_id();
    void register_under(HKEY root);
    void unregister_prog_id();

    ComObject* factory_ = nullptr;
    DWORD cookie_ = 0;
    std::vector<std::pair<HKEY, std::wstring>> created_keys_;
};

}  // namespace win_test_host
