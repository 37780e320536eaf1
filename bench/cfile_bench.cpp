// cfile_bench: writes and reads back a 50 MB stream through TCFile and the same bytes as a plain file,
// in 64 KB pieces as the record writer hands them over, and reports the times and their ratio.
//   cfile_bench [megabytes] [rounds]     (50 and 5 by default; the best round of each counts)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/arguments.hpp"
#include "platform/code_page.hpp"
#include "xls/storage/cfile.hpp"

namespace {

// Pieces of 64 KB, the size in which the record writer hands data over; both rounds write and read
// in pieces of this size, and the last piece of each pass is shorter when the data size is not a
// multiple of it.
constexpr std::size_t kPiece = 64 * 1024;

using Clock = std::chrono::steady_clock;

double seconds_of(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Each time starts at 1e9 seconds so that the first round's time always replaces it; later rounds
// keep only the smaller, so the report gives the best round.
struct Times {
    double write = 1e9;
    double read = 1e9;
};

// The write time counts opening, writing every piece and closing the file; the read time counts
// the buffer's allocation as well as opening and reading.
void plain_round(const std::filesystem::path& path, const std::vector<std::uint8_t>& data, Times& best) {
    auto start = Clock::now();
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        for (std::size_t at = 0; at < data.size(); at += kPiece)
            std::fwrite(data.data() + at, 1, std::min(kPiece, data.size() - at), out);
        std::fclose(out);
    }
    best.write = std::min(best.write, seconds_of(start));
    start = Clock::now();
    std::vector<std::uint8_t> back(data.size());
    if (std::FILE* in = std::fopen(path.c_str(), "rb")) {
        for (std::size_t at = 0; at < back.size(); at += kPiece)
            if (std::fread(back.data() + at, 1, std::min(kPiece, back.size() - at), in) == 0) break;
        std::fclose(in);
    }
    best.read = std::min(best.read, seconds_of(start));
    if (back != data) std::fprintf(stderr, "plain file: the bytes read back differ\n");
}

void cfile_round(const std::filesystem::path& path, const std::vector<std::uint8_t>& data, Times& best) {
    // TCFile takes its file name as UTF-16, converted from the path's UTF-8 text.
    const std::u16string name = platform::utf8_to_utf16(path.string());
    auto start = Clock::now();
    {
        // The closing brace destroys the file inside the timed span, so whatever the destructor
        // does is counted in the write time.
        xls::TCFile file(xls::TCFile::kCreate, name);
        xls::TCFileStream& stream = file.Root().CreateStream("Workbook");
        for (std::size_t at = 0; at < data.size(); at += kPiece)
            stream.Write(data.data() + at, static_cast<std::uint32_t>(std::min(kPiece, data.size() - at)));
        file.Flush();
    }
    best.write = std::min(best.write, seconds_of(start));
    start = Clock::now();
    std::vector<std::uint8_t> back(data.size());
    {
        xls::TCFile file(xls::TCFile::kOpen, name);
        xls::TCFileStream* stream = file.Root().FindStream("Workbook");
        // When the stream is not found the loop does not run, `back` stays all zeros and the
        // comparison below reports it.
        for (std::size_t at = 0; stream && at < back.size(); at += kPiece)
            stream->Read(back.data() + at, static_cast<std::uint32_t>(std::min(kPiece, back.size() - at)));
    }
    best.read = std::min(best.read, seconds_of(start));
    if (back != data) std::fprintf(stderr, "TCFile: the bytes read back differ\n");
}

}  // namespace

int main(int argc, char** argv) {
    bench::Arguments arguments(argc, argv,
                               "usage: cfile_bench [MEGABYTES] [ROUNDS]\n"
                               "  writes and reads back MEGABYTES (50) through TCFile and as a plain file, "
                               "ROUNDS (5) times\n");
    const std::vector<std::string> given = arguments.Positional(0, 2);
    // MEGABYTES is checked to lie in 1..1024 and ROUNDS in 1..100; without them, 50 and 5 are
    // used.
    const auto megabytes =
        static_cast<std::size_t>(given.size() > 0 ? arguments.Number(given[0], 1, 1024, "MEGABYTES") : 50);
    const auto rounds = static_cast<int>(given.size() > 1 ? arguments.Number(given[1], 1, 100, "ROUNDS") : 5);
    std::vector<std::uint8_t> data(megabytes * 1024 * 1024);
    std::uint32_t x = 12345;
    // Each byte is the top eight bits of the next state of a fixed-seed multiply-add sequence, so
    // every run writes the same bytes.
    for (auto& b : data) b = static_cast<std::uint8_t>((x = x * 1103515245u + 12345u) >> 24);

    const auto folder = std::filesystem::temp_directory_path();
    const auto plain_path = folder / "ks6_bench_plain.bin";
    const auto cfile_path = folder / "ks6_bench_cfile.xls";
    Times plain;
    Times cfile;
    // TCFile reports its failures by exceptions; the plain file's failures are only seen as
    // differing bytes.
    try {
        for (int round = 0; round < rounds; ++round) {
            plain_round(plain_path, data, plain);
            cfile_round(cfile_path, data, cfile);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::filesystem::remove(plain_path);
    std::filesystem::remove(cfile_path);

    const double mb = static_cast<double>(megabytes);
    std::printf("%zu MB, best of %d rounds, %zu KB pieces\n", megabytes, rounds, kPiece / 1024);
    std::printf("%-8s %12s %12s %12s\n", "", "plain file", "TCFile", "ratio");
    // A ratio above 1 means TCFile took longer than the plain file; the MB/s figures divide the
    // size by the best time of each.
    std::printf("%-8s %9.1f ms %9.1f ms %12.2f   (%.0f / %.0f MB/s)\n", "write", plain.write * 1e3,
                cfile.write * 1e3, cfile.write / plain.write, mb / plain.write, mb / cfile.write);
    std::printf("%-8s %9.1f ms %9.1f ms %12.2f   (%.0f / %.0f MB/s)\n", "read", plain.read * 1e3,
                cfile.read * 1e3, cfile.read / plain.read, mb / plain.read, mb / cfile.read);
    std::printf("%-8s %9.1f ms %9.1f ms %12.2f\n", "total", (plain.write + plain.read) * 1e3,
                (cfile.write + cfile.read) * 1e3, (cfile.write + cfile.read) / (plain.write + plain.read));
    return 0;
}
