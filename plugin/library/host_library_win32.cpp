// On Windows the plug-in reaches the host's helper library Pathkeep.dll, which the host keeps beside
// its program; it is bound while ks6export.dll is loaded and loaded itself at the first call.
#include "estimate/host_library.hpp"
#include "plugin/win32/host_com.hpp"
#include "plugin/win32/pathkeep_library.hpp"

namespace {

class PathkeepBinding {
public:
    PathkeepBinding() { estimate::bind_host_library(&library_); }
    ~PathkeepBinding() { estimate::bind_host_library(nullptr); }
    PathkeepBinding(const PathkeepBinding&) = delete;
    PathkeepBinding& operator=(const PathkeepBinding&) = delete;

private:
    plugin::hostcom::PathkeepLibrary library_{plugin::hostcom::kHelperLibraryName};
};

const PathkeepBinding binding;

}  // namespace
