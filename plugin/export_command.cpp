// The export command in the order the host's users see it: progress window, result table, composer,
// release of the host objects, the message box, the opened workbook, six beeps.
#include "plugin/export_command.hpp"

#include <string>
#include <vector>

#include "composer/large_ks6_to_excel.hpp"
#include "estimate/ansi_text.hpp"
#include "estimate/book_catalogue.hpp"
#include "estimate/result_tables.hpp"
#include "plugin/com_variant.hpp"
#include "plugin/handler_info.hpp"
#include "plugin/ks6_composer.hpp"
#include "xls/basics/xls_error.hpp"

namespace plugin {
namespace {

using estimate::ansi_text;

// The plug-in's application object has no window of its own.
platform::WindowHandle application_handle() {
    return nullptr;
}

// Parameter i of the host's VARIANT array (lower bound 0).
xls::Variant parameter(VARIANT* parameters, LONG index) {
    if (parameters == nullptr || (parameters->vt & VT_ARRAY) == 0 || parameters->parray == nullptr) {
        throw xls::EVariantError(ansi_text("Параметры обработчика не переданы массивом"));
    }
    return array_element(parameters->parray, index);
}

std::string failure_text(const std::string& composer_error, const std::string& error_text) {
    std::string info = composer_error;
    if (!info.empty()) info = "\r" + info;
    if (!error_text.empty()) info += "\r" + ansi_text("ОШИБКА: ") + error_text;
    return ansi_text("Экспорт формы КС-6 простыня в MS Excel не получился!") + info;
}

}  // namespace

std::intptr_t GetHandlerInfo(std::int32_t index, VARIANT* info, const HandlerEntry* entries) {
    if (index < 0 || index >= kHandlerCount || info == nullptr) return 0;
    try {
        OwnedVariant description;
        BuildHandlerDescription(HandlerInfo(index), *description.get());
        check_com(VariantCopy(info, description.get()), "VariantCopy");
    } catch (const std::exception&) {
        // Out of memory in the safe-array services: the host gets no handler rather than an exception.
        return 0;
    }
    return reinterpret_cast<std::intptr_t>(entries[index]);
}

void ShowResultMessage(std::string_view text, int message_type, unsigned) {
    const platform::WindowHandle owner = platform::find_window(nullptr, ansi_text("Дорвант"));
    if (message_type == kMessageError) {
        platform::message_box(owner, text, ansi_text("Внимание! Ошибка!"),
                              platform::kMbSystemModal | platform::kMbIconError);
    } else {
        platform::message_box(owner, text, "", platform::kMbSystemModal | platform::kMbIconInformation);
    }
}

bool ShellOpenFile(std::string_view file_name, std::string_view parameters, platform::WindowHandle& window) {
    platform::ShellExecuteInfo info;
    info.size = 60;
    info.window = application_handle();
    info.mask = platform::kSeeMaskNoCloseProcess | platform::kSeeMaskNoAsync;
    info.verb = "open";
    info.file = std::string(file_name);
    info.parameters = std::string(parameters);
    const std::size_t slash = file_name.find_last_of('\\');
    info.directory =
        slash == std::string_view::npos ? std::string() : std::string(file_name.substr(0, slash + 1));
    info.show = platform::kSwShowNormal;
    window = nullptr;
    if (!platform::shell_execute(info)) return false;
    window = platform::foreground_window();
    return true;
}

std::uint8_t ExportKS6(THandlerCallRecord* record, VARIANT* parameters) {
    std::string error_text;
    std::unique_ptr<IKS6Composer> composer;
    std::unique_ptr<TPrintWaitForm> progress;
    try {
        estimate::EnsureBookCatalogue();
        composer = CreateKS6Composer();
        progress = std::make_unique<TPrintWaitForm>();
    } catch (const std::exception& e) {
        // Before the run proper: reported in the failure box instead of leaving the host with an exception.
        ShowResultMessage(failure_text("", xls::message_with_causes(e, "\r")), kMessageWarning, 0);
        return 0;
    }
    bool success = false;
    {
        try {
            const std::shared_ptr<estimate::IEstDocument> document =
                QueryEstDocument(record != nullptr ? record->Document : nullptr);
            const std::shared_ptr<estimate::IQuarnOLETable> act_table =
                QueryTable(record != nullptr ? record->ActTable : nullptr);
            progress->SetCaption(ansi_text("Идет экспорт КС-6..."));
            progress->Show();
            progress->SetStatus(ansi_text("Получение данных ..."));
            progress->SetPosition(0);
            TProgressBar& bar = progress->PWProgress();
            bar.SetMin(0);
            bar.SetMax(20);
            bar.SetStep(1);
            bar.StepIt();
            composer->SetShowUnitCost(parameter(parameters, 0).ToBoolean());
            composer->SetTemplateFile(parameter(parameters, 1).ToText());
            composer->SetTotalsKind(parameter(parameters, 2).ToText());
            bar.StepIt();
            // An estimate the sheet cannot hold is refused before anything is collected.
            composer::CheckKS6RowCount(document->MainTable()->RowCount());
            const int act_number = act_table->TableIndex() - 12;
            const std::shared_ptr<estimate::IQuarnOLETable> result =
                estimate::BuildResultTable(document, act_number, estimate::kKS6ResultKind);
            bar.StepIt();
            composer->SetResultTable(result);
            composer->SetContext(document, act_table);
            bar.StepIt();
            success = composer->Execute(*progress);
            bar.StepIt();
            bar.StepIt();
            error_text.clear();
        } catch (const std::exception& e) {
            // The message, then each cause carried with it, one line each.
            error_text = xls::message_with_causes(e, "\r");
        }
        estimate::ReleaseResultTables();
        std::string info = composer->ErrorText();
        progress->SetPosition(progress->PWProgress().Max());
        progress.reset();
        if (!success) {
            ShowResultMessage(failure_text(info, error_text), kMessageWarning, 0);
        } else {
            // What the template held that the workbook could not keep is said, so that nobody takes
            // the form for the template's whole content.
            std::string done = HandlerInfo(0).Description + "\r" + ansi_text("Выполнено!");
            const std::vector<std::string> lost = composer->LostLines();
            if (!lost.empty()) {
                done += "\r" + ansi_text("Из шаблона не сохранено:");
                for (const std::string& line : lost) done += "\r" + line;
            }
            ShowResultMessage(done, kMessageInformation, 0);
            platform::WindowHandle window = nullptr;
            ShellOpenFile(composer->OutputFileName(), "", window);
        }
        composer.reset();
    }
    for (int i = 0; i < 6; ++i) platform::message_beep(0);
    return 1;
}

}  // namespace plugin
