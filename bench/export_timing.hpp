// The seams of one export run, timed: the export command creates its composer through the composer
// factory, so the benchmark hands it the library's KS-6 composer with clocks around the operations the
// command and Execute call in turn. Nothing of the run itself changes.
#pragma once

#include <chrono>
#include <cstddef>
#include <ctime>
#include <memory>

#include "estimate/host_library.hpp"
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
    // Wall time spent inside the simulated host's calls (every call of the run into the document, its
    // tables, cursors and navigators, the helper library, the server and its scratch books), the number
    // of calls, and the part of both that fell in the collection and in the sheet's build.
    double host_seconds = 0;
    std::size_t host_calls = 0;
    double collection_host_seconds = 0;
    std::size_t collection_host_calls = 0;
    double sheet_host_seconds = 0;
    std::size_t sheet_host_calls = 0;
    // The workbook model after the sheet was built.
    std::size_t cells = 0;
    std::size_t model_bytes = 0;
};

// The wall time spent inside the simulated host's calls by this process so far, and their number.
double HostSecondsSoFar();
std::size_t HostCallsSoFar();
// What timing one host call adds to it, in seconds: a call through a timed wrapper less the same call
// made directly, on a cursor that does nothing; and the part of that which falls inside the timed span
// (counted as the host's). Measured once, on the first call.
struct TimingCost {
    double per_call = 0;
    double inside_per_call = 0;
};
TimingCost TimingCostPerCall();

// Installs the timed composer as the one the export command creates, and binds the host library
// through a timed wrapper; restores the library's composer and the given host library on exit.
class TimedComposerScope {
public:
    // With time_host false the host's objects are handed on as they are, and only the composer's steps
    // are timed.
    TimedComposerScope(ExportTimeline& timeline, estimate::IHostLibrary& library, bool time_host);
    ~TimedComposerScope();
    TimedComposerScope(const TimedComposerScope&) = delete;
    TimedComposerScope& operator=(const TimedComposerScope&) = delete;

    // The host objects the call record hands the plug-in, wrapped so that their calls are timed.
    std::shared_ptr<estimate::IEstDocument> Document(std::shared_ptr<estimate::IEstDocument> document);
    std::shared_ptr<estimate::IQuarnOLETable> Table(std::shared_ptr<estimate::IQuarnOLETable> table);

private:
    ExportTimeline& timeline_;
    estimate::IHostLibrary& library_;
    std::unique_ptr<estimate::IHostLibrary> timed_library_;
    bool time_host_;
};

}  // namespace bench
