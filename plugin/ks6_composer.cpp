// The composer in use: the library's KS-6 composer behind the operations the export command calls, with
// the progress window's bar handed to it.
#include "plugin/ks6_composer.hpp"

#include "composer/large_ks6_to_excel.hpp"
#include "plugin/handler_info.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/model/workbook.hpp"
#include "xls/model/xls_file.hpp"

namespace plugin {
namespace {

// The bar of the export's progress window as the composer moves it.
class WindowProgress final : public composer::ProgressBar {
public:
    // Each call is forwarded to the referenced bar. Only a reference is held, so this object must
    // not outlive the bar it was made from.
    explicit WindowProgress(TProgressBar& bar) : bar_(bar) {}
    int Position() const override { return bar_.Position(); }
    int Max() const override { return bar_.Max(); }
    void SetPosition(int position) override { bar_.SetPosition(position); }
    void StepIt() override { bar_.StepIt(); }

private:
    TProgressBar& bar_;
};

class LibraryComposer final : public IKS6Composer {
public:
    LibraryComposer() {
        // The xls workbook reader and writer are registered on each construction, before any
        // Execute of this composer.
        xls::register_xls_workbook_io();
        composer_.SetHandlerDescription(HandlerInfo(0).Description);
    }
    void SetShowUnitCost(bool show) override { composer_.SetShowUnitCost(show); }
    void SetTemplateFile(const std::string& file_name) override { composer_.SetTemplateFile(file_name); }
    void SetTotalsKind(const std::string& kind) override { composer_.SetTotalsKind(kind); }
    void SetResultTable(std::shared_ptr<estimate::IQuarnOLETable> table) override {
        composer_.SetResultTable(std::move(table));
    }
    void SetContext(std::shared_ptr<estimate::IEstDocument> document,
                    std::shared_ptr<estimate::IQuarnOLETable> act_table) override {
        composer_.SetContext(std::move(document), std::move(act_table));
    }
    bool Execute(TPrintWaitForm& progress) override {
        // bar lives on the stack for this call only, and the composer's progress window is set to
        // nullptr before bar goes out of scope.
        WindowProgress bar(progress.PWProgress());
        const bool saved = composer_.Execute(&bar);
        composer_.SetProgressWindow(nullptr);
        return saved;
    }
    std::string ErrorText() const override { return composer_.ErrorText(); }
    std::string OutputFileName() override { return composer_.OutputFileName(); }
    // The lines are read from the workbook of the composer's file at the time of the call.
    std::vector<std::string> LostLines() override { return composer_.File().Workbook().LossLines(); }

private:
    composer::TLargeKS6ToExcel composer_;
};

ComposerFactory& factory() {
    // The factory is empty until SetComposerFactory installs one; ResetComposerFactory empties it
    // again.
    static ComposerFactory current;
    return current;
}

}  // namespace

std::unique_ptr<IKS6Composer> CreateKS6Composer() {
    // An installed factory takes precedence; otherwise each call makes a new library composer.
    if (factory()) return factory()();
    return std::make_unique<LibraryComposer>();
}

void SetComposerFactory(ComposerFactory f) {
    factory() = std::move(f);
}

void ResetComposerFactory() {
    factory() = nullptr;
}

}  // namespace plugin
