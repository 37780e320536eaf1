// Files. Paths inside the system are byte strings in the ANSI code page with backslashes, as on
// Windows; UTF-16 paths are accepted where the structured storage takes them. The posix backend turns
// both into native paths (UTF-8, "/") here and nowhere else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A file service that failed; the text names the file, what was attempted and the system's reason.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

bool file_exists(std::string_view path);
bool file_exists(std::u16string_view path);
// True when the name is taken by anything: a file, a folder, a link (also one that leads nowhere).
bool name_taken(std::string_view path);

// The native form of a system path: UTF-8 with "/" on posix, the path itself on Windows.
std::string native_path(std::string_view path);
std::string native_path(std::u16string_view path);

// CreateFileA with CREATE_NEW: makes an empty file; false when it exists or the folder refuses it.
bool create_new_file(std::string_view path);
// DeleteFileA: false when the file is not there or cannot be removed.
bool delete_file(std::string_view path);
// GetTempFileNameA in the folder GetTempPathA names: a new, empty file whose name is the prefix (at most
// three characters of it), four hexadecimal digits and ".tmp"; its system path. The file is left in
// place. Raises std::runtime_error when no such file can be made.
std::string create_temporary_file(std::string_view prefix);

// The first count bytes of a regular file (fewer when it is shorter), read with a lock that lets other
// readers in and keeps writers out. Anything but a regular file (a folder, a FIFO, a device) is refused
// without waiting on it. Raises FileError.
std::vector<std::uint8_t> read_file_start(std::string_view path, std::size_t count);

// A file's new content, written beside it and put in its place only once complete, so that a failed or
// interrupted save never leaves a damaged or partial file under the file's name. The content goes to
// a temporary file in the target's folder (posix: an unnamed one where the file system allows, so that
// not even a killed process leaves anything behind); commit flushes it to the disk and renames it over
// the target (Windows: MoveFileExW with MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
// commit_as_new gives it a name that no file has yet, atomically. Dropped without a commit, the
// temporary file is removed and the target is as it was. Failures raise FileError.
class ReplacementFile {
public:
    // target: a system path (UTF-16). A target that exists must be a regular file that no document
    // holds open.
    explicit ReplacementFile(std::u16string_view target);
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;
    ~ReplacementFile();

    const std::u16string& target() const { return target_; }
    // A path under which the structured storage (or anything else) can open the temporary file.
    const std::u16string& temporary_path() const { return temporary_path_; }
    // Appends bytes to the temporary file.
    void write(std::span<const std::uint8_t> bytes);
    // Flushes the temporary file and puts it in place of the target. The temporary file must be
    // closed by everyone else by then (ole32 holds it open exclusively).
    void commit();
    // Flushes the temporary file and gives it the name (a system path in the target's folder) only when
    // no file has that name: false, with nothing changed, when one has; may be tried again with another.
    bool commit_as_new(std::u16string_view name);

    struct State;

private:
    std::u16string target_;
    std::u16string temporary_path_;
    std::unique_ptr<State> state_;
};

}  // namespace platform
