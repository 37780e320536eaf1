// The timed composer and the timed view of the result table the sheet is built from.
#include "bench/export_timing.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <x86intrin.h>
#endif

#include "composer/large_ks6_to_excel.hpp"
#include "plugin/handler_info.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/row_col.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/sheets.hpp"

namespace bench {
namespace {

// The time of every host call of the process. The wrappers outlive a run (the price-book catalogue keeps
// its server from the first run on), so they add to this rather than to a run's timeline.
//
// Millions of calls are timed, so the clock must cost little beside them: a virtual machine's
// clock_gettime takes some 50 ns, which would be a tenth of the export. On x86 the time-stamp counter
// is read instead (a few nanoseconds) and turned into seconds by its rate over the process's life so far.
#if defined(__x86_64__) || defined(__i386__)
std::uint64_t ticks() {
    return __rdtsc();
}
#else
// Off x86 the clock's own count stands in for the counter, so Seconds divides clock ticks by the
// elapsed seconds to get the clock's tick rate and the result is still in seconds.
std::uint64_t ticks() {
    return static_cast<std::uint64_t>(Clock::now().time_since_epoch().count());
}
#endif

// Process-wide totals that every wrapper and the calibration add to; they are read only as
// differences taken before and after a step.
struct HostTotals {
    std::uint64_t in_calls = 0;  // counter ticks inside host calls
    std::size_t calls = 0;
    // True while an outermost HostCallClock is alive, so that clocks made inside it add nothing.
    bool in_call = false;
    // The counter and the clock at the first call, for the counter's rate.
    std::uint64_t first_ticks = ticks();
    Clock::time_point first_time = Clock::now();
    // Converts counted ticks to seconds by the counter's rate since the baseline. For example, 3e9
    // ticks inside calls, 30e9 ticks counted overall and 10 s elapsed give a rate of 3e9 ticks a
    // second, so the result is 1 s. If no ticks or no time have passed yet, it returns 0 rather
    // than dividing by zero.
    double Seconds() const {
        const double elapsed = std::chrono::duration<double>(Clock::now() - first_time).count();
        const std::uint64_t counted = ticks() - first_ticks;
        if (counted == 0 || elapsed <= 0) return 0;
        return static_cast<double>(in_calls) * elapsed / static_cast<double>(counted);
    }
};

// A function-local static, built on its first use, so it exists before any wrapper or reader needs
// it.
HostTotals& host_totals() {
    static HostTotals totals;
    return totals;
}

}  // namespace

// Callers subtract a reading taken before a step from one taken after it to get that step's host
// share.
double HostSecondsSoFar() {
    return host_totals().Seconds();
}

std::size_t HostCallsSoFar() {
    return host_totals().calls;
}

namespace {

// Adds the time of one host call to the host's share. Calls made while another is timed (a wrapper
// handing out a wrapped object) count once.
class HostCallClock {
public:
    // Only the outermost clock times. A clock built while in_call is set leaves the totals
    // untouched in both its constructor and its destructor.
    HostCallClock() : outer_(!host_totals().in_call) {
        if (!outer_) return;
        host_totals().in_call = true;
        start_ = ticks();
    }
    // Adds the ticks since construction and counts one call, then clears in_call so the next
    // top-level call is timed again.
    ~HostCallClock() {
        if (!outer_) return;
        HostTotals& totals = host_totals();
        totals.in_calls += ticks() - start_;
        ++totals.calls;
        totals.in_call = false;
    }
    // A copy would run the destructor twice and add the same span and call twice.
    HostCallClock(const HostCallClock&) = delete;
    HostCallClock& operator=(const HostCallClock&) = delete;

private:
    bool outer_;
    std::uint64_t start_ = 0;
};

// Every host object the plug-in reaches is handed out wrapped, so that each call it makes into the
// simulated host is timed: the document, its tables, their cursors and navigators, the helper library,
// the database server and its scratch books.
template <class Call>
auto timed(Call&& call) {
    // The clock is destroyed only after the return value is produced, so the measured time
    // includes the wrapped call and any wrapping of what it returns.
    HostCallClock clock;
    return call();
}

// Forwards every cursor method unchanged; each forward is one timed host call.
class TimedCursor final : public estimate::IDataCursor {
public:
    explicit TimedCursor(std::shared_ptr<estimate::IDataCursor> cursor) : cursor_(std::move(cursor)) {}

