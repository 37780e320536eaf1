// The peak resident set of the benchmark process. The benchmarks run on Linux only, on demand; this is
// their one call into the operating system outside platform/.
#include "bench/peak_memory.hpp"

#include <sys/resource.h>

namespace bench {

std::size_t PeakResidentBytes() {
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // Linux counts kilobytes
}

}  // namespace bench
