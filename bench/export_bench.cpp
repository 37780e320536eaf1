// export_bench: the KS-6 export end to end on a large estimate, through the export command the host
// calls (plugin::ExportKS6) on the simulated host, with the bundled template. It reports the time of
// each stage of the run (collection of the KS-6 result table, reading the template, composing the
// workbook, saving it), the peak memory, and the ratio of the whole export to our writer alone saving
// a sheet of the same size built straight on the model. The target is a ratio of 3 or less.
//
//   export_bench [--positions N] [--sections N] [--runs N] [--out DIR] [--template FILE]
//                [--json FILE] [--keep]
//
//   --positions   positions of the estimate (10000)
//   --sections    section headings, on two levels (50)
//   --runs        exports in this process, each followed by a writer-alone save (1); the first run
//                 also pays for the price-book scan, as the first run in the host does
//   --out         folder of the estimate document and of the saved workbooks (/tmp/ks6_export_bench)
//   --template    the template workbook (the bundled Template/Excel/КС6-Простыня.xls)
//   --json        also writes the generated estimate there, for ks6-export or a profiler
//   --keep        keeps the saved workbooks
//
// The estimate has one act a month over two years (24 acts); the active act is the last one. Build
// with -DKS6_BENCH=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo and run from any folder; see docs/benchmarks.md.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/arguments.hpp"
#include "bench/export_estimate.hpp"
#include "bench/export_timing.hpp"
#include "estimate/ansi_text.hpp"
#include "estimate/book_catalogue.hpp"
#include "estimate/host_library.hpp"
#include "estimate/result_tables.hpp"
#include "host/estimate_json.hpp"
#include "host/handler_call.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/locale_settings.hpp"
#include "platform/memory.hpp"
#include "plugin/export_command.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/sheet.hpp"

