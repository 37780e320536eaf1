// Large pages on Windows: VirtualAlloc grants them only to a process holding SeLockMemoryPrivilege,
// which the host does not hold, so blocks stay in ordinary pages. The peak resident set is the peak
// working set, asked of kernel32 (K32GetProcessMemoryInfo, so no psapi.dll is imported).
#include "platform/memory.hpp"

#include "platform/win32/windows_api.hpp"

// psapi.h needs the types of windows.h first.
#include <psapi.h>

namespace platform {

std::size_t large_page_size() {
    return 0;
}

void advise_large_pages(void*, std::size_t) {}

std::size_t peak_resident_bytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.PeakWorkingSetSize;
}

}  // namespace platform
