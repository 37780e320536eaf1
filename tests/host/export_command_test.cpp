// The export command's paths against the simulated host: the exact message texts, the order of what is
// shown, six beeps and the result, with a stand-in composer that records what it was given.
#include <gtest/gtest.h>

#include "host/handler_call.hpp"
#include "host_fixture.hpp"
#include "plugin/export_command.hpp"
#include "plugin/ks6_composer.hpp"

namespace {

using host_test::BoundHost;
using host_test::cp;

// FakeComposer fills this log. The log belongs to the run, so it outlives each composer the
// factory makes, and the test can read it after Call.
struct ComposerLog {
    bool show_unit_cost = false;
    std::string template_file;
    std::string totals_kind;
    std::shared_ptr<estimate::IQuarnOLETable> result_table;
    std::shared_ptr<estimate::IEstDocument> document;
    std::shared_ptr<estimate::IQuarnOLETable> act_table;
    std::string cur_volume;  // row 1's CURVOLUME as Execute saw it
    int executed = 0;
};

// Records every setter into the log. Execute reads the result table, then throws or returns the
// preset success, so each failure path of the export can be driven.
class FakeComposer final : public plugin::IKS6Composer {
public:
    FakeComposer(ComposerLog& log, bool succeed, std::string error_text, bool raise)
        : log_(log), succeed_(succeed), error_text_(std::move(error_text)), raise_(raise) {}
    void SetShowUnitCost(bool show) override { log_.show_unit_cost = show; }
    void SetTemplateFile(const std::string& f) override { log_.template_file = f; }
    void SetTotalsKind(const std::string& k) override { log_.totals_kind = k; }
    void SetResultTable(std::shared_ptr<estimate::IQuarnOLETable> t) override {
        log_.result_table = std::move(t);
    }
    void SetContext(std::shared_ptr<estimate::IEstDocument> d,
                    std::shared_ptr<estimate::IQuarnOLETable> a) override {
        log_.document = std::move(d);
        log_.act_table = std::move(a);
    }
    // Row 1's CURVOLUME is read before any throw, so the log is filled on the raising path too.
    bool Execute(plugin::TPrintWaitForm& progress) override {
        ++log_.executed;
        progress.SetStatus(cp("Заполнение листа КС-6"));
        auto cursor = log_.result_table->Cursor();
        cursor->GoTo(1);
        log_.cur_volume = cursor->FieldText("CURVOLUME").ToText();
        if (raise_) throw std::runtime_error("composer failed");
        return succeed_;
    }
    std::string ErrorText() const override { return error_text_; }
    // The success test expects this name as the file to open, and its part up to the last
    // backslash as the folder.
    std::string OutputFileName() override { return cp("C:\\Сметы\\КС6_1.xls"); }

private:
    ComposerLog& log_;
    bool succeed_;
    std::string error_text_;
    bool raise_;
};

// Three main rows and two acts, whose position rows hold volumes 2 and 3. books_path does not
// exist, so the catalogue comes out empty, and server_available false makes the catalogue fail.
std::string estimate_json(bool server_available = true) {
    return std::string(
               R"({"environment": {"server_computer": "SRV", "books_path": "/nonexistent", "server_available": )") +
           (server_available ? "true" : "false") + R"(},
      "file_name": "C:\\Сметы\\Школа.est",
      "main_table": {"rows": [
        {"kind": "section", "level": 1, "caption": "Раздел 1"},
        {"kind": "position", "fields": {"NAME": "Кладка", "VOLUME": 10, "VSEGO": 100, "IPZ": 80}},
        {"kind": "result", "fields": {"CAPTION": "Итого", "RESULT": 100}}]},
      "acts": [
        {"id": "1", "year": 2024, "month": "январь", "rows": [null, {"VOLUME": 2}, {"RESULT": 20}]},
        {"id": "2", "year": 2024, "month": "февраль", "rows": [null, {"VOLUME": 3}, {"RESULT": 30}]}]})";
}

// One run with the UI hook and the composer factory in place, both restored afterwards.
class ExportRun {
public:
    // The factory captures this and reads succeed_, error_text_ and raise_ only when Call runs, so
    // a test may set them after construction; the run must not be copied or moved while the
    // factory is set.
    explicit ExportRun(const std::string& json = estimate_json()) : bound_(json) {
        platform::set_ui_hook(&ui_);
        plugin::SetComposerFactory(
            [this] { return std::make_unique<FakeComposer>(log_, succeed_, error_text_, raise_); });
    }
    // Both are undone, so a later test sees neither the recording UI nor this composer.
    ~ExportRun() {
        platform::set_ui_hook(nullptr);
        plugin::ResetComposerFactory();
    }

