// The timed composer and the timed view of the result table the sheet is built from.
#include "bench/export_timing.hpp"

#include "composer/large_ks6_to_excel.hpp"
#include "plugin/handler_info.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/row_col.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/sheets.hpp"

namespace bench {
namespace {

// Adds the time of one host call to the timeline's host share.
class HostCallClock {
public:
    explicit HostCallClock(ExportTimeline& timeline) : timeline_(timeline), start_(Clock::now()) {}
    ~HostCallClock() {
        timeline_.host_reads += std::chrono::duration<double>(Clock::now() - start_).count();
        ++timeline_.host_calls;
    }
    HostCallClock(const HostCallClock&) = delete;
    HostCallClock& operator=(const HostCallClock&) = delete;

private:
    ExportTimeline& timeline_;
    Clock::time_point start_;
};

class TimedCursor final : public estimate::IDataCursor {
public:
    TimedCursor(std::shared_ptr<estimate::IDataCursor> cursor, ExportTimeline& timeline)
        : cursor_(std::move(cursor)), timeline_(timeline) {}

    void AppendRow(int part) override {
        HostCallClock clock(timeline_);
        cursor_->AppendRow(part);
    }
    void CommitRow(int source_row) override {
        HostCallClock clock(timeline_);
        cursor_->CommitRow(source_row);
    }
    void EndEdit() override {
        HostCallClock clock(timeline_);
        cursor_->EndEdit();
    }
    xls::Variant ValueAt(int column) override {
        HostCallClock clock(timeline_);
        return cursor_->ValueAt(column);
    }
    void SetValueAt(int column, const xls::Variant& value) override {
        HostCallClock clock(timeline_);
        cursor_->SetValueAt(column, value);
    }
    void GoTo(int row) override {
        HostCallClock clock(timeline_);
        cursor_->GoTo(row);
    }
    int RowKind() override {
        HostCallClock clock(timeline_);
        return cursor_->RowKind();
    }
    int Level() override {
        HostCallClock clock(timeline_);
        return cursor_->Level();
    }
    void SetOption(int option) override {
        HostCallClock clock(timeline_);
        cursor_->SetOption(option);
    }
    void SetField(std::string_view name, const xls::Variant& value) override {
        HostCallClock clock(timeline_);
        cursor_->SetField(name, value);
    }
    xls::Variant FieldText(std::string_view name) override {
        HostCallClock clock(timeline_);
        return cursor_->FieldText(name);
    }
    xls::Variant FieldValue(std::string_view name) override {
        HostCallClock clock(timeline_);
        return cursor_->FieldValue(name);
    }
    void RecalcRow() override {
        HostCallClock clock(timeline_);
        cursor_->RecalcRow();
    }
    void SetFields(std::string_view names, const xls::Variant& value) override {
        HostCallClock clock(timeline_);
        cursor_->SetFields(names, value);
    }

private:
    std::shared_ptr<estimate::IDataCursor> cursor_;
    ExportTimeline& timeline_;
};

class TimedTable final : public estimate::IQuarnOLETable {
public:
    TimedTable(std::shared_ptr<estimate::IQuarnOLETable> table, ExportTimeline& timeline)
        : table_(std::move(table)), timeline_(timeline) {}

