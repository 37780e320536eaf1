// Large pages on Windows: VirtualAlloc grants them only to a process holding SeLockMemoryPrivilege,
// which the host does not hold, so blocks stay in ordinary pages.
#include "platform/memory.hpp"

namespace platform {

std::size_t large_page_size() {
    return 0;
}

void advise_large_pages(void*, std::size_t) {}

}  // namespace platform
