// The registry on Windows: keys under HKEY_CURRENT_USER, opened with full access and created when
// missing for each operation and closed after it.
#include <windows.h>

#include <vector>

#include "platform/registry.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

// Even a read goes through RegCreateKeyExW, so reading a value of a missing key creates that key;
// copying is deleted so that each handle is closed exactly once.
class KeyHandle {
public:
    explicit KeyHandle(const std::string& path) {
        const LONG result = RegCreateKeyExW(HKEY_CURRENT_USER, win32::wide(path).c_str(), 0, nullptr, 0,
                                            KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        if (result != ERROR_SUCCESS)
            throw RegistryError("Can not open the registry key HKEY_CURRENT_USER\\" + path + ": " +
                                win32::system_message_of_error(static_cast<DWORD>(result)));
    }
    KeyHandle(const KeyHandle&) = delete;
    KeyHandle& operator=(const KeyHandle&) = delete;
    ~KeyHandle() { RegCloseKey(key_); }
    HKEY get() const { return key_; }

private:
    HKEY key_ = nullptr;
};

// The type and bytes of a value; nothing when it is missing.
std::optional<std::pair<DWORD, std::vector<BYTE>>> query(const std::string& path, std::string_view name) {
    // The key is opened for this one query and closed when the function returns or throws.
    const KeyHandle key(path);
    const std::wstring value_name = win32::wide(name);
    DWORD type = 0;
    DWORD size = 0;
    // The first call passes no buffer and only learns the type and the size in bytes.
    LONG result = RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, nullptr, &size);
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    std::vector<BYTE> data(size);
    // ERROR_MORE_DATA reports the size now needed; the loop grows the buffer and asks again until
    // one read fits.
    while (result == ERROR_SUCCESS || result == ERROR_MORE_DATA) {
        size = static_cast<DWORD>(data.size());
        result = RegQueryValueExW(key.get(), value_name.c_str(), nullptr, &type, data.data(), &size);
        if (result == ERROR_SUCCESS) {
            data.resize(size);
            return std::pair{type, std::move(data)};
        }
        if (result == ERROR_MORE_DATA) data.resize(size);  // the value grew in between
    }
    // A value deleted between the calls counts as missing; any other failure is thrown.
    if (result == ERROR_FILE_NOT_FOUND) return std::nullopt;
    throw RegistryError("Can not read the registry value " + std::string(name) + " of HKEY_CURRENT_USER\\" +
                        path + ": " + win32::system_message_of_error(static_cast<DWORD>(result)));
}

void set(const std::string& path, std::string_view name, DWORD type, const BYTE* data, DWORD size) {
    const KeyHandle key(path);
    const LONG result = RegSetValueExW(key.get(), win32::wide(name).c_str(), 0, type, data, size);
    if (result != ERROR_SUCCESS)
        throw RegistryError("Can not write the registry value " + std::string(name) +
                            " of HKEY_CURRENT_USER\\" + path + ": " +
                            win32::system_message_of_error(static_cast<DWORD>(result)));
}

}  // namespace

// Trailing backslashes are dropped, so a path ending in two backslashes names the same key as one
// without them; the key is created at once, before any value is written.
RegistryKey RegistryKey::CreateCurrentUser(std::string_view path) {
    std::string key(path);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    const KeyHandle created(key);
    return RegistryKey(key);
}

RegistryKey RegistryKey::CreateSubKey(std::string_view name) const {
    return CreateCurrentUser(path_ + "\\" + std::string(name));
}

std::optional<std::uint32_t> RegistryKey::ReadInteger(std::string_view name) const {
    const auto value = query(path_, name);
    // Only a REG_DWORD of exactly four bytes is read; any other type or length is treated like a
    // missing value.
    if (!value || value->first != REG_DWORD || value->second.size() != 4) return std::nullopt;
    const auto& b = value->second;
    // The bytes are little-endian: 78 56 34 12 give 0x12345678. The top byte is widened before its
    // shift, so a byte of 0x80 or more never shifts into the sign bit of an int.
    return static_cast<std::uint32_t>(b[0] | (b[1] << 8) | (b[2] << 16)) |
           (static_cast<std::uint32_t>(b[3]) << 24);
}

std::optional<std::string> RegistryKey::ReadText(std::string_view name) const {
    const auto value = query(path_, name);
    if (!value || (value->first != REG_SZ && value->first != REG_EXPAND_SZ)) return std::nullopt;
    // The text is UTF-16, two bytes per character with the low byte first; an odd last byte is
    // dropped by the division.
    std::wstring text(value->second.size() / 2, L'\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<wchar_t>(value->second[2 * i] | (value->second[2 * i + 1] << 8));
    // A stored text may or may not carry its terminating zero.
    const std::size_t end = text.find(L'\0');
    // Anything after the first zero is cut off as well.
    if (end != std::wstring::npos) text.resize(end);
    return win32::narrow(text);
}

void RegistryKey::WriteInteger(std::string_view name, std::uint32_t value) const {
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8),
                           static_cast<BYTE>(value >> 16), static_cast<BYTE>(value >> 24)};
    set(path_, name, REG_DWORD, bytes, 4);
}

void RegistryKey::WriteText(std::string_view name, std::string_view value) const {
    const std::wstring text = win32::wide(value);
    std::vector<BYTE> bytes;
    // Each character is written low byte first, and two zero bytes end the text; the size counts
    // them, so "ab" is stored as 6 bytes.
    for (wchar_t c : text) {
        bytes.push_back(static_cast<BYTE>(c));
        bytes.push_back(static_cast<BYTE>(c >> 8));
    }
    bytes.push_back(0);
    bytes.push_back(0);
    set(path_, name, REG_SZ, bytes.data(), static_cast<DWORD>(bytes.size()));
}

// The registry of Windows is the system's own: there is no file to place.
void set_registry_file(const std::string&) {}
void reset_registry_file() {}

}  // namespace platform
