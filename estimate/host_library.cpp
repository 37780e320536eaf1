// The binding of the host's helper library.
#include "estimate/host_library.hpp"

namespace estimate {
namespace {

// Stands in when no library is bound: every call fails the way a missing DLL would.
class UnboundLibrary final : public IHostLibrary {
public:
    std::string GetServerComputerName() override { fail(); }
    std::string GetBooksPath() override { fail(); }
    std::string ExpandNetFileName(std::string_view) override { fail(); }
    std::shared_ptr<IDatabaseServer> CreateServerObject(std::string_view, std::string_view) override {
        fail();
    }

private:
    [[noreturn]] static void fail() {
        throw EHostError(kEFail, "The host library Pathkeep.dll is not loaded.");
    }
};

UnboundLibrary unbound_library;
IHostLibrary* bound_library = nullptr;

}  // namespace

IHostLibrary& host_library() {
    return bound_library != nullptr ? *bound_library : unbound_library;
}

void bind_host_library(IHostLibrary* library) {
    bound_library = library;
}

std::shared_ptr<IDatabaseServer> CreateDatabaseServer() {
    IHostLibrary& library = host_library();
    const std::string computer = library.GetServerComputerName();
    return library.CreateServerObject(kServerClassName, computer);
}

}  // namespace estimate
