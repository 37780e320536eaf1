// Random bytes on posix: the kernel's generator (getrandom), or /dev/urandom where it is missing.
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/random.hpp"

namespace platform {

namespace {

// Never returns: the message names the source and the system text for the error code.
[[noreturn]] void fail(const char* what, int error) {
    throw std::runtime_error(std::string("could not read random bytes from ") + what + ": " +
                             std::strerror(error));
}

// Fallback reader: read may deliver fewer bytes than asked, so it loops until the span is full.
void read_urandom(std::span<std::uint8_t> out) {
    const int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("/dev/urandom", errno);
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        // Interrupted before any byte arrived: retry at the same offset.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // End of file before the span is full counts as an I/O error, so a short read never
            // passes for a filled span.
            const int error = n == 0 ? EIO : errno;
            ::close(fd);
            fail("/dev/urandom", error);
        }
        done += static_cast<std::size_t>(n);
    }
    ::close(fd);
}

}  // namespace

void random_bytes(std::span<std::uint8_t> out) {
    std::size_t done = 0;
    while (done < out.size()) {
        // With flags 0, getrandom may still return fewer bytes than asked, hence the loop over
        // done.
        const ssize_t n = ::getrandom(out.data() + done, out.size() - done, 0);
        if (n < 0 && errno == EINTR) continue;
        // A kernel without the call: only the rest of the span, from done onward, is filled from
        // /dev/urandom, and bytes already filled stay.
        if (n < 0 && errno == ENOSYS) {
            read_urandom(out.subspan(done));
            return;
        }
        if (n < 0) fail("getrandom", errno);
        done += static_cast<std::size_t>(n);
    }
}

}  // namespace platform
