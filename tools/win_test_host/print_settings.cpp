// Reading, setting and restoring the print settings the plug-in reads.
#include "tools/win_test_host/print_settings.hpp"

#include "estimate/ansi_text.hpp"
#include "platform/com.hpp"
#include "platform/registry.hpp"

namespace win_test_host {
namespace {

// The key that section() opens, spelled as a wide path for RegDeleteKeyValueW.
constexpr wchar_t kSectionPath[] = L"SOFTWARE\\Norvelt\\Дорвант\\PrintParams";

platform::RegistryKey section() {
    return platform::RegistryKey::CreateCurrentUser(estimate::ansi_text("SOFTWARE\\Norvelt\\Дорвант"))
        .CreateSubKey("PrintParams");
}

// The status is not checked, so deleting a value that is already missing does nothing.
void delete_value(const wchar_t* name) {
    RegDeleteKeyValueW(HKEY_CURRENT_USER, kSectionPath, name);
}

}  // namespace

PrintSettings ReadPrintSettings() {
    const platform::RegistryKey key = section();
    return {key.ReadInteger("XLPathType"), key.ReadText("XLPath")};
}

// previous_ is read in the initializer, before the writes, so the destructor can put back the
// values as they were.
PrintFolderOverride::PrintFolderOverride(const std::string& folder) : previous_(ReadPrintSettings()) {
    const platform::RegistryKey key = section();
    key.WriteInteger("XLPathType", 1);
    key.WriteText("XLPath", folder);
}

// A destructor must not throw: a registry that refuses the restoration leaves the run's values.
PrintFolderOverride::~PrintFolderOverride() {
    try {
        const platform::RegistryKey key = section();
        // Each setting is rewritten when it had a value and deleted when it had none.
        if (previous_.path_type) {
            key.WriteInteger("XLPathType", *previous_.path_type);
        } else {
            delete_value(L"XLPathType");
        }
        if (previous_.path) {
            key.WriteText("XLPath", *previous_.path);
        } else {
            delete_value(L"XLPath");
        }
    } catch (const platform::RegistryError&) {
        // After a registry error, both values are deleted through the wide API, whose status is
        // not checked, so nothing is thrown out of the destructor.
        delete_value(L"XLPathType");
        delete_value(L"XLPath");
    }
}

}  // namespace win_test_host
