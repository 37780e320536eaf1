// The plug-in library's exports: GetEventHandlerInfo and the entry of the ExportKS6 handler, and the
// library's initialisation, which sets the process's decimal separator to "." when the host loads it.
#include "platform/com.hpp"
#include "platform/locale_settings.hpp"
#include "plugin/export_command.hpp"

namespace {

std::uint8_t KS6_STDCALL export_ks6_entry(plugin::THandlerCallRecord* record, VARIANT* parameters) {
    try {
        return plugin::ExportKS6(record, parameters);
    } catch (const std::exception&) {
        // The command reports its failures itself; nothing may unwind into the host.
        return 0;
    }
}

constexpr plugin::HandlerEntry kEntries[] = {&export_ks6_entry};

struct LibraryInitialisation {
    LibraryInitialisation() { platform::process_settings().decimal_separator = '.'; }
};
const LibraryInitialisation initialisation;

}  // namespace

extern "C" KS6_EXPORT std::intptr_t KS6_STDCALL GetEventHandlerInfo(std::int32_t index, VARIANT* info) {
    return plugin::GetHandlerInfo(index, info, kEntries);
}
