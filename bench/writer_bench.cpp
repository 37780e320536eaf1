// writer_bench: builds 4 sheets of 50,000 rows by 10 columns (an integer, three doubles, four text
// columns with many repeats and Cyrillic text, a date and a formatted number) and saves them with
// TXLSWriter, reporting the time to build the model and the time to save it. Peak memory is measured
// from outside (/usr/bin/time -v); bench/writer_bench_xlwt.py writes the same workbook with xlwt.
//   writer_bench [--model-only] OUT.xls [ROWS]     (50000 rows a sheet by default; --model-only builds
//   the model without saving it, for the model's share of the peak memory)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "bench/arguments.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/variant.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/xls_file.hpp"

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

constexpr const char16_t* kMaterials[] = {u"Кирпич керамический", u"Цемент М500",        u"Песок речной",
                                          u"Щебень гранитный",    u"Арматура А500С",     u"Бетон B25",
                                          u"Доска обрезная",      u"Гвоздь строительный"};
constexpr const char* kUnits[] = {"m3", "t", "kg", "pcs", "m2"};

void build(xls::TXLSFile& file, int rows) {
    xls::TWorkbook& workbook = file.Workbook();
    for (int s = 1; s < 4; ++s)
        workbook.Sheets().Add(u"Sheet" + std::u16string(1, static_cast<char16_t>(u'1' + s)));
    const auto money = static_cast<std::uint16_t>(workbook.NumberFormats().FindCode(4));
    for (int s = 0; s < 4; ++s) {
        xls::TCells& cells = workbook.Sheets().Items(s).Cells();
        for (int r = 0; r < rows; ++r) {
            cells.Cell(r, 0).SetValue(xls::Variant::FromInteger(r));
            cells.Cell(r, 1).SetValue(xls::Variant::FromDouble(r * 1.5));
            cells.Cell(r, 2).SetValue(xls::Variant::FromDouble(r / 7.0));
            cells.Cell(r, 3).SetValue(xls::Variant::FromDouble(1e6 - r * 0.25));
            cells.Cell(r, 4).SetValue(xls::Variant::FromOleStr(kMaterials[r % 8]));
            cells.Cell(r, 5).SetValue(xls::Variant::FromString(kUnits[r % 5]));
            cells.Cell(r, 6).SetValue(
                xls::Variant::FromOleStr(u"Раздел " + platform::utf8_to_utf16(std::to_string(r % 50))));
            cells.Cell(r, 7).SetValue(xls::Variant::FromString("Code-" + std::to_string(r % 1000)));
            cells.Cell(r, 8).SetValue(xls::Variant::FromDate(45000.0 + r % 365));
            xls::TCell& amount = cells.Cell(r, 9);
            amount.SetValue(xls::Variant::FromDouble(r * 10.01));
            amount.SetFormatIndex(money);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    bench::Arguments arguments(argc, argv,
                               "usage: writer_bench [--model-only] OUT.xls [ROWS]\n"
                               "  saves 4 sheets of ROWS (50000) rows by 10 columns to OUT.xls;\n"
                               "  --model-only builds the model without saving it\n");
    const bool model_only = arguments.Flag("--model-only");
    const std::vector<std::string> given = arguments.Positional(1, 2);
    const auto rows =
        static_cast<int>(given.size() > 1 ? arguments.Number(given[1], 1, 65536, "ROWS") : 50000);
    try {
        xls::TXLSFile file;
        const Clock::time_point start = Clock::now();
        build(file, rows);
        const double built = seconds_since(start);
        if (model_only) {
            std::printf("model %.3f s, %d cells\n", built, rows * 40);
            return 0;
        }
        const Clock::time_point save_start = Clock::now();
        {
            xls::TXLSWriter writer(file);
            writer.SaveToFile(platform::utf8_to_utf16(given[0]));
        }
        std::printf("model %.3f s, save %.3f s, %d cells\n", built, seconds_since(save_start), rows * 40);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