    std::uint8_t Call(const std::vector<std::string>& parameters, bool plain_document = false,
                      const std::string& act_id = "") {
        // An empty act_id gives nullopt, and ActTableById then picks the default act, the last
        // one, as ComposerGetsParametersTableAndContext shows.
        auto act =
            host::ActTableById(*bound_.Document(), act_id.empty() ? std::nullopt : std::optional(act_id));
        std::shared_ptr<estimate::IHostObject> document = bound_.Document();
        // A plain host object takes the estimate's place, and the export reports that it does not
        // support the interface.
        if (plain_document) document = std::make_shared<host::HostPlainObject>();
        host::HandlerCall call(document, act, parameters);
        // The export gets the record and the parameters as a host call passes them.
        return plugin::ExportKS6(call.Record(), call.Parameters());
    }

    BoundHost bound_;
    host::RecordingUi ui_;
    ComposerLog log_;
    bool succeed_ = true;
    std::string error_text_;
    bool raise_ = false;
};

// The show-unit-cost flag, the template path and the totals kind, in the order the export reads
// them.
const std::vector<std::string> kDefaults = {"1", cp("\\Template\\Excel\\КС6-Простыня.xls"), cp("ВСЕГО")};
const unsigned kInformationStyle = platform::kMbSystemModal | platform::kMbIconInformation;

std::string failure(const std::string& rest) {
    return cp("Экспорт формы КС-6 простыня в MS Excel не получился!") + rest;
}

// Each path here returns 1, shows one box of the fixed heading plus the path's own text, beeps six
// times, opens no file and leaves no progress window.
TEST(ExportCommand, FailurePathsShowTheirTexts) {
    struct Case {
        const char* what;
        std::vector<std::string> parameters;
        bool plain_document;
        bool succeed;
        std::string composer_error;
        bool raise;
        std::string box;
    };
    // Parameter "abc" cannot become a Boolean. A failing composer adds its text after a carriage
    // return, or nothing when it has no text. A raising composer adds its text and then the
    // exception's. Two parameters instead of three fail at SafeArrayGetElement.
    for (const Case& c : std::initializer_list<Case>{
             {"document without IEstDocument", kDefaults, true, true, "", false,
              failure("\r" + cp("ОШИБКА: ") + "Interface not supported")},
             {"parameter 0 not a Boolean",
              {"abc", "t.xls", cp("ВСЕГО")},
              false,
              true,
              "",
              false,
              failure("\r" + cp("ОШИБКА: ") +
                      "Could not convert variant of type (OleStr) into type (Boolean)")},
             {"composer failure with text", kDefaults, false, false, cp("Шаблон не найден"), false,
              failure("\r" + cp("Шаблон не найден"))},
             {"composer failure without text", kDefaults, false, false, "", false, failure("")},
             {"composer raising, with its text", kDefaults, false, true, cp("Лист не заполнен"), true,
              failure("\r" + cp("Лист не заполнен") + "\r" + cp("ОШИБКА: ") + "composer failed")},
             {"a parameter missing",
              {"1", "t.xls"},
              false,
              true,
              "",
              false,
              failure("\r" + cp("ОШИБКА: ") + "SafeArrayGetElement failed (HRESULT 8002000B)")}}) {
        SCOPED_TRACE(c.what);
        // A new run per case, so the boxes, the beeps and the log start empty.
        ExportRun run;
        run.succeed_ = c.succeed;
        run.error_text_ = c.composer_error;
        run.raise_ = c.raise;
        EXPECT_EQ(run.Call(c.parameters, c.plain_document), 1);
        ASSERT_EQ(run.ui_.Boxes().size(), 1u);
        EXPECT_EQ(run.ui_.Boxes()[0].text, c.box);
        EXPECT_EQ(run.ui_.Boxes()[0].caption, "");
        EXPECT_EQ(run.ui_.Boxes()[0].style, kInformationStyle);
        EXPECT_EQ(run.ui_.Beeps(), 6);
        EXPECT_TRUE(run.ui_.ShellRequests().empty());
        EXPECT_FALSE(run.ui_.ProgressOpen());
        EXPECT_EQ(estimate::CurrentResultTable(), nullptr);  // released on every path
        EXPECT_EQ(estimate::CurrentScratchBook(), nullptr);
    }
}

