// TFormatSettings: the process-wide separators the library formats and parses numbers with, over the
// platform's settings object.
#pragma once

namespace xls {

class TFormatSettings {
public:
    static char DecimalSeparator();
    static void SetDecimalSeparator(char separator);
    static char ThousandSeparator();
    static void SetThousandSeparator(char separator);
    static char ListSeparator();
    static void SetListSeparator(char separator);
};

}  // namespace xls
