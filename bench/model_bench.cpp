// model_bench: fills a sheet with cells the way a large estimate does (half numbers, half texts from a
// small set, each with one of a handful of formats) and reports the time and the heap bytes per cell,
// index and string pool included, then the time to find every cell again by address.
//   model_bench [cells]     (2000000 by default)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "bench/arguments.hpp"
#include "xls/model/workbook.hpp"

namespace {

// Live heap bytes as the program asked for them, and as a malloc of 16-byte chunks with an 8-byte
// header hands them out.
std::size_t g_requested = 0;
std::size_t g_allocated = 0;
std::size_t g_blocks = 0;

std::size_t chunk_of(std::size_t size) {
    const std::size_t chunk = (size + 8 + 15) / 16 * 16;
    return chunk < 32 ? 32 : chunk;
}

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

}  // namespace

void* operator new(std::size_t size) {
    // The size travels in front of the block so that delete can subtract it.
    void* block = std::malloc(size + 16);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    g_requested += size;
    g_allocated += chunk_of(size);
    ++g_blocks;
    return static_cast<char*>(block) + 16;
}

// Not inlined: where GCC inlines it into a caller that knows the block, it takes "pointer - 16" for an
// access before that block (a false -Warray-bounds).
[[gnu::noinline]] void operator delete(void* pointer) noexcept {
    if (pointer == nullptr) return;
    void* block = static_cast<char*>(pointer) - 16;
    const std::size_t size = *static_cast<std::size_t*>(block);
    g_requested -= size;
    g_allocated -= chunk_of(size);
    --g_blocks;
    std::free(block);
}

void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

int main(int argc, char** argv) {
    bench::Arguments arguments(
        argc, argv,
        "usage: model_bench [CELLS]\n"
        "  fills a sheet with CELLS cells (2000000) and reports time and bytes per cell\n");
    const std::vector<std::string> given = arguments.Positional(0, 1);
    const long long count = given.empty() ? 2000000 : arguments.Number(given[0], 1, 65536LL * 256, "CELLS");
    xls::TWorkbook workbook(1);
    xls::TSheet& sheet = workbook.Sheets().Items(0);
    xls::TCells& cells = sheet.Cells();
    const std::u16string texts[] = {u"м3",    u"шт", u"т", u"100 м2", u"Устройство бетонной подготовки",
                                    u"чел.-ч"};
    // A handful of formats, made once on cells outside the filled block.
    std::uint32_t formats[4];
    for (int f = 0; f < 4; ++f) {
        xls::TCell& model = cells.Cell(65535, f);
        model.SetFormatIndex(static_cast<std::uint16_t>(f * 2));
        if (f % 2) model.SetBold(true);
        model.SetBorderStyle(4, static_cast<std::uint8_t>(f));
        formats[f] = model.XFIndex();
    }
    const std::int32_t xf_before = workbook.XFs().Count();
    const std::size_t requested_before = g_requested;
    const std::size_t allocated_before = g_allocated;
    const std::size_t blocks_before = g_blocks;

    const auto start = Clock::now();
    for (long long i = 0; i < count; ++i) {
        xls::TCell& cell = cells.Cell(i / 32, i % 32 * 8);
        if (i % 2 == 0)
            cell.SetValue(xls::Variant::FromDouble(static_cast<double>(i) * 0.25));
        else
            cell.SetValue(xls::Variant::FromOleStr(texts[i % 6]));
        cell.SetXFIndex(formats[i % 4]);
    }
    const double fill = seconds_since(start);
    const double per_cell = static_cast<double>(count);
    const std::size_t requested = g_requested - requested_before;
    const std::size_t allocated = g_allocated - allocated_before;

    const auto lookup_start = Clock::now();
    double sum = 0;
    for (long long i = 0; i < count; i += 2) sum += cells.Find(i / 32, i % 32 * 8)->Value().RealValue();
    const double lookup = seconds_since(lookup_start);

    std::printf("cells                      %lld\n", count);
    std::printf("fill                       %.1f ns per cell\n", fill * 1e9 / per_cell);
    std::printf("find (numbers)             %.1f ns per cell (checksum %.0f)\n", lookup * 2e9 / per_cell,
                sum);
    std::printf("heap requested             %.1f bytes per cell\n",
                static_cast<double>(requested) / per_cell);
    std::printf("heap with malloc overhead  %.1f bytes per cell (%zu blocks)\n",
                static_cast<double>(allocated) / per_cell, g_blocks - blocks_before);
    std::printf("  of which list and index  %.1f bytes per cell\n",
                static_cast<double>(cells.IndexMemoryBytes()) / per_cell);
    std::printf("  of which string pool     %zu bytes\n", cells.Strings().MemoryBytes());
    std::printf("XF records added           %d\n", workbook.XFs().Count() - xf_before);
    return 0;
}
