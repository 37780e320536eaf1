// The registry on posix: one text file in the .reg format, read and replaced whole on each change
// (it holds a handful of values). A file that cannot be read or parsed is reported with its place and
// never written over. Key names and value names compare without case, as on Windows.
#include <sys/stat.h>
#include <chrono>
#include <thread>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>

#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/registry.hpp"

namespace platform {
namespace {

// Every key line carries this prefix in the file; load strips it when present and save puts it
// back, so key paths in memory are relative to it.
constexpr std::string_view kRoot = "HKEY_CURRENT_USER\\";

// Either a dword (integer set, number used) or a string (text used); only the field that integer
// selects is read.
struct Value {
    bool integer = false;
    std::uint32_t number = 0;
    std::string text;  // UTF-8
};

struct Key {
    std::string name;                                             // as first written (UTF-8)
    // The pair keeps the spelling of the latest write of that name, while the key's own name keeps
    // its first spelling.
    std::map<std::string, std::pair<std::string, Value>> values;  // folded name -> (name, value)
};

// folded key path -> key
using Registry = std::map<std::string, Key>;

// Holds the path given to set_registry_file; empty means the default below. Every load and save
// asks for the path again, so a change applies at once.
std::string& registry_file() {
    static std::string file;
    return file;
}

// With HOME set to /home/u this gives /home/u/.ks6export/registry.reg; without HOME, the path is
// relative to the current directory.
std::string file_path() {
    if (!registry_file().empty()) return registry_file();
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.ks6export/registry.reg";
}

// utf8_of turns the ANSI-code-page bytes callers pass into the UTF-8 held in memory and in the
// file; bytes_of is the reverse, for texts handed back.
std::string utf8_of(std::string_view bytes) {
    return utf16_to_utf8(to_utf16(ansi_code_page(), bytes));
}
std::string bytes_of(std::string_view utf8) {
    return from_utf16(ansi_code_page(), utf8_to_utf16(utf8));
}

// Lowers case by way of code page 1251, so Latin and Cyrillic letters fold alike; the folded form
// serves only as a map key and is never written to the file.
std::string folded(std::string_view utf8) {
    std::u16string text = utf8_to_utf16(utf8);
    return utf16_to_utf8(to_utf16(1251, lower_case(1251, from_utf16(1251, text))));
}

std::string unescape(std::string_view quoted) {
    std::string result;
    for (std::size_t i = 0; i < quoted.size(); ++i) {
        if (quoted[i] == '\\' && i + 1 < quoted.size()) ++i;
        result += quoted[i];
    }
    return result;
}

// The inverse of unescape for backslash and quote; every other character passes unchanged.
std::string escape(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result;
}

// The number of a "dword:" value: one to eight hexadecimal digits, nothing else.
std::optional<std::uint32_t> dword_of(std::string_view digits) {
    // Nine or more digits could not fit 32 bits, so they are refused rather than wrapped.
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : digits) {
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return std::nullopt;
        // Each digit shifts the value four bits: "2a" gives 2, then 2*16+10 = 42.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The file's text; empty when there is no file yet. A file that is there but cannot be read is an error:
// read as empty, the next change would write the registry over it.
std::string read_registry_file(const std::string& path) {
    struct stat info {};
    // stat tells a missing file (an empty registry) from any other failure, which must stop the
    // run.
    if (::stat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) return {};
        throw RegistryError("Can not read the registry file " + path + ": " + std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode))
        throw RegistryError("Can not read the registry file " + path + ": it is not a regular file");
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    if (!file || file.bad()) throw RegistryError("Can not read the registry file " + path);
    return text.str();
}

// number counts lines from 1 for messages; current is the key opened by the last [..] line, so a
// value line before any key is an error.
Registry load() {
    Registry registry;
    std::istringstream file(read_registry_file(file_path()));
    std::string line;
    Key* current = nullptr;
    int number = 0;
    while (std::getline(file, line)) {
        ++number;
        // Accepts files with CRLF line ends.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // The header line is matched by its start only, so its version number does not matter.
        if (line.empty() || line.starts_with(';') || line.starts_with("Windows Registry Editor")) continue;
        if (line.front() == '[') {
            if (line.size() < 2 || line.back() != ']')
                throw RegistryError(file_path() + ": line " + std::to_string(number) +
                                    " opens a key but does not close it");
            std::string name = line.substr(1, line.size() - 2);
            if (name.starts_with(kRoot)) name.erase(0, kRoot.size());
            // Two sections whose names fold alike merge into one key, which takes the spelling of
            // the later header.
            current = &registry[folded(name)];
            current->name = name;
            continue;
        }
        // The value name runs from the first character after the leading quote up to the first "=
        // pair.
        const std::size_t equals = line.find("\"=");
        if (current == nullptr || line.front() != '"' || equals == std::string::npos) {
            throw RegistryError(file_path() + ": line " + std::to_string(number) +
                                " is not a key or a value");
        }
        const std::string name = unescape(line.substr(1, equals - 1));
        const std::string data = line.substr(equals + 2);
        Value value;
        // For example dword:0000002a gives the integer 42.
        if (data.starts_with("dword:")) {
            const std::optional<std::uint32_t> number_value = dword_of(std::string_view(data).substr(6));
            if (!number_value)
                throw RegistryError(file_path() + ": line " + std::to_string(number) +
                                    " has a dword value that is not 1 to 8 hexadecimal digits");
            value.integer = true;
            value.number = *number_value;
        } else if (data.size() >= 2 && data.front() == '"' && data.back() == '"') {
            value.text = unescape(std::string_view(data).substr(1, data.size() - 2));
        } else {
            throw RegistryError(file_path() + ": line " + std::to_string(number) +
                                " has a value of an unknown type");
        }
        // A later line whose name folds alike replaces the earlier value.
        current->values[folded(name)] = {name, value};
    }
    return registry;
}

// The whole file is written beside the old one and renamed over it: a full disk or a killed process
// leaves the old registry whole.
void save(const Registry& registry) {
    const std::filesystem::path path(file_path());
    std::error_code error;
    // Errors here only go into error and are not checked.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    std::ostringstream file;
    file << "Windows Registry Editor Version 5.00\n";
    // Keys, and values within a key, come out in the order of their folded names, not in the order
    // they were written.
    for (const auto& [folded_name, key] : registry) {
        file << "\n[" << kRoot << key.name << "]\n";
        for (const auto& [folded_value, entry] : key.values) {
            file << '"' << escape(entry.first) << "\"=";
            if (entry.second.integer) {
                char digits[9];
                // Eight lowercase digits with leading zeros, the form dword_of reads back; the
                // ninth byte holds the terminating null.
                std::snprintf(digits, sizeof digits, "%08x", entry.second.number);
                file << "dword:" << digits << "\n";
            } else {
                file << '"' << escape(entry.second.text) << "\"\n";
            }
        }
    }
    const std::string text = file.str();
    // Two exports that start together may write the file at the same moment; the one that finds it
    // being replaced waits a little and writes again rather than failing its run.
    for (int attempt = 1;; ++attempt) {
        try {
            ReplacementFile replacement(utf8_to_utf16(path.string()));
            replacement.write(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            replacement.commit();
            return;
        } catch (const FileError& e) {
            if (attempt < 40 &&
                std::string_view(e.what()).find("held open by another document") != std::string_view::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                continue;
            }
            throw RegistryError("Can not write the registry file " + path.string() + ": " + e.what());
        }
    }
}

// Both names arrive as ANSI bytes and are converted and folded like the stored ones, so lookups
// ignore case; null when the key or the value is absent.
const Value* find_value(const Registry& registry, const std::string& key, std::string_view name) {
    const auto k = registry.find(folded(utf8_of(key)));
    if (k == registry.end()) return nullptr;
    const auto v = k->second.values.find(folded(utf8_of(name)));
    return v == k->second.values.end() ? nullptr : &v->second.second;
}

// Reads the whole file again, so values others wrote since are kept, changes one value and writes
// everything back; a new key takes the caller's spelling.
void write_value(const std::string& key, std::string_view name, const Value& value) {
    Registry registry = load();
    Key& k = registry[folded(utf8_of(key))];
    if (k.name.empty()) k.name = utf8_of(key);
    k.values[folded(utf8_of(name))] = {utf8_of(name), value};
    save(registry);
}

}  // namespace

// Trailing backslashes are dropped, so "A\B\" and "A\B" name the same key; the file is written
// only when the key is new.
RegistryKey RegistryKey::CreateCurrentUser(std::string_view path) {
    std::string key(path);
    while (!key.empty() && key.back() == '\\') key.pop_back();
    Registry registry = load();
    Key& k = registry[folded(utf8_of(key))];
    if (k.name.empty()) {
        k.name = utf8_of(key);
        save(registry);
    }
    return RegistryKey(key);
}

RegistryKey RegistryKey::CreateSubKey(std::string_view name) const {
    return CreateCurrentUser(path_ + "\\" + std::string(name));
}

std::optional<std::uint32_t> RegistryKey::ReadInteger(std::string_view name) const {
    const Registry registry = load();
    const Value* value = find_value(registry, path_, name);
    // A text value asked for as an integer gives nullopt, just as a missing one does.
    if (value == nullptr || !value->integer) return std::nullopt;
    return value->number;
}

std::optional<std::string> RegistryKey::ReadText(std::string_view name) const {
    const Registry registry = load();
    const Value* value = find_value(registry, path_, name);
    if (value == nullptr || value->integer) return std::nullopt;
    // The stored UTF-8 goes back to the ANSI bytes the caller works in.
    return bytes_of(value->text);
}

void RegistryKey::WriteInteger(std::string_view name, std::uint32_t value) const {
    Value v;
    v.integer = true;
    v.number = value;
    write_value(path_, name, v);
}

void RegistryKey::WriteText(std::string_view name, std::string_view value) const {
    Value v;
    v.text = utf8_of(value);
    write_value(path_, name, v);
}

void set_registry_file(const std::string& native_path) {
    registry_file() = native_path;
}

// Back to the default path under HOME from the next operation on.
void reset_registry_file() {
    registry_file().clear();
}

}  // namespace platform
