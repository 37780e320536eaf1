// Memory of the process: large pages for large blocks, a hint that lets the system back a block the
// library is about to fill (the cells of a big sheet) with large pages, so that filling it costs one page
// fault per large page rather than one per 4 KB page; and the peak resident set the benchmarks report.
#pragma once

#include <cstddef>

namespace platform {

// The size of the large pages advise_large_pages may obtain, or 0 where the system offers none to a
// program that asks (Windows grants them only with a privilege the host does not have).
std::size_t large_page_size();

// Asks the system to back the whole large pages within [block, block + bytes) with large pages. Only a
// hint: it never fails, and memory that stays 4 KB pages behaves the same.
void advise_large_pages(void* block, std::size_t bytes);

// The high-water mark of the process's resident memory in bytes (it never goes down), or 0 where the
// system does not say.
std::size_t peak_resident_bytes();

}  // namespace platform
