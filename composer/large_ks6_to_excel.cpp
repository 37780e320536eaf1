// TLargeKS6ToExcel: the sheet "КС-6" built row by row from the KS-6 result table.
#include "composer/large_ks6_to_excel.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "composer/ks6_values.hpp"
#include "composer/output_file_name.hpp"
#include "estimate/ansi_text.hpp"
#include "estimate/months.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/model/format_settings.hpp"
#include "xls/model/size_units.hpp"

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
// The heading's last row numbers the form's columns 1 to 48.
constexpr std::int32_t kColumnNumberRow = 3;

// The largest magnitude a spreadsheet shows (Excel's limit); a larger number would print as an error or
// not at all.
constexpr double kLargestShownNumber = 9.99999999999999e307;
// The longest text a cell holds, in characters.
constexpr std::size_t kLongestCellText = 65535;

std::string column_letters(std::int32_t column) {
    std::string letters;
    if (column >= 26) letters += static_cast<char>('A' + column / 26 - 1);
    letters += static_cast<char>('A' + column % 26);
    return letters;
}

// A value the form cannot show ends the build with a reason that names the row of the table and the
// column of the sheet, rather than leaving an empty or unreadable cell in print.
void check_showable(const xls::Variant& value, std::int32_t row, std::int32_t column) {
    const auto where = [&] {
        return "Row " + std::to_string(row - TLargeKS6ToExcel::kFirstGeneratedRow) +
               " of the KS-6 table, column " + column_letters(column) + ": ";
    };
    if (value.IsText()) {
        const std::size_t length =
            value.Type() == xls::VarType::OleStr ? value.OleStrValue().size() : value.StringValue().size();
        if (length > kLongestCellText) {
            throw ECellValueError(where() + "a text of " + std::to_string(length) +
                                  " characters is longer than a cell holds (65535)");
        }
    } else if (value.IsNumeric()) {
        const double number = value.ToNumber();
        if (!std::isfinite(number) || std::fabs(number) > kLargestShownNumber) {
            throw ECellValueError(where() + "the number " + value.ToText() +
                                  " is beyond the largest a sheet shows (9,99999999999999E+307)");
        }
    }
}

// The host answers an empty field with an empty value, which no cell takes: the cell then keeps only its
// format, as a blank field of the form.
// Returns the cell written, or none.
xls::TCell* put(xls::TSheet& sheet, std::int32_t row, std::int32_t column, const xls::Variant& value) {
    if (value.IsEmpty() || value.IsNull()) return nullptr;
    check_showable(value, row, column);
    xls::TCell& cell = sheet.Cells().Cell(row, column);
    cell.SetValue(value);
    return &cell;
}

// The lines a cell's text takes: one per line break, and, in a cell that wraps, as many more as breaking
// between words at the width needs. A line fits when the autofit's own extent of it does.
std::int32_t text_lines(const xls::TVirtualFontTable& fonts, std::u16string_view text, std::int32_t font,
                        bool wrap, std::int32_t width) {
    std::int32_t lines = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(u"\r\n", start);
        if (end == std::u16string_view::npos) end = text.size();
        const std::u16string_view paragraph = text.substr(start, end - start);
        ++lines;
        if (wrap && width > 0) {
            std::u16string line;
            std::size_t word_start = 0;
            while (word_start <= paragraph.size()) {
                std::size_t word_end = paragraph.find(u' ', word_start);
                if (word_end == std::u16string_view::npos) word_end = paragraph.size();
                const std::u16string_view word = paragraph.substr(word_start, word_end - word_start);
                std::u16string joined =
                    line.empty() ? std::u16string(word) : line + u' ' + std::u16string(word);
                if (!line.empty() && fonts.RichTextExtent(joined, 0, "", font) > width) {
                    ++lines;
                    joined = std::u16string(word);
                }
                // A word wider than the cell is broken inside it.
                const std::int32_t extent = joined.empty() ? 0 : fonts.RichTextExtent(joined, 0, "", font);
                if (extent > width) lines += (extent - 1) / width;
                line = std::move(joined);
                word_start = word_end + 1;
            }
        }
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n') ++end;
        start = end + 1;
    }
    return lines;
}

