// TPrnFormToExcelFile: template location and check, the act's context, and the build-and-save run.
#include "composer/prn_form_to_excel_file.hpp"

#include "composer/output_file_name.hpp"

#include "estimate/ansi_text.hpp"
#include "estimate/result_tables.hpp"
#include "platform/files.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/model/format_settings.hpp"

namespace composer {
namespace {

using estimate::ansi_text;

constexpr char kCR = '\r';

}  // namespace

TPrnFormToExcelFile::TPrnFormToExcelFile()
    : file_(std::make_unique<xls::TXLSFile>()),
      handler_description_(ansi_text("Акт по ф. КС-6, создание и экспорт в MS Excel за год активного Акта")) {
}

TPrnFormToExcelFile::~TPrnFormToExcelFile() = default;

void TPrnFormToExcelFile::SetTemplateFile(std::string_view path) {
    if (platform::file_exists(path)) {
        template_file_ = std::string(path);
        return;
    }
    template_file_.clear();
    if (path.empty()) return;
    if (path.front() == '\\') path.remove_prefix(1);
    const std::string beside_library = estimate::OwnModuleFolder() + std::string(path);
    if (platform::file_exists(beside_library)) template_file_ = beside_library;
}

void TPrnFormToExcelFile::SetContext(std::shared_ptr<estimate::IEstDocument> document,
                                     std::shared_ptr<estimate::IQuarnOLETable> active_table) {
    document_ = std::move(document);
    requisites_table_ = document_->RequisitesTable();
    act_row_ = active_table->TableIndex() - document_->TableIndex("MAIN_TABLE");
    document_name_ = document_->FileName().ToText();
    const std::shared_ptr<estimate::IDataCursor> cursor = document_->TableList()->Cursor();
    cursor->GoTo(act_row_);
    // The requisites sheet shows the texts as the host gives them (a BSTR keeps every character).
    act_values_ = {cursor->FieldText("ID"), cursor->FieldText("MON"), cursor->FieldText("YEAR"),
                   cursor->FieldText("PER")};
    act_number_ = act_values_[0].ToText();
    act_month_ = act_values_[1].ToText();
    act_year_ = act_values_[2].ToText();
    act_period_ = act_values_[3].ToText();
}

std::string TPrnFormToExcelFile::template_error_heading() const {
    return ansi_text("Шаблон события \"PlugIn\": ") + kCR + "'" + handler_description_ + "'" + kCR + kCR;
}

void TPrnFormToExcelFile::AppendError(std::string_view text) {
    if (!error_text_.empty()) error_text_ += kCR;
    error_text_ += text;
}

bool TPrnFormToExcelFile::CheckTemplate() {
    // The extension test is a case-sensitive substring test, as the host's own template check makes it:
    // ".xlsx" passes and ".XLS" does not.
    if (template_file_.empty() || !platform::file_exists(template_file_) ||
        extract_file_ext(template_file_).find(".xls") == std::string::npos) {
        error_text_ = template_error_heading() + ansi_text("не задан или не существует. Задайте шаблон");
        return false;
    }
    std::string faults;
    bool failed = false;
    bool loaded = false;
    try {
        file_->Open(xls::to_utf16(template_file_));
        loaded = true;
    } catch (const std::exception&) {
        // The reader's own message is not shown: the user is told which file could not be read.
        if (!faults.empty()) faults += kCR;
        faults += ansi_text("Недоступен файл шаблона:") + kCR + template_file_;
        failed = true;
    }
    if (loaded) {
        for (const std::string& name : required_sheets_) {
            if (SheetByName(name) != nullptr) continue;
            faults += kCR + ansi_text("Отсутствует обязательный лист шаблона'") + name;
            if (name == ansi_text(kTitleSheetUtf8))
                faults += ansi_text("' - с форматированием титульного листа.");
            failed = true;
        }
    }
    if (!failed) return true;
    return RefuseTemplate(faults);
}

bool TPrnFormToExcelFile::RefuseTemplate(std::string_view faults) {
    error_text_ = template_error_heading() + ansi_text("Неправильно задан шаблон. ") + kCR +
                  std::string(faults) + kCR + kCR +
                  ansi_text(". Выберете правильный шаблон или переустановите \"PlugIn\".");
    file_->Clear();
    return false;
}

void TPrnFormToExcelFile::StepProgress() {
    if (progress_window_ != nullptr) progress_window_->StepIt();
}

xls::TSheet* TPrnFormToExcelFile::SheetByName(std::string_view name) const {
    return file_->Workbook().SheetByName(xls::to_utf16(name));
}

xls::TSheet* TPrnFormToExcelFile::CurrentSheet() const {
    if (current_page_ < 1 || static_cast<std::size_t>(current_page_) > page_sheets_.size()) return nullptr;
    return SheetByName(page_sheets_[static_cast<std::size_t>(current_page_ - 1)]);
}

bool TPrnFormToExcelFile::Execute(ProgressBar* window) {
    output_file_.clear();
    SetProgressWindow(window);
    if (!CheckTemplate()) return false;
    page_count_ = PageCount();
    try {
        StepProgress();
        StepProgress();
        page_sheets_.assign(1, page_sheet_name_);
        for (std::int32_t page = 1; page <= page_count_; ++page) {
            current_page_ = page;
            StepProgress();
            BuildPage();
            FinishPage();
            PageDone();
        }
        xls::TFormatSettings::SetDecimalSeparator(',');
        fill_requisites();
        fill_title();
        set_header_footer();
    } catch (const std::exception& e) {
        // A failed build is a false result; the reason joins the error text, so that the failure box says
        // why and not only that the export failed.
        AppendError(xls::message_with_causes(e, std::string(1, kCR)));
        return false;
    }
    return save();
}

bool TPrnFormToExcelFile::save() {
    try {
        // A name is taken only by a complete file, and only when no file has it yet: when another export
        // takes the chosen name first, the workbook goes under the next free one.
        file_->SaveAsNew([this] {
            output_file_.clear();
            return xls::to_utf16(OutputFileName());
        });
    } catch (const std::exception& e) {
        // Nothing was written; the user learns why, with the system's own reason.
        AppendError(xls::message_with_causes(e, std::string(1, kCR)));
        return false;
    }
    return true;
}

}  // namespace composer