    void AppendRow(int part) override {
        timed([&] { cursor_->AppendRow(part); });
    }
    void CommitRow(int source_row) override {
        timed([&] { cursor_->CommitRow(source_row); });
    }
    void EndEdit() override {
        timed([&] { cursor_->EndEdit(); });
    }
    xls::Variant ValueAt(int column) override {
        // The value is returned through timed, so the copy out of the call falls inside the
        // measured span.
        return timed([&] { return cursor_->ValueAt(column); });
    }
    void SetValueAt(int column, const xls::Variant& value) override {
        timed([&] { cursor_->SetValueAt(column, value); });
    }
    void GoTo(int row) override {
        timed([&] { cursor_->GoTo(row); });
    }
    // RowKind and Level are read per row by the composer, so their count drives the call total.
    int RowKind() override {
        return timed([&] { return cursor_->RowKind(); });
    }
    int Level() override {
        return timed([&] { return cursor_->Level(); });
    }
    void SetOption(int option) override {
        timed([&] { cursor_->SetOption(option); });
    }
    void SetField(std::string_view name, const xls::Variant& value) override {
        timed([&] { cursor_->SetField(name, value); });
    }
    xls::Variant FieldText(std::string_view name) override {
        return timed([&] { return cursor_->FieldText(name); });
    }
    xls::Variant FieldValue(std::string_view name) override {
        return timed([&] { return cursor_->FieldValue(name); });
    }
    void RecalcRow() override {
        timed([&] { cursor_->RecalcRow(); });
    }
    void SetFields(std::string_view names, const xls::Variant& value) override {
        timed([&] { cursor_->SetFields(names, value); });
    }

private:
    std::shared_ptr<estimate::IDataCursor> cursor_;
};

// The navigator is wrapped like the cursor, so adding sections during collection is timed as host
// work.
class TimedNavigator final : public estimate::ISectionNavigator {
public:
    explicit TimedNavigator(std::shared_ptr<estimate::ISectionNavigator> navigator)
        : navigator_(std::move(navigator)) {}
    void SelectLevel(int level) override {
        timed([&] { navigator_->SelectLevel(level); });
    }
    void AddSection(const xls::Variant& caption) override {
        timed([&] { navigator_->AddSection(caption); });
    }

private:
    std::shared_ptr<estimate::ISectionNavigator> navigator_;
};

class TimedTable final : public estimate::IQuarnOLETable {
public:
    explicit TimedTable(std::shared_ptr<estimate::IQuarnOLETable> table) : table_(std::move(table)) {}

