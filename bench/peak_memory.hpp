// The process's peak resident memory so far, for the benchmarks' reports.
#pragma once

#include <cstddef>

namespace bench {

// getrusage's ru_maxrss in bytes: the high-water mark of the resident set, which never goes down.
std::size_t PeakResidentBytes();

}  // namespace bench