// A cell's value as the user reads it (code page bytes), cut to a few words.
std::string cell_text(const xls::TSheet& sheet, std::int32_t row, std::int32_t column) {
    const xls::TCell* cell = sheet.Cells().Find(row, column);
    if (cell == nullptr) return {};
    std::u16string text = cell->DisplayText();
    if (text.size() > 40) text = text.substr(0, 40) + u"...";
    return xls::from_utf16(text);
}

// Whether the row holds the numbers 1 to 48 in columns A to AV, as texts or as numbers.
bool holds_column_numbers(const xls::TSheet& sheet, std::int32_t row) {
    for (std::int32_t column = 0; column <= kKS6LastColumn; ++column) {
        const xls::TCell* cell = sheet.Cells().Find(row, column);
        if (cell == nullptr) return false;
        const xls::Variant value = cell->Value();
        const double wanted = column + 1;
        if (value.IsNumeric()) {
            if (value.ToNumber() != wanted) return false;
        } else if (value.IsText()) {
            std::string text = value.ToText();
            const auto blank = [](char c) { return c == ' ' || c == '\t'; };
            while (!text.empty() && blank(text.back())) text.pop_back();
            while (!text.empty() && blank(text.front())) text.erase(text.begin());
            if (text != std::to_string(column + 1)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Texts the host gives as UTF-16 stay so, with every character they have; byte strings stay in the
// code page.
bool wide(const xls::Variant& value) {
    return value.Type() == xls::VarType::OleStr;
}

std::u16string wide_text(const xls::Variant& value) {
    return wide(value) ? value.OleStrValue() : xls::to_utf16(value.ToText());
}

// Two fields with a blank between them (the code and the note of a position).
xls::Variant joined_text(const xls::Variant& first, const xls::Variant& second) {
    if (wide(first) || wide(second))
        return xls::Variant::FromOleStr(wide_text(first) + u" " + wide_text(second));
    return xls::Variant::FromString(first.ToText() + " " + second.ToText());
}

xls::Variant caption_without_tags(const xls::Variant& caption) {
    if (!wide(caption)) return xls::Variant::FromString(remove_caption_tags(caption.ToText()));
    // The marks are ASCII: removing them from the UTF-16 text is the same removal.
    std::u16string text = caption.OleStrValue();
    for (;;) {
        const std::size_t open = text.find(u"{*");
        if (open == std::u16string::npos) break;
        const std::size_t close = text.find(u"*}", open + 2);
        if (close == std::u16string::npos) break;
        text.erase(open, close + 2 - open);
    }
    return xls::Variant::FromOleStr(std::move(text));
}

xls::Variant stored_value(const xls::TSheet& sheet, std::int32_t row, std::int32_t column) {
    const xls::TCell* cell = sheet.Cells().Find(row, column);
    return cell == nullptr ? xls::Variant() : cell->Value();
}

}  // namespace

void CheckKS6RowCount(std::int64_t rows) {
    const std::int64_t limit = kSheetRows - TLargeKS6ToExcel::kFirstGeneratedRow;
    if (rows <= limit) return;
    throw ETooManyRows("The estimate has " + std::to_string(rows) + " rows; a KS-6 sheet takes at most " +
                       std::to_string(limit) + " (a sheet holds " + std::to_string(kSheetRows) +
                       " rows, and the template's heading and example rows take " +
                       std::to_string(TLargeKS6ToExcel::kFirstGeneratedRow) + ")");
}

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
    // The export takes the example rows by their place under the heading; the heading's last row, the
    // column numbers 1-48, shows that they are still there. Anything else would build a sheet of the
    // wrong rows' formats over the heading.
    if (!holds_column_numbers(*sheet, kColumnNumberRow)) {
        std::string fault = ansi_text("Лист \"КС-6\": ");
        std::int32_t found = -1;
        for (std::int32_t row = 0; row <= kLastExampleRow + 8 && found < 0; ++row) {
            if (holds_column_numbers(*sheet, row)) found = row;
        }
        if (found >= 0) {
            fault += ansi_text("номера столбцов 1-48 стоят в строке ") + std::to_string(found + 1) +
                     ansi_text(", а должны стоять в строке ") + std::to_string(kColumnNumberRow + 1) +
                     ansi_text(": над ними ") +
                     ansi_text(found > kColumnNumberRow ? "вставлены строки" : "удалены строки") +
                     ansi_text(", и строки-образцы 5-20 сдвинуты.");
        } else {
            fault += ansi_text("в строке ") + std::to_string(kColumnNumberRow + 1) +
                     ansi_text(" нет номеров столбцов 1-48 (в ячейке A") +
                     std::to_string(kColumnNumberRow + 1) + ": \"" + cell_text(*sheet, kColumnNumberRow, 0) +
                     ansi_text("\"): шапка и строки-образцы 5-20 не на своих местах.");
        }
        return RefuseTemplate(std::string(1, '\r') + fault);
    }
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
    example.height_px = sheet.Rows().Item(row).HeightPx();
    // The example rows lie above the generated rows and do not change while the sheet is built, so each
    // is read once.
    std::int32_t run_start = -1;
    for (std::int32_t column = 0; column <= kKS6LastColumn; ++column) {
        const xls::TCell& cell = sheet.Cells().Cell(row, column);
        example.xf[static_cast<std::size_t>(column)] = cell.XFIndex();
        const bool merged = cell.ExtraFlag();
        example.wraps[static_cast<std::size_t>(column)] = !merged && cell.WrapText();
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

void TLargeKS6ToExcel::copy_example_row(xls::TSheet& sheet, std::int32_t source, std::int32_t target,
                                        const RowCells* written) {
    const ExampleRow& row = example(sheet, source);
    generated_examples_.emplace_back(target, source);
    xls::TRange& range = sheet.Ranges().Add();
    for (std::int32_t column = 0; column <= kKS6LastColumn; ++column) {
        // The cells just written are at hand; the others are looked up.
        xls::TCell* cell = written != nullptr ? (*written)[static_cast<std::size_t>(column)] : nullptr;
        if (cell == nullptr) cell = &sheet.Cells().Cell(target, column);
        cell->SetXFIndex(row.xf[static_cast<std::size_t>(column)]);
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

TLargeKS6ToExcel::FieldNames TLargeKS6ToExcel::field_names() const {
    FieldNames names;
    const std::string m = measure();
    names.cost = m;
    for (int month = 0; month < 12; ++month) {
        const std::string prefix = estimate::MonthPrefix(month + 1);
        const auto at = static_cast<std::size_t>(3 * month);
        names.months[at] = prefix + "VOLUME";
        names.months[at + 1] = prefix + m;
        names.months[at + 2] = prefix + "ALL" + m;
        names.month_results[static_cast<std::size_t>(month)] = prefix + "RESULT";
    }
    names.year_cost = "YEAR" + m;
    names.all_cost = "ALL" + m;
    return names;
}

void TLargeKS6ToExcel::write_position(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target,
                                      std::int32_t number) {
    RowCells written{};
    const auto write = [&](std::int32_t column, const xls::Variant& value) {
        written[static_cast<std::size_t>(column)] = put(sheet, target, column, value);
    };
    // What a column holds after it was written: a column the host left empty may still hold what the
    // template had in that row.
    const auto held = [&](std::int32_t column) {
        const xls::TCell* cell = written[static_cast<std::size_t>(column)];
        return cell != nullptr ? cell->Value() : stored_value(sheet, target, column);
    };
    write(kNumberColumn, xls::Variant::FromString(std::to_string(number)));
    write(1, cursor.FieldValue("NUMBER"));
    write(2, cursor.FieldValue("NAME"));
    write(3, joined_text(cursor.FieldValue("CYP"), cursor.FieldValue("CYPNOTE")));
    write(4, cursor.FieldValue("ED"));
    write(5, cursor.FieldValue("VOLUME"));
    write(kCostColumn, cursor.FieldValue(fields_.cost));
    // Column 6 keeps its heading and format when the unit-cost switch is off; it only stays empty.
    if (show_unit_cost_) write(kUnitCostColumn, unit_cost(held(5), held(kCostColumn)));
    for (std::size_t i = 0; i < fields_.months.size(); ++i)
        write(kFirstMonthColumn + static_cast<std::int32_t>(i), cursor.FieldValue(fields_.months[i]));
    write(kYearVolumeColumn, cursor.FieldValue("YEARVOLUME"));
    write(kYearVolumeColumn + 1, cursor.FieldValue(fields_.year_cost));
    write(kYearVolumeColumn + 2, cursor.FieldValue("ALLVOLUME"));
    write(kYearVolumeColumn + 3, cursor.FieldValue(fields_.all_cost));
    copy_example_row(sheet, kPositionExampleRow, target, &written);
}

void TLargeKS6ToExcel::write_result(xls::TSheet& sheet, estimate::IDataCursor& cursor, std::int32_t target,
                                    int level, bool after_other_row) {
    const std::int32_t source = after_other_row ? kAfterOtherResultExampleRow
                                : level != 0    ? kSubResultExampleRow
                                                : kResultExampleRow;
    const std::uint32_t row_format = sheet.Rows().Item(source).XFIndex();
    sheet.Rows().Item(target).SetXFIndex(row_format);
    copy_example_row(sheet, source, target);
    put(sheet, target, kResultCaptionColumn, caption_without_tags(cursor.FieldValue("CAPTION")));
    put(sheet, target, kCostColumn, cursor.FieldValue("RESULT"));
    // A result line's amounts are costs: each month's under the month's cost, the year's under the
    // year's cost, the amount of all acts under the cost since the start of the works.
    for (int m = 0; m < 12; ++m) {
        put(sheet, target, kFirstMonthColumn + 1 + 3 * m,
            cursor.FieldValue(fields_.month_results[static_cast<std::size_t>(m)]));
    }
    put(sheet, target, kYearVolumeColumn + 1, cursor.FieldValue("YEARRESULT"));
    put(sheet, target, kKS6LastColumn, cursor.FieldValue("ALLRESULT"));
}

void TLargeKS6ToExcel::BuildPage() {
    xls::TSheet* sheet = CurrentSheet();
    if (sheet == nullptr) {
        AppendError("ActiveSheetByPageNumCurrent = nil");
        return;
    }
    // Counted before anything is built: a table the sheet cannot hold is refused at once.
    CheckKS6RowCount(result_table_->RowCount());
    examples_ = {};
    generated_examples_.clear();
    fields_ = field_names();
    const std::shared_ptr<estimate::IDataCursor> cursor = result_table_->Cursor();
    xls::TFormatSettings::SetDecimalSeparator(',');
    // Every table row takes a sheet row of the form's columns: room for their cells is made at once,
    // rather than the cell index growing by doubling on the way.
    const auto expected_cells = static_cast<std::size_t>(std::max(result_table_->RowCount(), 0)) *
                                static_cast<std::size_t>(kKS6LastColumn + 1);
    sheet->Cells().Reserve(static_cast<std::size_t>(sheet->Cells().Count()) + expected_cells);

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
    // A column whose example cells wrap their texts keeps the template's width: its rows grow to their
    // lines instead (below), so that a long name neither widens the form nor is cut in print.
    std::array<bool, kKS6LastColumn + 1> wrapped{};
    for (const ExampleRow& example : examples_) {
        if (!example.read) continue;
        for (std::size_t c = 0; c < wrapped.size(); ++c) wrapped[c] = wrapped[c] || example.wraps[c];
    }
    for (std::size_t i = 0; i < template_widths_.size(); ++i) {
        xls::TColumn& column = columns.Item(static_cast<std::int64_t>(i));
        if (column.SizePx() < template_widths_[i] || (wrapped[i] && column.SizePx() != template_widths_[i]))
            column.SetWidthPx(template_widths_[i]);
    }
    fit_row_heights(*sheet);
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

void TLargeKS6ToExcel::fit_row_heights(xls::TSheet& sheet) {
    const xls::TVirtualFontTable& fonts = *sheet.Context().Fonts;
    // A number in a cell that does not wrap shows on one line unless its format writes a line break; the
    // answer is kept for each format.
    std::unordered_map<std::uint16_t, bool> format_breaks;
    const auto may_take_lines = [&](const xls::TCell& cell, const xls::TXFRecord& xf) {
        if (xf.WrapText != 0) return true;
        const xls::VarType type = cell.ValueType();
        if (type == xls::VarType::OleStr || type == xls::VarType::String) return true;
        const auto [found, added] = format_breaks.try_emplace(xf.FormatIndex, false);
        if (added) {
            const std::u16string format = sheet.Context().NumberFormats->Item(xf.FormatIndex).FormatString;
            found->second = format.find_first_of(u"\r\n") != std::u16string::npos;
        }
        return found->second;
    };
    // The generated rows share a few XFs: each is read once.
    std::unordered_map<std::uint32_t, xls::TXFRecord> xfs;
    // Each generated row's example row, by its place among the generated rows (-1: none), and the height
    // its texts need; the cells are visited in the order the sheet lists them.
    std::vector<std::int32_t> example_of;
    for (const auto& [target, source] : generated_examples_) {
        const auto at = static_cast<std::size_t>(target - kFirstGeneratedRow);
        if (example_of.size() <= at) example_of.resize(at + 1, -1);
        example_of[at] = source;
    }
    std::vector<std::int32_t> needed(example_of.size(), 0);
    const xls::TCells& cells = sheet.Cells();
    for (std::int32_t i = 0; i < cells.Count(); ++i) {
        const xls::TCell& cell = cells.Items(i);
        const std::int32_t column = cell.Col();
        const std::int64_t place = static_cast<std::int64_t>(cell.Row()) - kFirstGeneratedRow;
        if (column > kKS6LastColumn || place < 0 || place >= static_cast<std::int64_t>(example_of.size()))
            continue;
        const std::int32_t source = example_of[static_cast<std::size_t>(place)];
        if (source < 0 || cell.IsEmpty()) continue;
        const ExampleRow& example = examples_[static_cast<std::size_t>(source)];
        const auto [known, added] = xfs.try_emplace(cell.XFIndex());
        if (added) known->second = cell.XF();
        const xls::TXFRecord& xf = known->second;
        if (xf.Rotation != 0 || !may_take_lines(cell, xf)) continue;
        const std::u16string text = cell.DisplayText();
        // A text that does not wrap takes one line per line break.
        if (text.empty() || (xf.WrapText == 0 && text.find_first_of(u"\r\n") == std::u16string::npos))
            continue;
        // The text of a merged area has the width of the whole area.
        std::int32_t last = column;
        for (const auto& [first, run_last] : example.merged_runs) {
            if (first == column) last = run_last;
        }
        std::int32_t width = 0;
        for (std::int32_t c = column; c <= last; ++c) width += sheet.Columns().Item(c).WidthPx();
        const std::int32_t lines =
            text_lines(fonts, text, static_cast<std::int32_t>(xf.FontIndex), xf.WrapText != 0, width);
        if (lines < 2) continue;
        // One line's height per line and half a line of the cell's padding, as the autofit's own
        // height estimate of one line (one and a half line heights) has it.
        const std::int32_t line_height =
            fonts.MeasureText(text, static_cast<std::int32_t>(xf.FontIndex)).height;
        std::int32_t& row_needed = needed[static_cast<std::size_t>(place)];
        row_needed =
            std::max(row_needed, static_cast<std::int32_t>(std::lround(line_height * (lines + 0.5))));
    }
    for (const auto& [target, source] : generated_examples_) {
        const ExampleRow& example = examples_[static_cast<std::size_t>(source)];
        const std::int32_t row_needed = needed[static_cast<std::size_t>(target - kFirstGeneratedRow)];
        xls::TRow& row = sheet.Rows().Item(target);
        if (row_needed <= row.HeightPx()) continue;
        // Never lower than the example row.
        row.SetHeight(xls::row_px_to_points(std::max(row_needed, example.height_px)));
    }
}

}  // namespace composer