    std::shared_ptr<estimate::IDataCursor> Cursor() override {
        // The cursor is wrapped inside the timed call, so the allocation of the wrapper is counted
        // as host time. Calls made later on the returned cursor are timed on their own.
        return timed([&] { return std::make_shared<TimedCursor>(table_->Cursor()); });
    }
    std::shared_ptr<estimate::ISectionNavigator> Navigator() override {
        return timed([&] { return std::make_shared<TimedNavigator>(table_->Navigator()); });
    }
    std::string ColumnName(int part, int column) override {
        return timed([&] { return table_->ColumnName(part, column); });
    }
    int ColumnCount(int part) override {
        return timed([&] { return table_->ColumnCount(part); });
    }
    int RowCount() override {
        return timed([&] { return table_->RowCount(); });
    }
    xls::Variant Evaluate(std::string_view expression, int precision) override {
        return timed([&] { return table_->Evaluate(expression, precision); });
    }
    int ColumnIndex(std::string_view name, int part) override {
        return timed([&] { return table_->ColumnIndex(name, part); });
    }
    int TableIndex() override {
        return timed([&] { return table_->TableIndex(); });
    }
    int Precision(int part, int column) override {
        return timed([&] { return table_->Precision(part, column); });
    }
    void SetPrecision(int part, int column, int precision) override {
        timed([&] { table_->SetPrecision(part, column, precision); });
    }
    std::shared_ptr<estimate::IHostObject> LinkedObject() override {
        // The linked object passes through unwrapped, so calls made on it are not timed.
        return timed([&] { return table_->LinkedObject(); });
    }
    void SetLinkedObject(std::shared_ptr<estimate::IHostObject> object) override {
        timed([&] { table_->SetLinkedObject(std::move(object)); });
    }
    void DefineColumns(int part, std::string_view names, std::string_view types,
                       std::string_view precisions) override {
        timed([&] { table_->DefineColumns(part, names, types, precisions); });
    }

private:
    std::shared_ptr<estimate::IQuarnOLETable> table_;
};

// A null table stays null, so callers can still test whether the host had the table.
std::shared_ptr<estimate::IQuarnOLETable> wrap(std::shared_ptr<estimate::IQuarnOLETable> table) {
    if (table == nullptr) return table;
    return std::make_shared<TimedTable>(std::move(table));
}

class TimedDocument final : public estimate::IEstDocument {
public:
    explicit TimedDocument(std::shared_ptr<estimate::IEstDocument> document)
        : document_(std::move(document)) {}

    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int index) override {
        // Wrapping happens inside the timed span, and wrap's own work adds no count because no
        // host clock is nested there.
        return timed([&] { return wrap(document_->TableAt(index)); });
    }
    xls::Variant FileName() override {
        return timed([&] { return document_->FileName(); });
    }
    int TableIndex(std::string_view name) override {
        return timed([&] { return document_->TableIndex(name); });
    }
    std::shared_ptr<estimate::IQuarnOLETable> RequisitesTable() override {
        return timed([&] { return wrap(document_->RequisitesTable()); });
    }
    std::shared_ptr<estimate::IQuarnOLETable> MainTable() override {
        return timed([&] { return wrap(document_->MainTable()); });
    }
    std::shared_ptr<estimate::IQuarnOLETable> TableList() override {
        return timed([&] { return wrap(document_->TableList()); });
    }
    std::shared_ptr<estimate::IQuarnOLETable> TableByNumber(int number) override {
        return timed([&] { return wrap(document_->TableByNumber(number)); });
    }

private:
    std::shared_ptr<estimate::IEstDocument> document_;
};

class TimedScratchBook final : public estimate::IScratchBook {
public:
    explicit TimedScratchBook(std::shared_ptr<estimate::IScratchBook> book) : book_(std::move(book)) {}
    // Scratch books come from TimedServer::NewBook, so every book the plug-in opens reaches here
    // timed.
    int OpenBookFile(std::string_view file, std::string_view text, int mode, bool flag) override {
        return timed([&] { return book_->OpenBookFile(file, text, mode, flag); });
    }
    int AddTable(std::string_view name, int part_count) override {
        return timed([&] { return book_->AddTable(name, part_count); });
    }
    std::shared_ptr<estimate::IQuarnOLETable> TableAt(int id) override {
        // Tables of a scratch book are wrapped too; the result table handed to the composer comes
        // this way.
        return timed([&] { return wrap(book_->TableAt(id)); });
    }

private:
    std::shared_ptr<estimate::IScratchBook> book_;
};

class TimedServer final : public estimate::IDatabaseServer {
public:
    explicit TimedServer(std::shared_ptr<estimate::IDatabaseServer> server) : server_(std::move(server)) {}
    std::shared_ptr<estimate::IScratchBook> NewBook() override {
        // The book is wrapped, so that the tables it hands out are wrapped in turn.
        return timed([&] { return std::make_shared<TimedScratchBook>(server_->NewBook()); });
    }
    bool AcceptsBook(std::u16string_view file_name) override {
        return timed([&] { return server_->AcceptsBook(file_name); });
    }

private:
    std::shared_ptr<estimate::IDatabaseServer> server_;
};

class TimedLibrary final : public estimate::IHostLibrary {
public:
    // Holds the library by reference, so the library must outlive this wrapper; TimedComposerScope
    // keeps both.
    explicit TimedLibrary(estimate::IHostLibrary& library) : library_(library) {}
    std::string GetServerComputerName() override {
        return timed([&] { return library_.GetServerComputerName(); });
    }
    std::string GetBooksPath() override {
        return timed([&] { return library_.GetBooksPath(); });
    }
    std::string ExpandNetFileName(std::string_view file_name) override {
        return timed([&] { return library_.ExpandNetFileName(file_name); });
    }
    std::shared_ptr<estimate::IDatabaseServer> CreateServerObject(std::string_view class_name,
                                                                  std::string_view computer) override {
        // The explicit return type turns the TimedServer pointer into the interface pointer that
        // timed returns.
        return timed([&]() -> std::shared_ptr<estimate::IDatabaseServer> {
            return std::make_shared<TimedServer>(library_.CreateServerObject(class_name, computer));
        });
    }

private:
    estimate::IHostLibrary& library_;
};

// A cursor that does nothing, for measuring what the timing costs.
class IdleCursor final : public estimate::IDataCursor {
public:
    void AppendRow(int) override {}
    void CommitRow(int) override {}
    void EndEdit() override {}
    xls::Variant ValueAt(int) override { return {}; }
    void SetValueAt(int, const xls::Variant&) override {}
    // GoTo stores the row and RowKind returns it; every other method does nothing.
    void GoTo(int row) override { row_ = row; }
    int RowKind() override { return row_; }
    int Level() override { return 0; }
    void SetOption(int) override {}
    void SetField(std::string_view, const xls::Variant&) override {}
    xls::Variant FieldText(std::string_view) override { return {}; }
    xls::Variant FieldValue(std::string_view) override { return {}; }
    void RecalcRow() override {}
    void SetFields(std::string_view, const xls::Variant&) override {}

private:
    int row_ = 0;
};

// Runs 2,000,000 GoTo calls on the idle cursor, first directly and then through TimedCursor.
// per_call is the extra wall time per wrapped call, and inside_per_call is the host time the clock
// records per call while the cursor itself does nothing.
TimingCost measure_timing_cost() {
    constexpr int kCalls = 2'000'000;
    const auto idle = std::make_shared<IdleCursor>();
    const std::shared_ptr<estimate::IDataCursor> direct = idle;
    const std::shared_ptr<estimate::IDataCursor> wrapped = std::make_shared<TimedCursor>(idle);
    const auto run = [](estimate::IDataCursor& cursor) {
        const Clock::time_point start = Clock::now();
        // Each call goes through the virtual interface in both runs, so the difference is only the
        // wrapper and its clock.
        for (int i = 0; i < kCalls; ++i) cursor.GoTo(i);
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    // The fastest of a few rounds, so that a busy moment of the machine does not count.
    TimingCost best{1e9, 1e9};
    HostTotals& totals = host_totals();
    // A copy of the totals, so that the calibration's ticks and calls can be taken back out
    // afterwards.
    const HostTotals before = totals;
    for (int round = 0; round < 5; ++round) {
        const double plain = run(*direct);
        const double seconds_before = HostSecondsSoFar();
        const double timed = run(*wrapped);
        const double inside = HostSecondsSoFar() - seconds_before;
        // A negative difference from noise is clamped to zero. For example, 0.004 s direct and
        // 0.044 s wrapped give 0.04 s over 2e6 calls, which is 20 ns per call.
        best.per_call = std::min(best.per_call, std::max(0.0, timed - plain) / kCalls);
        best.inside_per_call = std::min(best.inside_per_call, inside / kCalls);
    }
    // The calibration's own calls are not the host's.
    totals.calls = before.calls;
    // Only the sums are restored. The rate baseline stays, and in_call is already false because no
    // timed call is open.
    totals.in_calls = before.in_calls;
    // The part counted as host time is capped at the whole per-call overhead.
    best.inside_per_call = std::min(best.inside_per_call, best.per_call);
    return best;
}

// The library's KS-6 composer with a clock at each step Execute takes. OutputFileName is called once
// inside Execute, right before the save; the command asks for it again afterwards.
class TimedKS6ToExcel final : public composer::TLargeKS6ToExcel {
public:
    explicit TimedKS6ToExcel(ExportTimeline& timeline) : timeline_(timeline) {}

    // Brackets only the template check, so template_begin and template_end bound the base class's
    // work alone.
    bool CheckTemplate() override {
        timeline_.template_begin = Moment::Now();
        const bool passed = TLargeKS6ToExcel::CheckTemplate();
        timeline_.template_end = Moment::Now();
        return passed;
    }
    void BuildPage() override {
        // Host seconds and calls are read before the sheet is built; the differences after the
        // build give the sheet's own host share.
        const double host_before = HostSecondsSoFar();
        const std::size_t calls_before = HostCallsSoFar();
        timeline_.sheet_begin = Moment::Now();
        TLargeKS6ToExcel::BuildPage();
        timeline_.sheet_end = Moment::Now();
        timeline_.sheet_host_seconds = HostSecondsSoFar() - host_before;
        timeline_.sheet_host_calls = HostCallsSoFar() - calls_before;
        // Runs after sheet_end is stamped, so walking the model is not counted in the sheet time;
        // model_measured marks where the walk ends.
        measure_model();
    }
    std::string OutputFileName() override {
        // Only the first call, the one Execute makes before the save, is timed. Later calls still
        // reach the base class but leave the naming marks alone.
        const bool first = !named_;
        named_ = true;
        if (first) timeline_.naming_begin = Moment::Now();
        std::string name = TLargeKS6ToExcel::OutputFileName();
        if (first) timeline_.naming_end = Moment::Now();
        return name;
    }

private:
    // Cells, rows and columns with their indexes and string pools; ranges and format tables are small
    // beside them and left out.
    void measure_model() {
        // Walks every sheet of the composer's workbook and adds to the timeline's counters, so the
        // totals are summed across sheets.
        const xls::TSheets& sheets = File().Workbook().Sheets();
        for (std::int32_t s = 0; s < sheets.Count(); ++s) {
            const xls::TSheet& sheet = sheets.Items(s);
            const xls::TCells& cells = sheet.Cells();
            timeline_.cells += static_cast<std::size_t>(cells.Count());
            // Cell bytes are the cell records, taken as count times the element size, plus the
            // index and the string pool as the model reports them.
            timeline_.model_bytes += static_cast<std::size_t>(cells.Count()) * sizeof(xls::TCell) +
                                     cells.IndexMemoryBytes() + cells.Strings().MemoryBytes();
            timeline_.model_bytes +=
                static_cast<std::size_t>(sheet.Rows().Count() + sheet.Columns().Count()) * sizeof(xls::TRow) +
                sheet.Rows().IndexMemoryBytes() + sheet.Columns().IndexMemoryBytes();
        }
        timeline_.model_measured = Moment::Now();
    }

    ExportTimeline& timeline_;
    bool named_ = false;
};

// The composer as the export command sees it, as the plug-in's own: the library's reader and writer,
// the descriptor's text, the progress window's bar.
class TimedComposer final : public plugin::IKS6Composer {
public:
    // composer_ is built after timeline_, in declaration order, and the workbook reader and writer
    // are registered before the composer can open a template.
    explicit TimedComposer(ExportTimeline& timeline) : timeline_(timeline), composer_(timeline) {
        xls::register_xls_workbook_io();
        composer_.SetHandlerDescription(plugin::HandlerInfo(0).Description);
    }
    void SetShowUnitCost(bool show) override {
        // Stamps the moment the command starts passing parameters; the show flag itself is
        // forwarded unchanged.
        timeline_.parameters = Moment::Now();
        composer_.SetShowUnitCost(show);
    }
    void SetTemplateFile(const std::string& file_name) override { composer_.SetTemplateFile(file_name); }
    void SetTotalsKind(const std::string& kind) override {
        composer_.SetTotalsKind(kind);
        // Collection is taken to begin when the totals kind is set and to end at SetResultTable.
        // If the command calls these in the other order, the collection figures come out wrong.
        collection_host_before_ = HostSecondsSoFar();
        collection_calls_before_ = HostCallsSoFar();
        timeline_.collection_begin = Moment::Now();
    }
    // The table comes from the timed scratch book, so its calls are timed already.
    void SetResultTable(std::shared_ptr<estimate::IQuarnOLETable> table) override {
        timeline_.collection_end = Moment::Now();
        // The differences from SetTotalsKind cover the host calls the command made while filling
        // the result table.
        timeline_.collection_host_seconds = HostSecondsSoFar() - collection_host_before_;
        timeline_.collection_host_calls = HostCallsSoFar() - collection_calls_before_;
        composer_.SetResultTable(std::move(table));
    }
    void SetContext(std::shared_ptr<estimate::IEstDocument> document,
                    std::shared_ptr<estimate::IQuarnOLETable> act_table) override {
        composer_.SetContext(std::move(document), std::move(act_table));
    }
    bool Execute(plugin::TPrintWaitForm& progress) override {
        // Adapts the window's bar for the composer. The adapter lives only for this call, so the
        // composer's pointer to it is cleared before it goes out of scope.
        ProgressOfWindow bar(progress.PWProgress());
        const bool saved = composer_.Execute(&bar);
        // Stamped after Execute returns, so it covers the save as well as the build.
        timeline_.execute_end = Moment::Now();
        composer_.SetProgressWindow(nullptr);
        return saved;
    }
    std::string ErrorText() const override { return composer_.ErrorText(); }
    std::string OutputFileName() override { return composer_.OutputFileName(); }

private:
    // Forwards each progress operation to the host window's bar, which must outlive the adapter.
    class ProgressOfWindow final : public composer::ProgressBar {
    public:
        explicit ProgressOfWindow(plugin::TProgressBar& bar) : bar_(bar) {}
        int Position() const override { return bar_.Position(); }
        int Max() const override { return bar_.Max(); }
        void SetPosition(int position) override { bar_.SetPosition(position); }
        void StepIt() override { bar_.StepIt(); }

    private:
        plugin::TProgressBar& bar_;
    };

    ExportTimeline& timeline_;
    TimedKS6ToExcel composer_;
    double collection_host_before_ = 0;
    std::size_t collection_calls_before_ = 0;
};

}  // namespace

// Measured once, on the first call in the process; every later call returns the same figures.
TimingCost TimingCostPerCall() {
    static const TimingCost cost = measure_timing_cost();
    return cost;
}

// Installs a factory that builds timed composers on this timeline and binds the host library,
// wrapped or plain according to time_host. The lambda holds the timeline by reference, so
// composers must not be made after the timeline is gone.
TimedComposerScope::TimedComposerScope(ExportTimeline& timeline, estimate::IHostLibrary& library,
                                       bool time_host)
    : timeline_(timeline),
      library_(library),
      timed_library_(std::make_unique<TimedLibrary>(library)),
      time_host_(time_host) {
    plugin::SetComposerFactory([&timeline] { return std::make_unique<TimedComposer>(timeline); });
    estimate::bind_host_library(time_host ? timed_library_.get() : &library);
}

// Restores the plain library whether or not it was wrapped, and removes the factory so that later
// exports use the default composer.
TimedComposerScope::~TimedComposerScope() {
    estimate::bind_host_library(&library_);
    plugin::ResetComposerFactory();
}

// Wraps the document only when host calls are timed; otherwise the host's own object passes
// through with no timing cost.
std::shared_ptr<estimate::IEstDocument> TimedComposerScope::Document(
    std::shared_ptr<estimate::IEstDocument> document) {
    if (!time_host_) return document;
    return std::make_shared<TimedDocument>(std::move(document));
}

// Same rule as Document, applied to a single table such as the act table.
std::shared_ptr<estimate::IQuarnOLETable> TimedComposerScope::Table(
    std::shared_ptr<estimate::IQuarnOLETable> table) {
    if (!time_host_) return table;
    return wrap(std::move(table));
}

}  // namespace bench
