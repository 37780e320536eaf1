// The seams of one export run, timed: the export command creates its composer through the composer
// factory, so the benchmark hands it the library's KS-6 composer with clocks around the operations the
// command and Execute call in turn. Nothing of the run itself changes.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>

#include "plugin/ks6_composer.hpp"

namespace bench {

using Clock = std::chrono::steady_clock;

// A moment of the run on the wall clock and on the process's processor clock: the machine may be
// shared, and processor time is what the code itself costs.
struct Moment {
    Clock::time_point wall;
    std::clock_t cpu = 0;

    static Moment Now() { return {Clock::now(), std::clock()}; }
};

// Wall and processor seconds between two moments.
struct Span {
    double wall = 0;
    double cpu = 0;

    static Span Between(const Moment& from, const Moment& to) {
        return {std::chrono::duration<double>(to.wall - from.wall).count(),
                static_cast<double>(to.cpu - from.cpu) / CLOCKS_PER_SEC};
    }
};

// The moments of one run, in the order they happen.
struct ExportTimeline {
    Moment started;                       // the handler is called
    Moment parameters;                    // the composer takes parameter 0
    Moment collection_begin;              // after the last parameter: BuildResultTable runs
    Moment collection_end;                // the composer takes the result table
    Moment template_begin, template_end;  // CheckTemplate: the template is read
    Moment sheet_begin, sheet_end;        // BuildPage: the sheet "КС-6"
    Moment model_measured;                // the model's size is taken, which is no part of the run
    Moment naming_begin, naming_end;      // OutputFileName; the save follows at once
    Moment execute_end;
    Moment finished;  // the handler returns
    // Wall time spent inside the result table's cursor while the sheet was built (the host evaluating
    // the formula texts), and the number of calls.
    double host_reads = 0;
    std::size_t host_calls = 0;
    // The workbook model after the sheet was built.
    std::size_t cells = 0;
    std::size_t model_bytes = 0;
};

// Installs the timed composer as the one the export command creates; restores the library's on exit.
class TimedComposerScope {
public:
    explicit TimedComposerScope(ExportTimeline& timeline);
    ~TimedComposerScope();
    TimedComposerScope(const TimedComposerScope&) = delete;
    TimedComposerScope& operator=(const TimedComposerScope&) = delete;
};

}  // namespace bench
