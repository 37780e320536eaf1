// Files on Windows: system paths are code-page bytes already; the W functions take them converted with
// the library's ANSI code page, so that a test that changes it sees the same names as the posix backend.
// New content replaces a file through a temporary file in its folder, FlushFileBuffers and MoveFileExW.
#include <windows.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/win32/win32_support.hpp"

namespace platform {

namespace {

// FileExists answers for files, not folders.
bool regular_file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::string quote(const std::string& text) {
    return "\"" + text + "\"";
}

// The folder of a path, without its trailing separator ("." for a bare name).
std::wstring folder_of(const std::wstring& path) {
    const std::size_t separator = path.find_last_of(L"\\/");
    if (separator == std::wstring::npos) return L".";
    if (separator == 0 || (separator == 2 && path[1] == L':')) return path.substr(0, separator + 1);
    return path.substr(0, separator);
}

class Handle {
public:
    explicit Handle(HANDLE handle = INVALID_HANDLE_VALUE) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() { reset(); }
    HANDLE get() const { return handle_; }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    void reset(HANDLE handle = INVALID_HANDLE_VALUE) {
        if (valid()) CloseHandle(handle_);
        handle_ = handle;
    }

private:
    HANDLE handle_;
};

// The target of a replacement: nothing, or a file that no one holds open without letting it be replaced.
void check_target(const std::wstring& target, const std::string& label) {
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw FileError("cannot replace " + label + ": it is a folder");
    // Another save of the same target holds it while it puts its file in place, for a moment: the
    // probe is tried again for a second before the target counts as held by a document.
    constexpr int kTries = 40;
    for (int attempt = 1;; ++attempt) {
        const Handle probe(CreateFileW(target.c_str(), DELETE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (probe.valid() || GetLastError() != ERROR_SHARING_VIOLATION) return;
        if (attempt == kTries)
            throw FileError("cannot replace " + label + ": it is held open by another document (" +
                            win32::system_message_of_error(ERROR_SHARING_VIOLATION) + ")");
        Sleep(25);
    }
}

}  // namespace

struct ReplacementFile::State {
    std::wstring target;
    std::wstring temporary;
    std::string label;  // the target as messages name it
    Handle writing;     // open while write() appends
    bool done = false;

    std::string content() const { return "the new content of " + label; }

    // The bytes reach the disk before the name changes, so that a crash leaves the old file or the
    // new one whole.
    void flush() {
        if (!writing.valid())
            writing.reset(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!writing.valid() || !FlushFileBuffers(writing.get())) {
            const DWORD error = GetLastError();
            writing.reset();
            throw FileError("flushing " + content() +
                            " to the disk failed: " + win32::system_message_of_error(error));
        }
        writing.reset();
    }
};

ReplacementFile::ReplacementFile(std::u16string_view target)
    : target_(target), state_(std::make_unique<State>()) {
    State& state = *state_;
    if (target.empty()) throw FileError("cannot write a file without a name");
    state.target = win32::wide(target);
    state.label = quote(win32::narrow(state.target));
    check_target(state.target, state.label);
    const std::wstring folder = folder_of(state.target);
    wchar_t name[MAX_PATH] = {};
    if (GetTempFileNameW(folder.c_str(), L"~xl", 0, name) == 0)
        throw FileError("cannot write " + state.label + ": no new file can be made in " +
                        quote(win32::narrow(folder)) + " (" + win32::system_message_of_error(GetLastError()) +
                        ")");
    state.temporary = name;
    temporary_path_.assign(state.temporary.begin(), state.temporary.end());
}

ReplacementFile::~ReplacementFile() {
    state_->writing.reset();
    if (!state_->done) DeleteFileW(state_->temporary.c_str());
}

void ReplacementFile::write(std::span<const std::uint8_t> bytes) {
    State& state = *state_;
    if (!state.writing.valid()) {
        state.writing.reset(CreateFileW(state.temporary.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!state.writing.valid() ||
            SetFilePointer(state.writing.get(), 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER)
            throw FileError("writing " + state.content() +
                            " failed: " + win32::system_message_of_error(GetLastError()));
    }
    while (!bytes.empty()) {
        const DWORD count = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(state.writing.get(), bytes.data(), count, &written, nullptr) || written == 0)
            throw FileError("writing " + state.content() +
                            " failed: " + win32::system_message_of_error(GetLastError()));
        bytes = bytes.subspan(written);
    }
}

void ReplacementFile::commit() {
    State& state = *state_;
    if (state.done) throw FileError(state.content() + " is already in place");
    state.flush();
    if (!MoveFileExW(state.temporary.c_str(), state.target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        throw FileError("cannot put " + state.content() +
                        " in place: " + win32::system_message_of_error(GetLastError()));
    state.done = true;
}

bool ReplacementFile::commit_as_new(std::u16string_view name) {
    State& state = *state_;
    if (state.done) throw FileError(state.content() + " is already in place");
    state.flush();
    const std::wstring wide_name = win32::wide(name);
    // Without MOVEFILE_REPLACE_EXISTING the move fails when the name is taken, atomically.
    if (!MoveFileExW(state.temporary.c_str(), wide_name.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        if (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS) return false;
        throw FileError("cannot put " + state.content() + " in place as " + quote(win32::narrow(wide_name)) +
                        ": " + win32::system_message_of_error(error));
    }
    state.done = true;
    return true;
}

std::vector<std::uint8_t> read_file_start(std::string_view path, std::size_t count) {
    const std::wstring name = win32::wide(path);
    const std::string label = quote(std::string(path));
    // FILE_SHARE_READ alone: other readers may come, writers may not (and one that is there refuses us).
    const Handle file(CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid())
        throw FileError("cannot read " + label + ": " + win32::system_message_of_error(GetLastError()));
    if (GetFileType(file.get()) != FILE_TYPE_DISK)
        throw FileError("cannot read " + label + ": it is not a regular file");
    // No more room than the file has: a caller may ask for a bound far above the usual size.
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size))
        throw FileError("cannot read " + label + ": " + win32::system_message_of_error(GetLastError()));
    const std::size_t total = size.QuadPart < 0 ? 0
                              : static_cast<unsigned long long>(size.QuadPart) < count
                                  ? static_cast<std::size_t>(size.QuadPart)
                                  : count;
    std::vector<std::uint8_t> bytes(total);
    std::size_t done = 0;
    while (done < total) {
        DWORD read = 0;
        const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(total - done, 1u << 30));
        if (!ReadFile(file.get(), bytes.data() + done, wanted, &read, nullptr))
            throw FileError("cannot read " + label + ": " + win32::system_message_of_error(GetLastError()));
        if (read == 0) break;
        done += read;
    }
    bytes.resize(done);
    return bytes;
}

std::string native_path(std::string_view path) {
    return std::string(path);
}

std::string native_path(std::u16string_view path) {
    return from_utf16(ansi_code_page(), path);
}

bool file_exists(std::string_view path) {
    return !path.empty() && regular_file_exists(win32::wide(path));
}

bool file_exists(std::u16string_view path) {
    return !path.empty() && regular_file_exists(win32::wide(path));
}

bool name_taken(std::string_view path) {
    // The attributes of a link are its own, whether or not its target exists.
    return !path.empty() && GetFileAttributesW(win32::wide(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool create_new_file(std::string_view path) {
    if (path.empty()) return false;
    const HANDLE file = CreateFileW(win32::wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    CloseHandle(file);
    return true;
}

bool delete_file(std::string_view path) {
    return !path.empty() && DeleteFileW(win32::wide(path).c_str()) != 0;
}

std::string create_temporary_file(std::string_view prefix) {
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH)
        throw std::runtime_error("No temporary file with the prefix " + std::string(prefix) +
                                 " can be made: the temporary folder is not known (" +
                                 win32::system_message_of_error(GetLastError()) + ")");
    wchar_t name[MAX_PATH] = {};
    const std::wstring stem = win32::wide(prefix.substr(0, 3));
    if (GetTempFileNameW(folder, stem.c_str(), 0, name) == 0)
        throw std::runtime_error("No temporary file with the prefix " + std::string(prefix) +
                                 " can be made in " + win32::narrow(folder) + ": " +
                                 win32::system_message_of_error(GetLastError()));
    return win32::narrow(name);
}

}  // namespace platform
