// The process-wide settings object, taken from the user's locale on first use.
#include <optional>

#include "platform/locale_settings.hpp"

namespace platform {

namespace {

std::optional<LocaleSettings> g_process_settings;

}  // namespace

LocaleSettings& process_settings() {
    if (!g_process_settings) g_process_settings = user_locale_settings();
    return *g_process_settings;
}

void reset_process_settings() {
    g_process_settings = user_locale_settings();
}

}  // namespace platform
