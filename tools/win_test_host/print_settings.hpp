// The host's print settings in the registry (HKEY_CURRENT_USER\SOFTWARE\Norvelt\Дорвант\PrintParams),
// where the plug-in reads XLPathType and XLPath to choose the folder of the workbook.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace win_test_host {

struct PrintSettings {
    std::optional<std::uint32_t> path_type;  // XLPathType
    std::optional<std::string> path;         // XLPath, code page bytes
};

PrintSettings ReadPrintSettings();

// Sets XLPathType 1 and XLPath for the length of a run; the values as they were come back afterwards
// (a value that was missing is deleted again).
class PrintFolderOverride {
public:
    explicit PrintFolderOverride(const std::string& folder);
    ~PrintFolderOverride();
    PrintFolderOverride(const PrintFolderOverride&) = delete;
    PrintFolderOverride& operator=(const PrintFolderOverride&) = delete;

private:
    PrintSettings previous_;
};

}  // namespace win_test_host
