// TPrnFormToExcelFile: the requisites sheet with its defined names, the title sheet's formulas turned into
// texts, and the page header, footer and print titles of the page sheet.
#include <optional>

#include "composer/contract_text.hpp"
#include "composer/ks6_values.hpp"
#include "composer/prn_form_to_excel_file.hpp"
#include "composer/title_formula.hpp"
#include "estimate/ansi_text.hpp"
#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/model/defined_name.hpp"

namespace composer {
namespace {

using estimate::ansi_text;

// An empty host value would be refused by the cell; the requisite then shows an empty text.
xls::Variant storable(xls::Variant value) {
    if (value.IsEmpty() || value.IsNull()) return xls::Variant::FromString("");
    return value;
}

void put_text(xls::TSheet& sheet, std::int32_t row, std::int32_t column, std::string text) {
    sheet.Cells().Cell(row, column).SetValue(xls::Variant::FromString(std::move(text)));
}

// Header codes: the font in the italic style at 6 points.
std::string small_italic(const std::string& font_name) {
    return "&\"" + font_name + ansi_text(",курсив") + "\"&6";
}

}  // namespace

void TPrnFormToExcelFile::DefineName(std::string_view name, std::string_view sheet_name, std::int32_t row,
                                     std::int32_t column) {
    xls::TSheet* sheet = SheetByName(sheet_name);
    // Identifiers are typed by the host's users ("1С_код", "Сумма_(руб)"): what the naming rules refuse
    // becomes "_". A requisite whose identifier still makes no name (none at all, or one that reads as
    // a cell such as "A1") keeps its cell without a name; an empty name would also select the sheet's
    // unnamed ranges (its merged areas) and strip them.
    const std::u16string defined = xls::usable_defined_name(xls::to_utf16(normalise_defined_name(name)));
    if (sheet == nullptr || defined.empty()) return;
    while (xls::TRange* previous = sheet->Ranges().Find(defined)) {
        previous->ClearRects();
        previous->SetName(u"");
    }
    xls::TRange& range = sheet->Ranges().Add();
    range.AddRect(row, row, column, column);
    range.SetName(defined);
}

void TPrnFormToExcelFile::fill_requisites() {
    const std::string sheet_name = ansi_text(kRequisitesSheetUtf8);
    xls::TSheet* sheet = SheetByName(sheet_name);
    if (sheet == nullptr) return;
    sheet->Visible = false;

    const auto put_named_value = [&](std::int32_t row, std::string_view label_utf8, xls::Variant value,
                                     std::string_view name_utf8) {
        put_text(*sheet, row, 0, ansi_text(label_utf8));
        // An act field is a text: a host value that is not one is shown as its text.
        if (!value.IsText()) value = xls::Variant::FromString(value.ToText());
        sheet->Cells().Cell(row, 1).SetValue(value);
        DefineName(ansi_text(name_utf8), sheet_name, row, 1);
    };
    const auto put_named = [&](std::int32_t row, std::string_view label_utf8, std::string value,
                               std::string_view name_utf8) {
        put_named_value(row, label_utf8, xls::Variant::FromString(std::move(value)), name_utf8);
    };
    put_text(*sheet, 0, 0, "");
    put_named_value(1, "Акт №", act_values_[0], "Акт№");
    put_named_value(2, "Акт, месяц", act_values_[1], "АктМесяц");
    put_named_value(3, "Акт, год", act_values_[2], "АктГод");
    put_named_value(4, "Акт, период", act_values_[3], "АктПериод");

    const std::shared_ptr<estimate::IQuarnOLETable> main =
        document_->TableAt(document_->TableIndex("MAIN_TABLE"));
    const int precision = main->Precision(1, main->ColumnIndex("RESULT", 1));
    put_named(9, "Сметная (договорная) стоимость", money_text(main->Evaluate("=LAST(RESULT)", precision)),
              "СметСтоимость");

    std::optional<std::string> contract;
    const std::int32_t rows = requisites_table_->RowCount();
    const std::shared_ptr<estimate::IDataCursor> cursor = requisites_table_->Cursor();
    // The host's requisites table ends with a row of its own that is not a requisite.
    for (std::int32_t i = 0; i + 1 < rows; ++i) {
        cursor->GoTo(i);
        const xls::Variant id = storable(cursor->FieldText("ID"));
        const xls::Variant value = storable(cursor->FieldText("VALUE"));
        sheet->Cells().Cell(10 + i, 0).SetValue(id);
        sheet->Cells().Cell(10 + i, 1).SetValue(value);
        const std::string id_text = id.ToText();
        DefineName(id_text, sheet_name, 10 + i, 1);
        if (id_text == ansi_text("Договор")) contract = value.ToText();
    }
    if (contract) {
        const ContractText parts = parse_contract_text(*contract);
        put_named(5, "Договор, номер", parts.Number, "ДоговорНомер");
        put_named(6, "Договор, день", parts.Day, "ДоговорДень");
        put_named(7, "Договор, месяц", parts.Month, "ДоговорМесяц");
        put_named(8, "Договор, год", parts.Year, "ДоговорГод");
    }
}

void TPrnFormToExcelFile::fill_title() {
    xls::TSheet* title = SheetByName(ansi_text(kTitleSheetUtf8));
    if (title == nullptr) return;
    const xls::TSheet* requisites = SheetByName(ansi_text(kRequisitesSheetUtf8));
    // The title's texts are joined in UTF-8, so that a requisite keeps every character it has (the
    // formula's marks are ASCII, which UTF-8 keeps as they are); the cell then holds UTF-16.
    const RequisiteLookup lookup = [requisites](std::string_view name) -> std::optional<std::string> {
        if (requisites == nullptr) return std::nullopt;
        const xls::TRange* range = requisites->Ranges().Find(platform::utf8_to_utf16(name));
        if (range == nullptr || range->Count() == 0) return std::nullopt;
        const xls::TRangeRect& rect = range->Rect(0);
        const xls::TCell* cell = requisites->Cells().Find(rect.FirstRow, rect.FirstCol);
        return cell == nullptr ? std::string() : platform::utf16_to_utf8(cell->DisplayText());
    };
    const std::optional<xls::TRangeRect> used = title->UsedRange();
    if (!used) return;
    for (std::int32_t column = 0; column <= used->LastCol; ++column) {
        for (std::int32_t row = 0; row <= used->LastRow; ++row) {
            xls::TCell* cell = title->Cells().Find(row, column);
            if (cell == nullptr) continue;
            const std::string formula = cell->Formula();
            if (formula.empty()) continue;
            const std::string text =
                title_formula_text(platform::utf16_to_utf8(xls::to_utf16(formula)), lookup);
            cell->SetFormula("");
            cell->SetValue(xls::Variant::FromOleStr(platform::utf8_to_utf16(text)));
        }
    }
}

void TPrnFormToExcelFile::set_header_footer() {
    xls::TSheet* sheet = CurrentSheet();
    if (sheet == nullptr) return;
    xls::TPageSetup& page = sheet->PageSetup();
    const std::string codes = small_italic(font_name_);
    page.HeaderLeft = xls::to_utf16(codes + ansi_text("Программный комплекс \"Ривалон\""));
    // The template's footer names the form ("Форма КС-6"); the notice goes on from it.
    page.FooterLeft += xls::to_utf16(codes + ansi_text(" выгружена модулем экспорта ООО «Норвельт»"));
    // Every printed page repeats the form's heading (rows 0-3, which the page is built under) and the
    // position's numbers.
    page.TitleRowFirst = 0;
    page.TitleRowLast = 3;
    page.TitleColFirst = 0;
    page.TitleColLast = 1;
}

}  // namespace composer
