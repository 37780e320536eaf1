// The KS-6 export command: one run of the ExportKS6 handler, from the price-book catalogue to the saved
// and opened workbook, with the message box that reports the outcome.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/com.hpp"
#include "platform/ui.hpp"
#include "plugin/host_objects.hpp"

namespace plugin {

// The handler entry's signature, as the host calls it.
using HandlerEntry = std::uint8_t(KS6_STDCALL*)(THandlerCallRecord* record, VARIANT* parameters);

// GetEventHandlerInfo: for an index outside the registry 0 and info untouched; otherwise the description
// VARIANT copied into *info and the entry of the index.
std::intptr_t GetHandlerInfo(std::int32_t index, VARIANT* info, const HandlerEntry* entries);

// One run; returns true (1) on every normal return, whether the export succeeded or not.
std::uint8_t ExportKS6(THandlerCallRecord* record, VARIANT* parameters);

inline constexpr int kMessageWarning = 0;
inline constexpr int kMessageError = 1;
inline constexpr int kMessageInformation = 2;

// A message box owned by the host's main window "Дорвант" (no owner when it is not found); the buttons
// are accepted and ignored: the box has the single OK button.
void ShowResultMessage(std::string_view text, int message_type, unsigned buttons);

// Opens the file with the shell's "open" verb; the window that came to the front on success.
bool ShellOpenFile(std::string_view file_name, std::string_view parameters, platform::WindowHandle& window);

}  // namespace plugin