TEST(ExportCommand, SuccessShowsTheDescriptionAndOpensTheFile) {
    ExportRun run;
    EXPECT_EQ(run.Call(kDefaults), 1);
    ASSERT_EQ(run.ui_.Boxes().size(), 1u);
    // The box joins the command's description and a done line with a carriage return.
    EXPECT_EQ(
        run.ui_.Boxes()[0].text,
        cp("Акт по ф. КС-6, создание и экспорт в MS Excel за год активного Акта") + "\r" + cp("Выполнено!"));
    EXPECT_EQ(run.ui_.Boxes()[0].style, kInformationStyle);
    EXPECT_EQ(run.ui_.Boxes()[0].owner, nullptr);  // no "Дорвант" window: no owner
    ASSERT_EQ(run.ui_.ShellRequests().size(), 1u);
    const platform::ShellExecuteInfo& shell = run.ui_.ShellRequests()[0];
    EXPECT_EQ(shell.size, 60u);
    EXPECT_EQ(shell.mask, 0x140u);
    EXPECT_EQ(shell.window, nullptr);
    // The file opens with the open verb and no parameters, in its own folder, with show value 1.
    EXPECT_EQ(shell.verb, "open");
    EXPECT_EQ(shell.file, cp("C:\\Сметы\\КС6_1.xls"));
    EXPECT_EQ(shell.parameters, "");
    EXPECT_EQ(shell.directory, cp("C:\\Сметы\\"));
    EXPECT_EQ(shell.show, 1);
    EXPECT_EQ(run.ui_.Beeps(), 6);
    // The order: the progress closes before the box, the file opens after it, the beeps come last.
    std::vector<std::string> tail(run.ui_.Events().end() - 9, run.ui_.Events().end());
    // The slice needs at least nine events; the last nine fix the order.
    EXPECT_EQ(tail, (std::vector<std::string>{"progress closed", "box", "shell", "beep", "beep", "beep",
                                              "beep", "beep", "beep"}));
}

TEST(ExportCommand, ComposerGetsParametersTableAndContext) {
    ExportRun run;
    // "0" turns show_unit_cost off, and act "1" is chosen as the active one.
    EXPECT_EQ(run.Call({"0", "C:\\t.xls", cp("ИПЗ")}, false, "1"), 1);
    EXPECT_EQ(run.log_.executed, 1);
    EXPECT_FALSE(run.log_.show_unit_cost);
    EXPECT_EQ(run.log_.template_file, "C:\\t.xls");
    EXPECT_EQ(run.log_.totals_kind, cp("ИПЗ"));
    ASSERT_NE(run.log_.result_table, nullptr);
    // The collected result table has 82 columns in part 0.
    EXPECT_EQ(run.log_.result_table->ColumnCount(0), 82);
    EXPECT_EQ(run.log_.document, run.bound_.Document());
    EXPECT_EQ(run.log_.act_table, run.bound_.Document()->Acts()[0]);
    EXPECT_EQ(run.log_.cur_volume, "=2");  // act "1" (table 3) is the active one
    ExportRun second;
    second.Call(kDefaults);
    EXPECT_EQ(second.log_.cur_volume, "=3");  // the last act by default
    EXPECT_TRUE(second.log_.show_unit_cost);
}

TEST(ExportCommand, ProgressWindowSteps) {
    ExportRun run;
    run.Call(kDefaults);
    // The last recorded state is the one set just before the window closes.
    const auto& states = run.ui_.ProgressStates();
    ASSERT_FALSE(states.empty());
    const platform::ProgressState& last = states.back();
    EXPECT_EQ(last.caption, cp("Идет экспорт КС-6..."));
    EXPECT_TRUE(last.visible);
    EXPECT_EQ(last.maximum, 20);
    EXPECT_EQ(last.position, 20);  // set to the maximum before the window goes
    bool seen_status = false;
    int before_final = 0;
    // The loop skips the last state, so before_final ends as the position of the state just before
    // the jump to the maximum.
    for (std::size_t i = 0; i + 1 < states.size(); ++i) {
        seen_status = seen_status || states[i].status == cp("Получение данных ...");
        before_final = states[i].position;
    }
    EXPECT_TRUE(seen_status);
    EXPECT_EQ(before_final, 6);  // six steps forward in the run
}

