// Files on posix: system paths (code-page bytes or UTF-16, with backslashes) become UTF-8 paths with "/";
// reading a file's start without waiting on anything but a regular file; and new content that replaces
// a file atomically (an unnamed temporary file, fsync, a link beside the target, rename over it).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "platform/code_page.hpp"
#include "platform/files.hpp"

namespace platform {

namespace {

std::string with_slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string system_path_of(std::string_view native) {
    std::string path = from_utf16(ansi_code_page(), utf8_to_utf16(native));
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// GetTempPathA's order: TMP, TEMP, then the system's folder.
std::string temporary_folder() {
    for (const char* variable : {"TMP", "TEMP", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && *value != '\0') return value;
    }
    return "/tmp";
}

// FileExists on Windows answers for files, not folders.
bool regular_file_exists(const std::string& native) {
    struct stat info {};
    return ::stat(native.c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

// A native path (UTF-8) as messages name it: in the ANSI code page, as every text of the system is.
std::string quote(const std::string& native) {
    return "\"" + from_utf16(ansi_code_page(), utf8_to_utf16(native)) + "\"";
}

std::string system_message(int error) {
    return std::system_category().message(error);
}

// The folder of a native path, without its trailing "/" ("/" itself for a file in the root).
std::string folder_of(const std::string& native) {
    const std::size_t slash = native.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : native.substr(0, slash);
}

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }
    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Opens for reading without waiting: a FIFO would block an open without O_NONBLOCK until a writer came.
int open_for_inspection(const std::string& native) {
    return ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// The target of a replacement: nothing, or a regular file that no document holds. The descriptor that
// carries the lock is returned, so that the lock lasts until the rename is done.
void check_target(const std::string& native, Descriptor& lock) {
    struct stat info {};
    if (::lstat(native.c_str(), &info) != 0) {
        if (errno == ENOENT) return;
        throw FileError("cannot replace " + quote(native) + ": " + system_message(errno));
    }
    if (S_ISDIR(info.st_mode)) throw FileError("cannot replace " + quote(native) + ": it is a folder");
    if (!S_ISREG(info.st_mode) && !S_ISLNK(info.st_mode))
        throw FileError("cannot replace " + quote(native) + ": it is not a regular file");
    lock.reset(open_for_inspection(native));
    // A file this user may not read cannot be locked; whether it may be replaced is the folder's to say.
    if (lock.get() < 0) return;
    if (::fstat(lock.get(), &info) == 0 && !S_ISREG(info.st_mode))
        throw FileError("cannot replace " + quote(native) + ": it is not a regular file");
    // Another save of the same target holds the lock while it puts its file in place, for a moment:
    // the lock is asked for again for a second before the target counts as held by a document.
    constexpr int kTries = 40;
    constexpr auto kPause = std::chrono::milliseconds(25);
    for (int attempt = 1;; ++attempt) {
        if (::flock(lock.get(), LOCK_EX | LOCK_NB) == 0) return;
        if (errno != EWOULDBLOCK && errno != EAGAIN) return;
        if (attempt == kTries)
            throw FileError("cannot replace " + quote(native) + ": it is held open by another document (" +
                            system_message(errno) + ")");
        std::this_thread::sleep_for(kPause);
    }
}

void sync_folder(const std::string& folder) {
    const Descriptor descriptor(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Some file systems refuse fsync on a folder; the rename itself is done either way.
    if (descriptor.get() >= 0) ::fsync(descriptor.get());
}

// A name for a link beside the target that no other run picks: the process, a counter, the clock.
std::string fresh_name(const std::string& folder) {
    static std::atomic<unsigned> counter{0};
    static const char kHex[] = "0123456789abcdef";
    std::string name = folder + (folder == "/" ? "" : "/") + ".~ks6-";
    unsigned long long value = (static_cast<unsigned long long>(::getpid()) << 20) ^
                               (static_cast<unsigned long long>(counter++) << 8) ^
                               static_cast<unsigned long long>(std::rand());
    for (int i = 0; i < 12; ++i, value >>= 4) name += kHex[value & 0xF];
    return name + ".tmp";
}

}  // namespace

struct ReplacementFile::State {
    std::string target;  // native
    std::string folder;
    Descriptor file;
    std::string named;  // the temporary file's native name; empty while it has none (O_TMPFILE)
    bool done = false;

    std::string label() const { return "the new content of " + quote(target); }

    void flush() const {
        if (::fsync(file.get()) != 0)
            throw FileError("flushing " + label() + " to the disk failed: " + system_message(errno));
    }

    // Gives the unnamed file the name, failing with EEXIST when a file has it.
    int link_to(const std::string& name) const {
        const std::string self = "/proc/self/fd/" + std::to_string(file.get());
        return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
    }
};

ReplacementFile::ReplacementFile(std::u16string_view target)
    : target_(target), state_(std::make_unique<State>()) {
    State& state = *state_;
    state.target = native_path(target);
    if (target.empty()) throw FileError("cannot write a file without a name");
    state.folder = folder_of(state.target);
    Descriptor lock;
    check_target(state.target, lock);
#ifdef O_TMPFILE
    // Linking an unnamed file goes through /proc (linkat with AT_EMPTY_PATH needs a privilege).
    if (::access("/proc/self/fd", X_OK) == 0) {
        state.file.reset(::open(state.folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666));
        if (state.file.get() < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            throw FileError("cannot write " + quote(state.target) + ": no new file can be made in " +
                            quote(state.folder) + " (" + system_message(errno) + ")");
    }
#endif
    if (state.file.get() >= 0) {
        temporary_path_ = utf8_to_utf16("/proc/self/fd/" + std::to_string(state.file.get()));
        return;
    }
    // File systems without unnamed files get a named one; only a killed process leaves it behind.
    for (int attempt = 0; attempt < 100 && state.file.get() < 0; ++attempt) {
        std::string name = fresh_name(state.folder);
        state.file.reset(::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (state.file.get() >= 0) {
            state.named = std::move(name);
        } else if (errno != EEXIST) {
            throw FileError("cannot write " + quote(state.target) + ": no new file can be made in " +
                            quote(state.folder) + " (" + system_message(errno) + ")");
        }
    }
    if (state.file.get() < 0)
        throw FileError("cannot write " + quote(state.target) + ": no free temporary name in " +
                        quote(state.folder));
    temporary_path_ = utf8_to_utf16(state.named);
}

ReplacementFile::~ReplacementFile() {
    if (!state_->done && !state_->named.empty()) ::unlink(state_->named.c_str());
}

void ReplacementFile::write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(state_->file.get(), bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            throw FileError("writing " + state_->label() + " failed: " + system_message(n < 0 ? errno : EIO));
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
}

void ReplacementFile::commit() {
    State& state = *state_;
    if (state.done) throw FileError(state.label() + " is already in place");
    state.flush();
    Descriptor lock;
    check_target(state.target, lock);
    // The new file keeps the permissions of the one it replaces.
    struct stat info {};
    if (lock.get() >= 0 && ::fstat(lock.get(), &info) == 0) ::fchmod(state.file.get(), info.st_mode & 07777);
    if (state.named.empty()) {
        // An unnamed file cannot be renamed over the target: it gets a name beside it first.
        std::string name;
        int error = EEXIST;
        for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
            name = fresh_name(state.folder);
            error = state.link_to(name);
        }
        if (error != 0)
            throw FileError("cannot put " + state.label() + " in place: " + system_message(error));
        state.named = std::move(name);
    }
    if (::rename(state.named.c_str(), state.target.c_str()) != 0)
        throw FileError("cannot put " + state.label() + " in place: " + system_message(errno));
    state.done = true;
    lock.reset();  // the file it locked is gone from the name; other saves need not wait for the sync
    sync_folder(state.folder);
}

bool ReplacementFile::commit_as_new(std::u16string_view name) {
    State& state = *state_;
    if (state.done) throw FileError(state.label() + " is already in place");
    const std::string native = native_path(name);
    state.flush();
    const int error = state.named.empty() ? state.link_to(native)
                                          : (::link(state.named.c_str(), native.c_str()) == 0 ? 0 : errno);
    if (error == EEXIST) return false;
    if (error != 0)
        throw FileError("cannot put " + state.label() + " in place as " + quote(native) + ": " +
                        system_message(error));
    if (!state.named.empty()) ::unlink(state.named.c_str());
    state.done = true;
    sync_folder(folder_of(native));
    return true;
}

std::vector<std::uint8_t> read_file_start(std::string_view path, std::size_t count) {
    const std::string native = native_path(path);
    const Descriptor file(open_for_inspection(native));
    if (file.get() < 0) throw FileError("cannot read " + quote(native) + ": " + system_message(errno));
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        throw FileError("cannot read " + quote(native) + ": " + system_message(errno));
    if (!S_ISREG(info.st_mode))
        throw FileError("cannot read " + quote(native) + ": it is not a regular file");
    if (::flock(file.get(), LOCK_SH | LOCK_NB) != 0)
        throw FileError("cannot read " + quote(native) + ": it is being written (" + system_message(errno) +
                        ")");
    // No more room than the file has: a caller may ask for a bound far above the usual size.
    const std::size_t wanted = info.st_size < 0 ? 0
                               : static_cast<std::uintmax_t>(info.st_size) < count
                                   ? static_cast<std::size_t>(info.st_size)
                                   : count;
    std::vector<std::uint8_t> bytes(wanted);
    std::size_t done = 0;
    while (done < wanted) {
        const ssize_t n = ::pread(file.get(), bytes.data() + done, wanted - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileError("cannot read " + quote(native) + ": " + system_message(errno));
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
    return bytes;
}

std::string native_path(std::string_view path) {
    return with_slashes(utf16_to_utf8(to_utf16(ansi_code_page(), path)));
}

std::string native_path(std::u16string_view path) {
    return with_slashes(utf16_to_utf8(path));
}

bool file_exists(std::string_view path) {
    return !path.empty() && regular_file_exists(native_path(path));
}

bool file_exists(std::u16string_view path) {
    return !path.empty() && regular_file_exists(native_path(path));
}

bool name_taken(std::string_view path) {
    struct stat info {};
    return !path.empty() && ::lstat(native_path(path).c_str(), &info) == 0;
}

bool create_new_file(std::string_view path) {
    if (path.empty()) return false;
    const int descriptor = ::open(native_path(path).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (descriptor < 0) return false;
    ::close(descriptor);
    return true;
}

bool delete_file(std::string_view path) {
    return !path.empty() && ::unlink(native_path(path).c_str()) == 0;
}

std::string create_temporary_file(std::string_view prefix) {
    std::string folder = temporary_folder();
    if (folder.back() != '/') folder += '/';
    const std::string stem = folder + std::string(prefix.substr(0, 3));
    // GetTempFileNameA counts up from a value of the clock until a name is free.
    const unsigned start = static_cast<unsigned>(::getpid()) * 7919u + static_cast<unsigned>(std::rand());
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned attempt = 0; attempt < 0x10000; ++attempt) {
        const unsigned unique = (start + attempt) & 0xFFFF;
        if (unique == 0) continue;
        std::string native = stem;
        for (int shift = 12; shift >= 0; shift -= 4) native += kHex[(unique >> shift) & 0xF];
        native += ".tmp";
        const int descriptor = ::open(native.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (descriptor >= 0) {
            ::close(descriptor);
            return system_path_of(native);
        }
        if (errno != EEXIST) break;
    }
    throw std::runtime_error("No temporary file with the prefix " + std::string(prefix) + " can be made in " +
                             folder);
}

}  // namespace platform
