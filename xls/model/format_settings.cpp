// TFormatSettings over platform::process_settings().
#include "xls/model/format_settings.hpp"

#include "platform/locale_settings.hpp"

namespace xls {

// Each getter reads the platform's process-wide settings on every call and keeps no copy, so a
// change made through a setter shows in the very next read.
char TFormatSettings::DecimalSeparator() {
    return platform::process_settings().decimal_separator;
}

// Each setter writes straight into those shared settings, so the separator changes for the whole
// process and every workbook in it, not for one.
void TFormatSettings::SetDecimalSeparator(char separator) {
    platform::process_settings().decimal_separator = separator;
}

char TFormatSettings::ThousandSeparator() {
    return platform::process_settings().thousands_separator;
}

void TFormatSettings::SetThousandSeparator(char separator) {
    platform::process_settings().thousands_separator = separator;
}

char TFormatSettings::ListSeparator() {
    return platform::process_settings().list_separator;
}

void TFormatSettings::SetListSeparator(char separator) {
    platform::process_settings().list_separator = separator;
}

}  // namespace xls