TEST(ExportCommand, BoxesOwnedByTheHostWindowWhenItExists) {
    ExportRun run;
    int window = 0;
    // Any non-null address marks the host's main window, and the box takes it as its owner.
    run.ui_.SetMainWindow(&window);
    run.Call(kDefaults);
    ASSERT_EQ(run.ui_.Boxes().size(), 1u);
    EXPECT_EQ(run.ui_.Boxes()[0].owner, &window);
}

TEST(ExportCommand, ShellThatCannotOpenReportsNothing) {
    ExportRun run;
    // A shell that fails to open adds no second box and changes neither the result nor the beeps.
    run.ui_.SetShellOpens(false);
    EXPECT_EQ(run.Call(kDefaults), 1);
    EXPECT_EQ(run.ui_.Boxes().size(), 1u);
    EXPECT_EQ(run.ui_.Beeps(), 6);
}

TEST(ExportCommand, CatalogueFailureIsReportedNotThrown) {
    ExportRun run(estimate_json(false));
    // This path returns 0, not the 1 of the other failures, and stops before the progress window
    // and the composer.
    EXPECT_EQ(run.Call(kDefaults), 0);
    ASSERT_EQ(run.ui_.Boxes().size(), 1u);
    EXPECT_EQ(run.ui_.Boxes()[0].text, failure("\r" + cp("ОШИБКА: ") + "The RPC server is unavailable"));
    EXPECT_EQ(run.log_.executed, 0);
    EXPECT_EQ(run.ui_.ProgressStates().size(), 0u);
}

TEST(ExportCommand, CatalogueIsBuiltOncePerProcess) {
    ExportRun run;
    run.Call(kDefaults);
    // Two calls on one run; the catalogue is scanned once across them.
    run.Call(kDefaults);
    // The first run's two EnsureBookCatalogue calls and the second run make one server for the scan; the
    // scratch book of each run makes one more.
    EXPECT_EQ(run.bound_.Library().ServersCreated(), 3);
}

}  // namespace

namespace {

// A null call record fails as an error of the run, with Invalid pointer, the usual box and six
// beeps.
TEST(ExportCommand, MissingCallRecordIsAnErrorOfTheRun) {
    ExportRun run;
    host::HandlerCall call(run.bound_.Document(), run.bound_.Document()->Acts()[0], kDefaults);
    EXPECT_EQ(plugin::ExportKS6(nullptr, call.Parameters()), 1);
    ASSERT_EQ(run.ui_.Boxes().size(), 1u);
    EXPECT_EQ(run.ui_.Boxes()[0].text, failure("\r" + cp("ОШИБКА: ") + "Invalid pointer"));
    EXPECT_EQ(run.ui_.Beeps(), 6);
}

}  // namespace

namespace {

TEST(ExportCommand, AnEstimateLargerThanTheSheetIsRefusedBeforeTheCollection) {
    std::string rows;
    std::string amounts;
    // 65517 position rows, one over the limit of 65516 (65536 sheet rows less 20); the act gets
    // one null per row so that the counts match.
    for (int i = 0; i < 65517; ++i) {
        rows += std::string(i == 0 ? "" : ",") + R"({"kind": "position", "fields": {"VOLUME": 1}})";
        amounts += std::string(i == 0 ? "" : ",") + "null";
    }
    ExportRun run(R"({"environment": {"server_computer": "SRV", "books_path": "/nonexistent"},
      "file_name": "C:\\Сметы\\Большая.est", "main_table": {"rows": [)" +
                  rows + R"(]}, "acts": [{"id": "1", "year": 2024, "month": "май", "rows": [)" + amounts +
                  "]}]}");
    // Even this refusal returns 1 and shows the usual heading.
    EXPECT_EQ(run.Call(kDefaults), 1);
    ASSERT_EQ(run.ui_.Boxes().size(), 1u);
    EXPECT_EQ(
        run.ui_.Boxes()[0].text,
        failure(
            cp("\rОШИБКА: ") +
            "The estimate has 65517 rows; a KS-6 sheet takes at most 65516 (a sheet holds 65536 rows, and "
            "the template's heading and example rows take 20)"));
    // Nothing was collected and the composer never ran.
    EXPECT_EQ(run.log_.result_table, nullptr);
    EXPECT_EQ(run.log_.executed, 0);
    EXPECT_EQ(run.ui_.Beeps(), 6);
}

}  // namespace
