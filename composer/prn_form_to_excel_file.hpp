// TPrnFormToExcelFile: the base of the composers that turn a host print form into an Excel workbook. It
// loads and checks the template, gathers the act and document data from the host, runs the page steps
// of its subclass, fills the requisites and title sheets, sets header, footer and print titles, and
// saves under a fresh name. Texts are code page 1251 bytes.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "composer/progress.hpp"
#include "estimate/host_interfaces.hpp"
#include "xls/model/xls_file.hpp"

namespace composer {

// The sheets of the requisites convention.
inline constexpr std::string_view kRequisitesSheetUtf8 = "Реквизиты";
inline constexpr std::string_view kTitleSheetUtf8 = "Титул";

class TPrnFormToExcelFile {
public:
    TPrnFormToExcelFile();
    TPrnFormToExcelFile(const TPrnFormToExcelFile&) = delete;
    TPrnFormToExcelFile& operator=(const TPrnFormToExcelFile&) = delete;
    virtual ~TPrnFormToExcelFile();

    // The path as given when such a file exists; otherwise, when not empty, the path (without its leading
    // "\") inside the plug-in library's folder when that file exists; otherwise empty.
    void SetTemplateFile(std::string_view path);
    // The document and the table of its active act: the act's row of the table list gives "ID", "MON",
    // "YEAR" and "PER".
    void SetContext(std::shared_ptr<estimate::IEstDocument> document,
                    std::shared_ptr<estimate::IQuarnOLETable> active_table);
    // Checks the template, builds the pages, fills requisites and title, saves. True when the workbook
    // was saved; false with the template's faults in ErrorText, or after any failure of the build.
    bool Execute(ProgressBar* window);

    const std::string& ErrorText() const { return error_text_; }
    const std::string& TemplateFile() const { return template_file_; }
    const std::string& FontName() const { return font_name_; }
    const std::string& DocumentName() const { return document_name_; }
    const std::string& ActNumber() const { return act_number_; }
    const std::string& ActMonth() const { return act_month_; }
    const std::string& ActYear() const { return act_year_; }
    const std::string& ActPeriod() const { return act_period_; }
    std::int32_t ActRow() const { return act_row_; }
    xls::TXLSFile& File() { return *file_; }
    // The handler named in the template's error texts; the plug-in sets its descriptor's text.
    void SetHandlerDescription(std::string description) { handler_description_ = std::move(description); }

    virtual std::string OutputFileName() = 0;
    virtual void SetProgressWindow(ProgressBar* window) = 0;
    virtual void FinishPage() = 0;
    virtual void BuildPage() = 0;
    virtual std::int32_t PageCount() const { return -1; }
    // One step of the progress bar when a window is set.
    virtual void StepProgress();
    virtual void PageDone() = 0;
    // Whether the template is there, loads, and holds every required sheet; ErrorText says what is
    // wrong otherwise, and the workbook is cleared.
    virtual bool CheckTemplate();

protected:
    // The sheet of exactly that name (code page bytes), or none.
    xls::TSheet* SheetByName(std::string_view name) const;
    // The sheet of the page being built.
    xls::TSheet* CurrentSheet() const;
    // Gives the cell (row, column) of the sheet a defined name (normalised first); a range that carried
    // the name before loses it and its rectangles.
    void DefineName(std::string_view name, std::string_view sheet_name, std::int32_t row,
                    std::int32_t column);
    // Appends a line to ErrorText (a CR in front when it is not empty).
    void AppendError(std::string_view text);
    // Refuses the loaded template: ErrorText says "Неправильно задан шаблон" with the faults (code page
    // bytes, each line after a CR) and the workbook is cleared. Returns false.
    bool RefuseTemplate(std::string_view faults);

    ProgressBar* progress_window_ = nullptr;
    std::string error_text_;
    std::vector<std::string> page_sheets_;
    std::int32_t page_count_ = 0;
    std::int32_t current_page_ = 1;
    std::vector<std::string> required_sheets_;
    std::string page_sheet_name_;
    std::string output_file_;
    std::shared_ptr<estimate::IEstDocument> document_;

private:
    void fill_requisites();
    void fill_title();
    void set_header_footer();
    // Saves under OutputFileName (chosen again when another file takes it first); on failure ErrorText
    // gets the reason and the result is false.
    bool save();
    std::string template_error_heading() const;

    std::unique_ptr<xls::TXLSFile> file_;
    std::string font_name_ = "Courier New";
    std::string handler_description_;
    std::string template_file_;
    std::shared_ptr<estimate::IQuarnOLETable> requisites_table_;
    std::int32_t act_row_ = 0;
    std::string act_number_;
    std::string act_month_;
    std::string act_year_;
    std::string act_period_;
    std::array<xls::Variant, 4> act_values_;  // "ID", "MON", "YEAR", "PER" as the host gave them
    std::string document_name_;
};

}  // namespace composer
