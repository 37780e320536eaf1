// Under the simulated host the plug-in gets the host's helper library and the user interface's hook
// through this extra export; on Windows the loader binds Pathkeep.dll's imports and the desktop is shared.
#include "estimate/host_library.hpp"
#include "platform/com.hpp"
#include "platform/ui.hpp"

extern "C" KS6_EXPORT void KS6BindSimulatedHost(estimate::IHostLibrary* library, platform::UiHook* ui) {
    estimate::bind_host_library(library);
    platform::set_ui_hook(ui);
}