namespace {

struct Options {
    bench::EstimateShape shape;
    int runs = 1;
    std::string out = "/tmp/ks6_export_bench";
    std::string template_file = KS6_TEMPLATE_FILE;
    std::string json_file;
    bool keep = false;
};

double megabytes(std::size_t bytes) {
    return static_cast<double>(bytes) / (1024.0 * 1024.0);
}

constexpr const char* kUsage =
    "usage: export_bench [--positions N] [--sections N] [--runs N] [--out DIR] [--template FILE]\n"
    "                    [--json FILE] [--keep]\n"
    "  --positions   positions of the estimate (10000)\n"
    "  --sections    section headings, on two levels (50)\n"
    "  --runs        exports in this process, each followed by a writer-alone save (1)\n"
    "  --out         folder of the estimate document and of the saved workbooks (/tmp/ks6_export_bench)\n"
    "  --template    the template workbook (the bundled one)\n"
    "  --json        also writes the generated estimate there\n"
    "  --keep        keeps the saved workbooks\n";

Options parse(int argc, char** argv) {
    bench::Arguments arguments(argc, argv, kUsage);
    Options o;
    o.keep = arguments.Flag("--keep");
    const auto count = [&](const char* name, long long high, int fallback) {
        const std::optional<std::string> value = arguments.Value(name);
        return value ? static_cast<int>(arguments.Number(*value, 1, high, name)) : fallback;
    };
    o.shape.positions = count("--positions", 60000, o.shape.positions);
    o.shape.sections = count("--sections", 2000, o.shape.sections);
    o.runs = count("--runs", 100, o.runs);
    if (auto value = arguments.Value("--out")) o.out = *value;
    if (auto value = arguments.Value("--template")) o.template_file = *value;
    if (auto value = arguments.Value("--json")) o.json_file = *value;
    arguments.Positional(0, 0);
    return o;
}

// The stages of one export.
struct Stages {
    bench::Span start;            // catalogue, composer, progress window, document query, parameters, context
    bench::Span collection;       // BuildResultTable: scratch book, KS6_TABLE, CollectKS6
    bench::Span collection_host;  // of which inside the simulated host (wall clock only)
    bench::Span template_load;
    bench::Span sheet;       // BuildPage
    bench::Span sheet_host;  // of which inside the simulated host (wall clock only)
    bench::Span requisites;  // requisites, title, header and footer
    bench::Span save;        // output name and TXLSFile::Save
    bench::Span finish;      // release of the result table, message box, shell
    bench::Span total;
    bench::Span host;    // every call into the simulated host (wall clock only)
    bench::Span timing;  // how much longer the run that times the host's calls took
    bench::Span own;     // the plug-in's own: the whole export less the host's share
    bench::Span writer;  // writer alone: building the comparable sheet and saving it
    bench::Span writer_model;
    bench::Span writer_save;
    bench::Span autofit;  // the comparable sheet's columns fitted as the composer fits them
};

bench::Span minus(bench::Span a, bench::Span b) {
    return {a.wall - b.wall, a.cpu - b.cpu};
}

// The stages of an export run with the host as it is, and the host's share from a second run whose
// calls into the host are timed. Timing millions of calls costs time of its own, part of it inside the
// timed spans: the host's share is the timed time less that part, which is at most what the calibration
// of the clock gives for so many calls and at most what the whole timed run took longer (out-of-order
// execution hides much of the clock's cost among the work around it).
Stages stages_of(const bench::ExportTimeline& t, const bench::ExportTimeline& timed) {
    using bench::Span;
    Stages s;
    s.collection = Span::Between(t.collection_begin, t.collection_end);
    s.template_load = Span::Between(t.template_begin, t.template_end);
    s.sheet = Span::Between(t.sheet_begin, t.sheet_end);
    s.requisites = Span::Between(t.model_measured, t.naming_begin);
    s.save = Span::Between(t.naming_begin, t.execute_end);
    s.finish = Span::Between(t.execute_end, t.finished);
    s.total = minus(Span::Between(t.started, t.finished), Span::Between(t.sheet_end, t.model_measured));
    s.start = s.total;
    for (const Span& part : {s.collection, s.template_load, s.sheet, s.requisites, s.save, s.finish})
        s.start = minus(s.start, part);
    const Span timed_total = minus(Span::Between(timed.started, timed.finished),
                                   Span::Between(timed.sheet_end, timed.model_measured));
    s.timing = minus(timed_total, s.total);
    const double calls = static_cast<double>(std::max<std::size_t>(timed.host_calls, 1));
    const double inside =
        std::min(bench::TimingCostPerCall().inside_per_call, std::max(0.0, s.timing.cpu) / calls);
    const auto host_share = [inside](double seconds, std::size_t n) {
        return Span{std::max(0.0, seconds - static_cast<double>(n) * inside), 0};
    };
    s.collection_host = host_share(timed.collection_host_seconds, timed.collection_host_calls);
    s.sheet_host = host_share(timed.sheet_host_seconds, timed.sheet_host_calls);
    s.host = host_share(timed.host_seconds, timed.host_calls);
    // The host's share is taken on the wall clock; inside one thread its processor time is no larger.
    s.own = {s.total.wall - s.host.wall, s.total.cpu - s.host.wall};
    return s;
}

// The host's side of one call: the call record, the default parameters with the template given. With
// time_host, the document and the act table the record points to are wrapped, as is the bound host
// library, so that every call into the simulated host is timed.
bench::ExportTimeline export_once(const host::SimulatedEstimate& estimate, const std::string& template_file,
                                  host::HostLibrary& library, host::RecordingUi& ui, bool time_host) {
    bench::ExportTimeline timeline;
    bench::TimedComposerScope timed(timeline, library, time_host);
    const std::shared_ptr<host::HostTable> act = host::ActTableById(*estimate.document, std::nullopt);
    host::HandlerCall call(timed.Document(estimate.document), timed.Table(act),
                           {"1", host::SystemPathOf(template_file), estimate::ansi_text("ВСЕГО")});
    const std::size_t shown = ui.ShellRequests().size();
    const double host_before = bench::HostSecondsSoFar();
    const std::size_t calls_before = bench::HostCallsSoFar();
    timeline.started = bench::Moment::Now();
    plugin::ExportKS6(call.Record(), call.Parameters());
    timeline.finished = bench::Moment::Now();
    timeline.host_seconds = bench::HostSecondsSoFar() - host_before;
    timeline.host_calls = bench::HostCallsSoFar() - calls_before;
    if (ui.ShellRequests().size() == shown) {
        const std::string box = ui.Boxes().empty() ? "" : host::TerminalText(ui.Boxes().back().text);
        std::fprintf(stderr, "export_bench: the export failed:\n%s\n", box.c_str());
        std::exit(1);
    }
    return timeline;
}

// One stage: wall and processor seconds of every run, then its share of the export's processor time
// (of the wall time for a stage measured on the wall clock only).
void print_row(const char* label, const std::vector<Stages>& runs, bench::Span Stages::*field, bool share) {
    std::printf("%-34s", label);
    double part = 0;
    double total = 0;
    for (const Stages& s : runs) {
        const bench::Span& span = s.*field;
        const bool wall_only = span.cpu == 0 && span.wall != 0;
        if (wall_only) {
            std::printf(" %7.3f       -", span.wall);
        } else {
            std::printf(" %7.3f %7.3f", span.wall, span.cpu);
        }
        part += wall_only ? span.wall : span.cpu;
        total += wall_only ? s.total.wall : s.total.cpu;
    }
    if (share && total > 0) std::printf(" %7.1f%%", 100.0 * part / total);
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    try {
        // What the library's initialisation does when the host loads it.
        platform::process_settings().decimal_separator = '.';
        xls::register_xls_workbook_io();

        std::filesystem::create_directories(options.out);
        const std::string document_file = options.out + "/Реконструкция квартала.est";
        const bench::Moment generating = bench::Moment::Now();
        const bench::GeneratedEstimate generated = bench::GenerateEstimate(options.shape);
        host::SimulatedEstimate estimate;
        {
            const std::string json =
                bench::EstimateJson(generated, document_file, std::string(KS6_SAMPLES_DIR) + "/books");
            if (!options.json_file.empty()) std::ofstream(options.json_file, std::ios::binary) << json;
            estimate = host::ParseEstimate(json, "generated estimate", "");
        }
        const double setup = bench::Span::Between(generating, bench::Moment::Now()).wall;
        const std::size_t setup_peak = platform::peak_resident_bytes();
        std::printf(
            "export_bench: %d positions, %d section headings, %d result lines, %zu rows; %zu acts "
            "(%d..%d), the last active\n",
            generated.position_count, generated.section_count, generated.result_count, generated.rows.size(),
            generated.acts.size(), options.shape.first_year,
            options.shape.first_year + options.shape.years - 1);
        std::printf("estimate generated and loaded into the simulated host in %.2f s\n\n", setup);

        host::HostLibrary library(estimate.environment);
        host::RecordingUi ui;
        estimate::bind_host_library(&library);  // each run binds it through a timed wrapper
        platform::set_ui_hook(&ui);

        std::vector<Stages> runs;
        std::size_t export_peak = 0;
        std::size_t writer_peak = 0;
        bench::ExportTimeline last;
        std::uintmax_t output_bytes = 0;
        std::uintmax_t writer_bytes = 0;
        for (int run = 0; run < options.runs; ++run) {
            // The export as it is, for its stages and total; then once more with the host's calls timed,
            // for the host's share. Only the first export of the process scans the price books.
            last = export_once(estimate, options.template_file, library, ui, false);
            if (!options.keep) std::filesystem::remove(platform::native_path(ui.ShellRequests().back().file));
            const bench::ExportTimeline timed =
                export_once(estimate, options.template_file, library, ui, true);
            last.host_calls = timed.host_calls;
            last.sheet_host_calls = timed.sheet_host_calls;
            Stages stages = stages_of(last, timed);
            export_peak = std::max(export_peak, platform::peak_resident_bytes());
            const std::string output = platform::native_path(ui.ShellRequests().back().file);
            output_bytes = std::filesystem::file_size(output);
            if (!options.keep) std::filesystem::remove(output);

            // Our writer alone on a sheet of the same size, saved the same way.
            const std::string writer_file = options.out + "/writer_alone.xls";
            {
                xls::TXLSFile file;
                const bench::Moment building = bench::Moment::Now();
                bench::BuildComparableSheet(generated, file);
                const bench::Moment saving = bench::Moment::Now();
                file.Save(xls::to_utf16(host::SystemPathOf(writer_file)));
                const bench::Moment saved = bench::Moment::Now();
                stages.writer_model = bench::Span::Between(building, saving);
                stages.writer_save = bench::Span::Between(saving, saved);
                stages.writer = bench::Span::Between(building, saved);
                writer_bytes = std::filesystem::file_size(writer_file);
                // Not part of the writer's work: what fitting 48 columns of such a sheet costs the model.
                file.Workbook().Sheets().Items(0).Columns().AutoFitColumns(0, 47, 10000, 0, 65535);
                stages.autofit = bench::Span::Between(saved, bench::Moment::Now());
            }
            writer_peak = std::max(writer_peak, platform::peak_resident_bytes());
            if (!options.keep) std::filesystem::remove(writer_file);
            runs.push_back(stages);
        }
        platform::set_ui_hook(nullptr);
        estimate::bind_host_library(nullptr);

        std::printf("%-34s", "seconds (wall, processor)");
        for (std::size_t r = 0; r < runs.size(); ++r) std::printf("   run %zu wall/cpu", r + 1);
        std::printf("  share\n");
        print_row("start (catalogue, query, context)", runs, &Stages::start, true);
        print_row("collection (BuildResultTable)", runs, &Stages::collection, true);
        print_row("  of which in the simulated host", runs, &Stages::collection_host, true);
        print_row("template load (TXLSFile::Open)", runs, &Stages::template_load, true);
        print_row("composition: sheet (BuildPage)", runs, &Stages::sheet, true);
        print_row("  of which in the simulated host", runs, &Stages::sheet_host, true);
        print_row("composition: requisites, title", runs, &Stages::requisites, true);
        print_row("save (name, TXLSFile::Save)", runs, &Stages::save, true);
        print_row("finish (release, box, shell)", runs, &Stages::finish, true);
        print_row("total export", runs, &Stages::total, true);
        print_row("simulated host's calls (all)", runs, &Stages::host, true);
        print_row("plug-in's own (total less host)", runs, &Stages::own, true);
        print_row("host-timed run took more by", runs, &Stages::timing, false);
        print_row("writer alone: model and save", runs, &Stages::writer, false);
        print_row("  of which the save", runs, &Stages::writer_save, false);
        print_row("same sheet: AutoFitColumns 0..47", runs, &Stages::autofit, false);
        // The first run also loads what later runs find ready (the price books, the fonts' glyphs), as
        // the host's first export does; the median of the later runs is the figure to hold to the target.
        const auto ratio_row = [&](const char* label, bench::Span Stages::*field, const char* target) {
            std::printf("%-34s", label);
            std::vector<double> later;
            for (std::size_t r = 0; r < runs.size(); ++r) {
                const Stages& s = runs[r];
                const bench::Span& span = s.*field;
                std::printf(" %7.2f %7.2f", span.wall / s.writer.wall, span.cpu / s.writer.cpu);
                if (r > 0 || runs.size() == 1) later.push_back(span.cpu / s.writer.cpu);
            }
            std::sort(later.begin(), later.end());
            const double median = later.size() % 2 == 1
                                      ? later[later.size() / 2]
                                      : (later[later.size() / 2 - 1] + later[later.size() / 2]) / 2;
            // On a shared machine the least time a step took is the nearest to what it costs: the ratio of
            // the two least processor times holds best from run to run.
            double least = 1e300;
            double least_writer = 1e300;
            for (std::size_t r = runs.size() == 1 ? 0 : 1; r < runs.size(); ++r) {
                least = std::min(least, (runs[r].*field).cpu);
                least_writer = std::min(least_writer, runs[r].writer.cpu);
            }
            std::printf("  median cpu %.2f, least cpu %.2f, target <= %s\n", median, least / least_writer,
                        target);
        };
        ratio_row("ratio plug-in's own / writer alone", &Stages::own, "3");
        ratio_row("ratio whole export / writer alone", &Stages::total, "6");
        std::printf("\n");

        std::printf("calls into the simulated host      %zu in the run, %zu while composing the sheet\n",
                    last.host_calls, last.sheet_host_calls);
        std::printf("timing one call costs              %.1f ns, %.1f ns of it inside the timed span\n",
                    bench::TimingCostPerCall().per_call * 1e9,
                    bench::TimingCostPerCall().inside_per_call * 1e9);
        std::printf("workbook model after composing     %zu cells, %.1f MB (cells, rows, columns, strings)\n",
                    last.cells, megabytes(last.model_bytes));
        std::printf("saved workbook                     %.1f MB; writer-alone workbook %.1f MB\n",
                    megabytes(static_cast<std::size_t>(output_bytes)),
                    megabytes(static_cast<std::size_t>(writer_bytes)));
        std::printf(
            "peak memory (ru_maxrss)            %.0f MB after loading the estimate, %.0f MB after "
            "the export, %.0f MB after the writer alone\n",
            megabytes(setup_peak), megabytes(export_peak), megabytes(writer_peak));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "export_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