    std::shared_ptr<estimate::IDataCursor> Cursor() override {
        HostCallClock clock(timeline_);
        return std::make_shared<TimedCursor>(table_->Cursor(), timeline_);
    }
    std::shared_ptr<estimate::ISectionNavigator> Navigator() override { return table_->Navigator(); }
    std::string ColumnName(int part, int column) override { return table_->ColumnName(part, column); }
    int ColumnCount(int part) override { return table_->ColumnCount(part); }
    int RowCount() override {
        HostCallClock clock(timeline_);
        return table_->RowCount();
    }
    xls::Variant Evaluate(std::string_view expression, int precision) override {
        return table_->Evaluate(expression, precision);
    }
    int ColumnIndex(std::string_view name, int part) override { return table_->ColumnIndex(name, part); }
    int TableIndex() override { return table_->TableIndex(); }
    int Precision(int part, int column) override { return table_->Precision(part, column); }
    void SetPrecision(int part, int column, int precision) override {
        table_->SetPrecision(part, column, precision);
    }
    std::shared_ptr<estimate::IHostObject> LinkedObject() override { return table_->LinkedObject(); }
    void SetLinkedObject(std::shared_ptr<estimate::IHostObject> object) override {
        table_->SetLinkedObject(std::move(object));
    }
    void DefineColumns(int part, std::string_view names, std::string_view types,
                       std::string_view precisions) override {
        table_->DefineColumns(part, names, types, precisions);
    }

private:
    std::shared_ptr<estimate::IQuarnOLETable> table_;
    ExportTimeline& timeline_;
};

// The library's KS-6 composer with a clock at each step Execute takes. OutputFileName is called once
// inside Execute, right before the save; the command asks for it again afterwards.
class TimedKS6ToExcel final : public composer::TLargeKS6ToExcel {
public:
    explicit TimedKS6ToExcel(ExportTimeline& timeline) : timeline_(timeline) {}

    bool CheckTemplate() override {
        timeline_.template_begin = Moment::Now();
        const bool passed = TLargeKS6ToExcel::CheckTemplate();
        timeline_.template_end = Moment::Now();
        return passed;
    }
    void BuildPage() override {
        timeline_.sheet_begin = Moment::Now();
        TLargeKS6ToExcel::BuildPage();
        timeline_.sheet_end = Moment::Now();
        measure_model();
    }
    std::string OutputFileName() override {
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
        const xls::TSheets& sheets = File().Workbook().Sheets();
        for (std::int32_t s = 0; s < sheets.Count(); ++s) {
            const xls::TSheet& sheet = sheets.Items(s);
            const xls::TCells& cells = sheet.Cells();
            timeline_.cells += static_cast<std::size_t>(cells.Count());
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
    explicit TimedComposer(ExportTimeline& timeline) : timeline_(timeline), composer_(timeline) {
        xls::register_xls_workbook_io();
        composer_.SetHandlerDescription(plugin::HandlerInfo(0).Description);
    }
    void SetShowUnitCost(bool show) override {
        timeline_.parameters = Moment::Now();
        composer_.SetShowUnitCost(show);
    }
    void SetTemplateFile(const std::string& file_name) override { composer_.SetTemplateFile(file_name); }
    void SetTotalsKind(const std::string& kind) override {
        composer_.SetTotalsKind(kind);
        timeline_.collection_begin = Moment::Now();
    }
    void SetResultTable(std::shared_ptr<estimate::IQuarnOLETable> table) override {
        timeline_.collection_end = Moment::Now();
        composer_.SetResultTable(std::make_shared<TimedTable>(std::move(table), timeline_));
    }
    void SetContext(std::shared_ptr<estimate::IEstDocument> document,
                    std::shared_ptr<estimate::IQuarnOLETable> act_table) override {
        composer_.SetContext(std::move(document), std::move(act_table));
    }
    bool Execute(plugin::TPrintWaitForm& progress) override {
        ProgressOfWindow bar(progress.PWProgress());
        const bool saved = composer_.Execute(&bar);
        timeline_.execute_end = Moment::Now();
        composer_.SetProgressWindow(nullptr);
        return saved;
    }
    std::string ErrorText() const override { return composer_.ErrorText(); }
    std::string OutputFileName() override { return composer_.OutputFileName(); }

private:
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
};

}  // namespace

TimedComposerScope::TimedComposerScope(ExportTimeline& timeline) {
    plugin::SetComposerFactory([&timeline] { return std::make_unique<TimedComposer>(timeline); });
}

TimedComposerScope::~TimedComposerScope() {
    plugin::ResetComposerFactory();
}

}  // namespace bench
