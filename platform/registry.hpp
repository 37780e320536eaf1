// The registry under the current user (HKEY_CURRENT_USER): keys opened with full access and created when
// missing, integer (REG_DWORD) and text (REG_SZ) values. Key paths and texts are code page bytes. The
// posix backend keeps the registry in a small text file in the .reg format (UTF-8); tests set its place.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform {

class RegistryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RegistryKey {
public:
    // RegCreateKeyEx(HKEY_CURRENT_USER, path, KEY_ALL_ACCESS): opens the key, creating it when missing.
    static RegistryKey CreateCurrentUser(std::string_view path);
    // The subkey, created when missing.
    RegistryKey CreateSubKey(std::string_view name) const;

    std::optional<std::uint32_t> ReadInteger(std::string_view name) const;
    std::optional<std::string> ReadText(std::string_view name) const;
    void WriteInteger(std::string_view name, std::uint32_t value) const;
    void WriteText(std::string_view name, std::string_view value) const;

    const std::string& Path() const { return path_; }

private:
    explicit RegistryKey(std::string path) : path_(std::move(path)) {}
    std::string path_;
};

// The posix backend's registry file (a native path); the default is ~/.ks6export/registry.reg.
void set_registry_file(const std::string& native_path);
void reset_registry_file();

}  // namespace platform
