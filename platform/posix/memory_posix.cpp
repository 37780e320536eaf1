// Large pages on posix: Linux transparent huge pages, asked for with madvise(MADV_HUGEPAGE), which
// works also where the system setting is "madvise" rather than "always". The peak resident set is
// getrusage's ru_maxrss.
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdint>

#include "platform/memory.hpp"

namespace platform {

std::size_t large_page_size() {
#if defined(MADV_HUGEPAGE) && (defined(__x86_64__) || defined(__i386__))
    return std::size_t{2} << 20;  // a PMD page of x86
#else
    return 0;
#endif
}

void advise_large_pages([[maybe_unused]] void* block, [[maybe_unused]] std::size_t bytes) {
#if defined(MADV_HUGEPAGE)
    const std::size_t page = large_page_size();
    if (page == 0) return;
    // madvise wants a page-aligned start; only whole large pages can become large pages anyway.
    const auto start = reinterpret_cast<std::uintptr_t>(block);
    const std::uintptr_t first = (start + page - 1) & ~(std::uintptr_t{page} - 1);
    const std::uintptr_t last = (start + bytes) & ~(std::uintptr_t{page} - 1);
    if (last > first) ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#endif
}

std::size_t peak_resident_bytes() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
}

}  // namespace platform
