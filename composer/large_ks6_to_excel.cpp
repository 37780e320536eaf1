// TLargeKS6ToExcel: the sheet "КС-6" built row by row from the KS-6 result table.
#include "composer/large_ks6_to_excel.hpp"

#include "composer/ks6_values.hpp"
#include "composer/output_file_name.hpp"
#include "estimate/ansi_text.hpp"
#include "estimate/months.hpp"
#include "xls/model/format_settings.hpp"

namespace composer {
namespace {

using estimate::ansi_text;

// Columns of a position row and of a result line.
constexpr std::int32_t kNumberColumn = 0;
constexpr std::int32_t kUnitCostColumn = 6;
constexpr std::int32_t kCostColumn = 7;
constexpr std::int32_t kFirstMonthColumn = 8;  // three per month: volume, cost, cost since the start
constexpr std::int32_t kYearVolumeColumn = 44;
constexpr std::int32_t kResultCaptionColumn = 2;
constexpr std::int32_t kMaxAutoFitWidth = 10000;

// The host answers an empty field with an empty value, which no cell takes: the cell then keeps only its
// format, as a blank field of the form.
void put(xls::TSheet& sheet, std::int32_t row, std::int32_t column, const xls::Variant& value) {
    if (value.IsEmpty() || value.IsNull()) return;
    sheet.Cells().Cell(row, column).SetValue(value);
}

xls::Variant stored_value(const xls::TSheet& sheet, std::int32_t row, std::int32_t column) {
    const xls::TCell* cell = sheet.Cells().Find(row, column);
    return cell == nullptr ? xls::Variant() : cell->Value();
}

}  // namespace

TLargeKS6ToExcel::TLargeKS6ToExcel() : totals_kind_(ansi_text("ВСЕГО")) {
    required_sheets_ = {ansi_text(kRequisitesSheetUtf8), ansi_text(kTitleSheetUtf8),
                        ansi_text(kKS6SheetUtf8)};
    page_sheet_name_ = ansi_text(kKS6SheetUtf8);
}

std::string TLargeKS6ToExcel::OutputFileName() {
    if (output_file_.empty()) output_file_ = choose_output_file_name(DocumentName());
    return output_file_;
}

void TLargeKS6ToExcel::PageDone() {
    if (progress_window_ != nullptr) progress_window_->SetPosition(progress_window_->Position() + 10);
}

bool TLargeKS6ToExcel::CheckTemplate() {
    if (!TPrnFormToExcelFile::CheckTemplate()) return false;
    xls::TSheet* sheet = SheetByName(ansi_text(kKS6SheetUtf8));
    for (std::size_t i = 0; i < template_widths_.size(); ++i) {
        // A column without a record has the default width.
        template_widths_[i] = sheet->Columns().Item(static_cast<std::int64_t>(i)).SizePx();
    }
    return true;
}

std::string TLargeKS6ToExcel::measure() const {
    return totals_kind_ == ansi_text("ВСЕГО") ? "VSEGO" : "IPZ";
}

const TLargeKS6ToExcel::ExampleRow& TLargeKS6ToExcel::example(xls::TSheet& sheet, std::int32_t row) {
    ExampleRow& example = examples_[static_cast<std::size_t>(row)];
    if (example.read) return example;
    // The example rows lie above the generated rows and do not change while the sheet is built, so each
    // is read once.
    std::int32_t run_start = -1;
    for (std::int32_t column = 0; column <= kKS6LastColumn; ++column) {
        const xls::TCell& cell = sheet.Cells().Cell(row, column);
        example.xf[static_cast<std::size_t>(column)] = cell.XFIndex();
        const bool merged = cell.ExtraFlag();
        if (merged && run_start < 0) run_start = column;
        if (!merged && run_start >= 0) {
            example.merged_runs.emplace_back(run_start, column - 1);
            run_start = -1;
        }
    }
    if (run_start >= 0) example.merged_runs.emplace_back(run_start, kKS6LastColumn);
    example.read = true;
    return example;
}

void TLargeKS6ToExcel::copy_example_row(xls::TSheet& sheet, std::int32_t source, std::int32_t target) {
    const ExampleRow& row = example(sheet, source);
    xls::TRange& range = sheet.Ranges().Add();
    for (std::int32_t column = 0; column <= kKS6LastColumn; ++column) {
        sheet.Cells().Cell(target, column).SetXFIndex(row.xf[static_cast<std::size_t>(column)]);
    }
    for (const auto& [first, last] : row.merged_runs) {
        range.AddRect(target, target, first, last);
        range.Merge();
    }
}

void TLargeKS6ToExcel::write_section(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target,
                                     int level) {
    copy_example_row(sheet, level >= 2 ? kDeepSectionExampleRow : kSectionExampleRow, target);
    put(sheet, target, 0, cursor.ValueAt(0));
}

void TLargeKS6ToExcel::write_position(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target,
                                      std::int32_t number) {
    put(sheet, target, kNumberColumn, xls::Variant::FromString(std::to_string(number)));
    put(sheet, target, 1, cursor.FieldValue("NUMBER"));
    put(sheet, target, 2, cursor.FieldValue("NAME"));
    put(sheet, target, 3,
        xls::Variant::FromString(cursor.FieldValue("CYP").ToText() + " " +
                                 cursor.FieldValue("CYPNOTE").ToText()));
    put(sheet, target, 4, cursor.FieldValue("ED"));
    put(sheet, target, 5, cursor.FieldValue("VOLUME"));
    put(sheet, target, kCostColumn, cursor.FieldValue(measure()));
    put(sheet, target, kUnitCostColumn,
        unit_cost(stored_value(sheet, target, 5), stored_value(sheet, target, kCostColumn)));
    for (int m = 0; m < 12; ++m) {
        const std::string prefix = estimate::MonthPrefix(m + 1);
        const std::int32_t column = kFirstMonthColumn + 3 * m;
        put(sheet, target, column, cursor.FieldValue(prefix + "VOLUME"));
        put(sheet, target, column + 1, cursor.FieldValue(prefix + measure()));
        put(sheet, target, column + 2, cursor.FieldValue(prefix + "ALL" + measure()));
    }
    put(sheet, target, kYearVolumeColumn, cursor.FieldValue("YEARVOLUME"));
    put(sheet, target, kYearVolumeColumn + 1, cursor.FieldValue("YEAR" + measure()));
    put(sheet, target, kYearVolumeColumn + 2, cursor.FieldValue("ALLVOLUME"));
    put(sheet, target, kYearVolumeColumn + 3, cursor.FieldValue("ALL" + measure()));
    copy_example_row(sheet, kPositionExampleRow, target);
}

void TLargeKS6ToExcel::write_result(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target,
                                    int level, bool after_other_row) {
    const std::int32_t source = after_other_row ? kAfterOtherResultExampleRow
                                : level != 0    ? kSubResultExampleRow
                                                : kResultExampleRow;
    const std::uint32_t row_format = sheet.Rows().Item(source).XFIndex();
    sheet.Rows().Item(target).SetXFIndex(row_format);
    copy_example_row(sheet, source, target);
    put(sheet, target, kResultCaptionColumn,
        xls::Variant::FromString(remove_caption_tags(cursor.FieldValue("CAPTION").ToText())));
    put(sheet, target, kCostColumn, cursor.FieldValue("RESULT"));
    for (int m = 0; m < 12; ++m) {
        put(sheet, target, 10 + 3 * m, cursor.FieldValue(estimate::MonthPrefix(m + 1) + "RESULT"));
    }
    put(sheet, target, kKS6LastColumn, cursor.FieldValue("ALLRESULT"));
}

void TLargeKS6ToExcel::BuildPage() {
    xls::TSheet* sheet = CurrentSheet();
    if (sheet == nullptr) {
        AppendError("ActiveSheetByPageNumCurrent = nil");
        return;
    }
    examples_ = {};
    const std::shared_ptr<estimate::IDataCursor> cursor = result_table_->Cursor();
    xls::TFormatSettings::SetDecimalSeparator(',');

    std::int32_t target = kFirstGeneratedRow;
    std::int32_t counter = 0;
    bool after_other_row = false;
    double step = 0.0;
    double reached = 0.0;
    if (progress_window_ != nullptr) {
        const std::int32_t rows = result_table_->RowCount();
        // An empty table takes no steps (and divides by nothing).
        if (rows > 0) {
            step = static_cast<double>(progress_window_->Max() - progress_window_->Position() - 2) / rows /
                   PageCount();
        }
        reached = progress_window_->Position();
    }
    for (std::int32_t i = 0; i < result_table_->RowCount(); ++i) {
        if (progress_window_ != nullptr) {
            reached += step;
            if (static_cast<std::int32_t>(reached) > progress_window_->Position()) StepProgress();
        }
        cursor->GoTo(i);
        const int level = cursor->Level();
        switch (cursor->RowKind()) {
            case -2:
                after_other_row = true;
                break;
            case estimate::kRowSection:
                write_section(*sheet, *cursor, target, level);
                break;
            case estimate::kRowPosition:
                write_position(*sheet, *cursor, target, ++counter);
                break;
            case estimate::kRowResult:
                write_result(*sheet, *cursor, target, level, after_other_row);
                break;
            default:
                break;
        }
        sheet->Rows().Item(target).ClearCustomSize();
        ++target;
    }

    xls::TColumns& columns = sheet->Columns();
    columns.AutoFitColumns(0, kKS6LastColumn, kMaxAutoFitWidth, 0, 65535);
    for (std::size_t i = 0; i < template_widths_.size(); ++i) {
        xls::TColumn& column = columns.Item(static_cast<std::int64_t>(i));
        if (column.SizePx() < template_widths_[i]) column.SetWidthPx(template_widths_[i]);
    }
    // Everything right of the form goes, whatever column records the template had there. The deletion
    // runs in two steps because a deletion that reaches column 255 moves no block, and the range
    // adjustment would then cut the areas that end at column 47.
    columns.DeleteColumns(kKS6LastColumn + 1, 254);
    columns.DeleteColumns(kKS6LastColumn + 1, kKS6LastColumn + 1);
    // The deletion resets the records it passes over; they go too, so that no column lies beyond the form.
    columns.RemoveIf([](const xls::TCustomXLSItem& item) {
        return static_cast<const xls::TColumn&>(item).Index() > kKS6LastColumn;
    });
    sheet->Rows().DeleteRows(kFirstExampleRow, kLastExampleRow);
}

}  // namespace composer
