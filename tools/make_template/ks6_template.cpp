// The KS-6 template, sheet by sheet. Texts are written here in UTF-8 and stored as UTF-16 cell values;
// formulas and names are code page 1251 bytes, as the composer reads them.
#include "tools/make_template/ks6_template.hpp"

#include <array>
#include <string>
#include <string_view>

#include "composer/large_ks6_to_excel.hpp"
#include "estimate/ansi_text.hpp"
#include "platform/code_page.hpp"
#include "xls/formats/palette.hpp"

namespace make_template {
namespace {

using xls::TCell;
using xls::TSheet;

// Turns the UTF-8 literals of this file into UTF-16, the form cell texts, sheet names, range
// names, number format codes and footers take.
std::u16string u(std::string_view utf8) {
    return platform::utf8_to_utf16(utf8);
}

// Wraps the UTF-16 text as an OLE-string Variant, the value type cells are set with.
xls::Variant text(std::string_view utf8) {
    return xls::Variant::FromOleStr(u(utf8));
}

// BIFF alignments.
constexpr std::uint8_t kLeft = 1;
constexpr std::uint8_t kCentre = 2;
constexpr std::uint8_t kRight = 3;
// Vertical alignments have their own numbering, so kVCentre shares 1 with kLeft, and kTop is 0;
// Style's valign starts at kVCentre.
constexpr std::uint8_t kVCentre = 1;
constexpr std::uint8_t kTop = 0;

// Colour numbers of the default palette.
constexpr std::uint8_t kBlack = 1;
constexpr std::uint8_t kPaleBlue = 37;        // index 44, #99CCFF
constexpr std::uint8_t kLightGrey = 15;       // index 22, #C0C0C0
constexpr std::uint8_t kPaleYellow = 36;      // index 43, #FFFF99
constexpr std::uint8_t kLightTurquoise = 34;  // index 41, #CCFFFF

// Every field's default means "leave as it is". The designated initializers used below name the
// fields in this declaration order, so reordering the members breaks them.
struct Style {
    bool bold = false;
    bool italic = false;
    bool wrap = false;
    bool border = false;
    std::uint8_t halign = 0;
    std::uint8_t valign = kVCentre;
    std::uint16_t size = 10;
    std::uint8_t fill = 0;    // colour number of a solid fill; 0: none
    std::int32_t format = 0;  // position in the workbook's number formats
};

// Writes only the fields that differ from their defaults, so applying a second Style to a cell
// adds to the first and never clears bold, fill or border; valign is the exception.
void apply(TCell& cell, const Style& s) {
    if (s.bold) cell.SetBold(true);
    if (s.italic) cell.SetItalic(true);
    if (s.wrap) cell.SetWrapText(true);
    if (s.halign != 0) cell.SetHAlign(s.halign);
    // Written every time, so each apply sets the vertical alignment, centred when the Style leaves
    // it unset.
    cell.SetVAlign(s.valign);
    // Size 10 is never written, so apply cannot set a cell back to 10 once another size is set.
    if (s.size != 10) cell.SetFontSize(s.size);
    if (s.fill != 0) {
        // A fill is pattern 1 with the Style's colour number as its pattern colour.
        cell.SetFillPattern(1);
        cell.SetPatternColor(s.fill);
    }
    if (s.border) {
        // Every side of the cell gets border style 1 in the black colour number.
        cell.SetBorderStyle(xls::kBorderAll, 1);
        cell.SetBorderColor(xls::kBorderAll, kBlack);
    }
    // The workbook hands out format positions as int32; cells store them as 16 bits.
    if (s.format != 0) cell.SetFormatIndex(static_cast<std::uint16_t>(s.format));
}

// Returns the cell so callers can add a formula to it. An empty text leaves the cell's value as it
// was and only applies the style.
TCell& put(TSheet& sheet, std::int32_t row, std::int32_t column, std::string_view utf8, const Style& s = {}) {
    TCell& cell = sheet.Cells().Cell(row, column);
    if (!utf8.empty()) cell.SetValue(text(utf8));
    apply(cell, s);
    return cell;
}

// The cells of the area take the style, then the area is merged.
void merge(TSheet& sheet, std::int32_t first_row, std::int32_t last_row, std::int32_t first_column,
           std::int32_t last_column, const Style& s = {}) {
    // Every cell of the area is styled, not just the top-left one, so that borders and fills show
    // around the whole merged area.
    for (std::int32_t r = first_row; r <= last_row; ++r) {
        for (std::int32_t c = first_column; c <= last_column; ++c) apply(sheet.Cells().Cell(r, c), s);
    }
    // Each merge adds a new range to the sheet's ranges; nothing checks for overlap with earlier
    // merges.
    xls::TRange& range = sheet.Ranges().Add();
    range.AddRect(first_row, last_row, first_column, last_column);
    range.Merge();
}

// Defines a one-cell named range. The title sheet's formulas refer to these names, so each name
// here must match the spelling used there.
void name_cell(TSheet& sheet, std::int32_t row, std::int32_t column, std::string_view name_utf8) {
    xls::TRange& range = sheet.Ranges().Add();
    range.AddRect(row, row, column, column);
    range.SetName(u(name_utf8));
}

// A title cell: its formula (over the requisites' names) and, as the value shown until the composer
// replaces it, the placeholder.
void title_formula(TSheet& sheet, std::int32_t row, std::int32_t column, std::string_view formula_utf8,
                   std::string_view shown_utf8, const Style& s) {
    // The placeholder is stored as UTF-16 text, while the formula goes through ansi_text into the
    // code page, as the composer reads formulas.
    TCell& cell = put(sheet, row, column, shown_utf8, s);
    cell.SetFormula(estimate::ansi_text(formula_utf8));
}

// The placeholder for a missing value: it fills the requisites' cells and is shown in the title
// cells whose formulas read them.
constexpr std::string_view kBlank = "________________";

// The requisites the title refers to. Rows 1-9 are the composer's own; the estimate's requisites follow
// from row 10 in the order of the host's table, so the template keeps its placeholders for them in
// column 3, where the composer writes nothing: a requisite the estimate lacks shows its blank line.
void build_requisites(TSheet& sheet) {
    const Style label{.bold = true};
    put(sheet, 0, 0, "Реквизиты документа (лист заполняется при экспорте и скрывается)", label);
    struct Row {
        std::string_view label;
        std::string_view name;
    };
    // Nine entries for rows 1-9. Entries missing from a shorter initializer would be empty
    // string_views, giving empty labels and names.
    const std::array<Row, 9> own = {{{"Акт №", "Акт№"},
                                     {"Акт, месяц", "АктМесяц"},
                                     {"Акт, год", "АктГод"},
                                     {"Акт, период", "АктПериод"},
                                     {"Договор, номер", "ДоговорНомер"},
                                     {"Договор, день", "ДоговорДень"},
                                     {"Договор, месяц", "ДоговорМесяц"},
                                     {"Договор, год", "ДоговорГод"},
                                     {"Сметная (договорная) стоимость", "СметСтоимость"}}};
    for (std::size_t i = 0; i < own.size(); ++i) {
        // Row i+1: Акт№ lands in row 1 and СметСтоимость in row 9.
        const auto row = static_cast<std::int32_t>(i + 1);
        put(sheet, row, 0, own[i].label);
        put(sheet, row, 1, "____");
        name_cell(sheet, row, 1, own[i].name);
    }
    // Row 9 holds СметСтоимость, so its "____" is replaced by "0", and the title's cost line reads
    // "0 руб." until the composer writes a value.
    put(sheet, 9, 1, "0");
    put(sheet, 10, 3, "Реквизиты сметы (значения по умолчанию)", label);
    const std::array<std::string_view, 5> host = {"Заказчик", "Подрядчик", "Объект", "Договор", "Составил"};
    for (std::size_t i = 0; i < host.size(); ++i) {
        // Rows 11-15. Each label in column 2 is also the name of the blank in column 3; for
        // example, Заказчик names cell (11, 3).
        const auto row = static_cast<std::int32_t>(11 + i);
        put(sheet, row, 2, host[i]);
        put(sheet, row, 3, kBlank);
        name_cell(sheet, row, 3, host[i]);
    }
    sheet.Columns().Item(0).SetWidthPx(220);
    sheet.Columns().Item(1).SetWidthPx(200);
    sheet.Columns().Item(2).SetWidthPx(90);
    sheet.Columns().Item(3).SetWidthPx(200);
}

// The form's title page: who builds what for whom under which contract, and the act it reports.
void build_title(TSheet& sheet) {
    // Small right-aligned print for the form's header lines in the top-right corner.
    const Style small{.halign = kRight, .size = 8};
    const Style heading{.bold = true, .halign = kCentre, .size = 14};
    const Style label{.halign = kLeft, .valign = kTop};
    const Style value{.bold = true, .wrap = true, .halign = kLeft, .valign = kTop};
    const Style underlined{.bold = true, .halign = kLeft};

    // Eight columns that fit the width of a portrait A4 page.
    for (std::int32_t c = 0; c < 8; ++c) sheet.Columns().Item(c).SetWidthPx(c == 0 ? 200 : 62);
    // The area is merged first, and the text goes into its top-left cell afterwards. put applies
    // the same style again, which adds nothing new.
    merge(sheet, 0, 0, 3, 7, small);
    put(sheet, 0, 3, "Унифицированная форма № КС-6", small);
    merge(sheet, 1, 1, 3, 7, small);
    put(sheet, 1, 3, "для учета выполненных работ по месяцам года", small);

    put(sheet, 3, 0, "Заказчик", label);
    merge(sheet, 3, 3, 1, 7, value);
    // The formula is just the name Заказчик, the blank in column 3 of the requisites sheet, so the
    // title shows whatever the composer writes there.
    title_formula(sheet, 3, 1, "Заказчик", kBlank, value);
    put(sheet, 4, 0, "Подрядчик", label);
    merge(sheet, 4, 4, 1, 7, value);
    title_formula(sheet, 4, 1, "Подрядчик", kBlank, value);
    put(sheet, 5, 0, "Стройка, объект", label);
    // The object's area spans rows 5-6, so a long wrapped name has two lines of room.
    merge(sheet, 5, 6, 1, 7, value);
    title_formula(sheet, 5, 1, "Объект", kBlank, value);
    sheet.Rows().Item(5).SetHeight(15);

    put(sheet, 8, 0, "Договор подряда", label);
    merge(sheet, 8, 8, 1, 7, underlined);
    // The contract line is glued together with &. It reads "№", the number, " от ", then day,
    // month and year joined by dots, then " г."; the underscored text is what shows until then.
    title_formula(sheet, 8, 1,
                  "\"№\"&ДоговорНомер&\" от \"&ДоговорДень&\".\"&ДоговорМесяц&\".\"&ДоговорГод&\" г.\"",
                  "№ ____ от __.__.____ г.", underlined);
    put(sheet, 9, 0, "Сметная (договорная) стоимость", label);
    merge(sheet, 9, 9, 1, 7, underlined);
    title_formula(sheet, 9, 1, "СметСтоимость&\" руб.\"", "____ руб.", underlined);

    // The heading is merged over two rows and all eight columns.
    merge(sheet, 11, 12, 0, 7, heading);
    put(sheet, 11, 0, "ЖУРНАЛ УЧЕТА ВЫПОЛНЕННЫХ РАБОТ", heading);
    merge(sheet, 13, 13, 0, 7, Style{.bold = true, .halign = kCentre, .size = 12});
    // Reads Акт№, АктМесяц and АктГод from the requisites' rows 1-3.
    title_formula(sheet, 13, 0, "\"по акту № \"&Акт№&\" за \"&АктМесяц&\" \"&АктГод&\" г.\"",
                  "по акту № ____ за ________ ____ г.", Style{.bold = true, .halign = kCentre, .size = 12});
    put(sheet, 15, 0, "Отчетный период", label);
    merge(sheet, 15, 15, 1, 7, underlined);
    title_formula(sheet, 15, 1, "АктПериод", kBlank, underlined);

    put(sheet, 18, 0, "Представитель подрядчика", label);
    // The signature lines are plain underscores with no formula: they are left for hand signing.
    put(sheet, 18, 2, "________________", label);
    put(sheet, 18, 4, "________________________", label);
    put(sheet, 19, 2, "(подпись)", Style{.halign = kCentre, .size = 8});
    put(sheet, 19, 4, "(фамилия, имя, отчество)", Style{.halign = kLeft, .size = 8});
    put(sheet, 21, 0, "Представитель заказчика", label);
    put(sheet, 21, 2, "________________", label);
    put(sheet, 21, 4, "________________________", label);
    put(sheet, 22, 2, "(подпись)", Style{.halign = kCentre, .size = 8});
    put(sheet, 22, 4, "(фамилия, имя, отчество)", Style{.halign = kLeft, .size = 8});
    put(sheet, 24, 0, "М.П.", label);
    put(sheet, 26, 0, "Составил", label);
    merge(sheet, 26, 26, 1, 7, value);
    title_formula(sheet, 26, 1, "Составил", kBlank, value);

    // Fit counts of one page wide and one page tall, with the margins set in inches.
    xls::TPageSetup& page = sheet.PageSetup();
    page.PaperSize = 9;  // A4
    page.Orientation = 1;
    page.ScaleMode = false;
    page.FitWidth = 1;
    page.FitHeight = 1;
    page.LeftMargin = 0.8;
    page.RightMargin = 0.6;
    sheet.ShowGridLines = false;
}

// Month m (0 for January) heads the three columns from 8 + 3m.
constexpr std::array<std::string_view, 12> kMonths = {"Январь",   "Февраль", "Март",   "Апрель",
                                                      "Май",      "Июнь",    "Июль",   "Август",
                                                      "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};

// Lays out rows 0-3. Columns 0-7 describe the position, each merged over rows 1-2. Each month gets
// three columns from column 8, year totals go in 44-45, and totals since the start go in 46-47.
void build_heading(TSheet& sheet) {
    const Style title{.bold = true, .halign = kLeft, .size = 12};
    const Style head{
        .bold = true, .wrap = true, .border = true, .halign = kCentre, .size = 9, .fill = kPaleBlue};
    const Style number{.italic = true, .border = true, .halign = kCentre, .size = 8, .fill = kPaleBlue};

    merge(sheet, 0, 0, 0, 12, title);
    put(sheet, 0, 0, "Журнал учета выполненных работ по форме КС-6 за год активного акта", title);

    const std::array<std::string_view, 8> description = {
        "№ п/п",    "№ по смете",     "Наименование работ",      "Шифр и номер позиции норматива",
        "Ед. изм.", "Объем по смете", "Стоимость единицы, руб.", "Сметная стоимость, руб."};
    for (std::int32_t c = 0; c < 8; ++c) {
        merge(sheet, 1, 2, c, c, head);
        put(sheet, 1, c, description[static_cast<std::size_t>(c)], head);
    }
    for (std::int32_t m = 0; m < 12; ++m) {
        // For example, m = 2 (Март) takes columns 14-16: volume, cost, and cost since the start.
        const std::int32_t first = 8 + 3 * m;
        merge(sheet, 1, 1, first, first + 2, head);
        put(sheet, 1, first, kMonths[static_cast<std::size_t>(m)], head);
        put(sheet, 2, first, "Объем", head);
        put(sheet, 2, first + 1, "Стоимость, руб.", head);
        put(sheet, 2, first + 2, "Стоимость с начала работ, руб.", head);
    }
    merge(sheet, 1, 1, 44, 45, head);
    put(sheet, 1, 44, "Итого за год", head);
    put(sheet, 2, 44, "Объем", head);
    put(sheet, 2, 45, "Стоимость, руб.", head);
    merge(sheet, 1, 1, 46, 47, head);
    put(sheet, 1, 46, "Всего с начала работ", head);
    put(sheet, 2, 46, "Объем", head);
    put(sheet, 2, 47, "Стоимость, руб.", head);
    // Row 3 numbers the columns from 1 as text, not numbers: column 0 shows "1".
    for (std::int32_t c = 0; c <= composer::kKS6LastColumn; ++c) {
        TCell& cell = sheet.Cells().Cell(3, c);
        cell.SetValue(xls::Variant::FromOleStr(u(std::to_string(c + 1))));
        apply(cell, number);
    }
    // Row 2's height leaves room for the wrapped sub-captions.
    sheet.Rows().Item(2).SetHeight(36);
}

// Example rows: each column's format, and the merged areas every generated row of the kind gets.
void build_examples(TSheet& sheet, std::int32_t volume_format, std::int32_t money_format) {
    using composer::TLargeKS6ToExcel;
    const Style section{.bold = true, .border = true, .halign = kLeft, .fill = kLightGrey};
    const Style deep_section{
        .bold = true, .italic = true, .border = true, .halign = kLeft, .fill = kLightTurquoise};
    // Section rows are one merged area across every column up to composer::kKS6LastColumn.
    merge(sheet, TLargeKS6ToExcel::kSectionExampleRow, TLargeKS6ToExcel::kSectionExampleRow, 0,
          composer::kKS6LastColumn, section);
    merge(sheet, TLargeKS6ToExcel::kDeepSectionExampleRow, TLargeKS6ToExcel::kDeepSectionExampleRow, 0,
          composer::kKS6LastColumn, deep_section);

    // A position: the name wraps within its column (the composer keeps the column's width and lets the
    // row grow), the other texts stay on one line (their columns are widened to fit); volumes with three
    // decimals, money with two.
    const std::int32_t position = TLargeKS6ToExcel::kPositionExampleRow;
    // Columns 0, 1 and 4 are centred; 2 and 3 are left-aligned; only the name in 2 wraps. From
    // column 5 on, each cell gets a volume or money format.
    for (std::int32_t c = 0; c <= composer::kKS6LastColumn; ++c) {
        Style s{.border = true, .valign = kTop, .size = 9};
        if (c == 0 || c == 1 || c == 4) s.halign = kCentre;
        if (c == 2 || c == 3) s.halign = kLeft;
        if (c == 2) s.wrap = true;
        const bool volume = c == 5 || c == 44 || c == 46 || (c >= 8 && c < 44 && (c - 8) % 3 == 0);
        if (c >= 5) s.format = volume ? volume_format : money_format;
        if (c >= 8 && (c - 8) % 3 == 2 && c < 44) s.italic = true;
        apply(sheet.Cells().Cell(position, c), s);
    }

    // Result lines: the caption over columns 2-6, the amounts in the cost columns.
    struct Result {
        std::int32_t row;
        Style style;
    };
    // The four kinds of result line, each with its own look; the pale yellow fill marks the two
    // bold kinds.
    const std::array<Result, 4> results = {{
        {TLargeKS6ToExcel::kResultExampleRow,
         Style{.bold = true, .border = true, .size = 9, .fill = kPaleYellow}},
        {TLargeKS6ToExcel::kSubResultExampleRow, Style{.italic = true, .border = true, .size = 9}},
        {9, Style{.border = true, .size = 9}},
        {TLargeKS6ToExcel::kAfterOtherResultExampleRow,
         Style{.bold = true, .italic = true, .border = true, .size = 9, .fill = kPaleYellow}},
    }};
    for (const Result& r : results) {
        for (std::int32_t c = 0; c <= composer::kKS6LastColumn; ++c) {
            Style s = r.style;
            if (c >= 7) s.format = money_format;
            // Columns 2-6 are skipped here because the merge below styles them with the caption
            // style. Column 7 and after get the money format.
            if (c < 2 || c > 6) apply(sheet.Cells().Cell(r.row, c), s);
        }
        Style caption = r.style;
        caption.halign = kRight;
        caption.wrap = true;
        // The caption is right-aligned and wraps inside the merged columns 2-6.
        merge(sheet, r.row, r.row, 2, 6, caption);
    }
    // The texts go in after the styling. put with a default Style writes no bold, fill or border,
    // so the cells keep those set above.
    put(sheet, TLargeKS6ToExcel::kSectionExampleRow, 0, "Раздел (пример строки раздела)");
    put(sheet, position, 2, "Позиция сметы (пример строки позиции)");
    put(sheet, TLargeKS6ToExcel::kResultExampleRow, 2, "Итого (пример итоговой строки)");
    put(sheet, TLargeKS6ToExcel::kDeepSectionExampleRow, 0, "Подраздел (пример)");
    put(sheet, TLargeKS6ToExcel::kSubResultExampleRow, 2, "Итого по разделу (пример)");
    put(sheet, TLargeKS6ToExcel::kAfterOtherResultExampleRow, 2, "Итого после служебной строки (пример)");
    // The note sits in a merged area, which the composer's autofit does not measure.
    const Style note{.italic = true, .halign = kLeft, .size = 8};
    // Merged across columns 0-12 so the note is not cut off by the narrow first columns.
    merge(sheet, 12, 12, 0, 12, note);
    put(sheet, 12, 0, "Строки 5-20 - образцы оформления строк; при экспорте они удаляются.", note);
}

void build_ks6(TSheet& sheet, xls::TWorkbook& workbook) {
    // 164 is the first number BIFF leaves for custom formats. The call returns the format's
    // position in the workbook's list, which apply stores in the cell.
    const std::int32_t volume_format = workbook.NumberFormats().AddOrReplace(164, u"#,##0.000");
    // Built-in format code 4 is already in the workbook, so it is looked up rather than added.
    const std::int32_t money_format = workbook.NumberFormats().FindCode(4);  // #,##0.00

    // Pixel widths of the eight description columns. The name column, 260, is the widest because
    // names wrap there.
    const std::array<std::int32_t, 8> widths = {32, 56, 260, 120, 52, 76, 84, 96};
    for (std::int32_t c = 0; c < 8; ++c)
        sheet.Columns().Item(c).SetWidthPx(widths[static_cast<std::size_t>(c)]);
    // Each month's columns are 72 pixels wide; the year and since-start totals from column 44 on
    // get 88.
    for (std::int32_t c = 8; c <= composer::kKS6LastColumn; ++c)
        sheet.Columns().Item(c).SetWidthPx(c < 44 ? 72 : 88);

    // The heading fills rows 0-3, and the example rows below it take their formats from the two
    // positions found above.
    build_heading(sheet);
    build_examples(sheet, volume_format, money_format);

    xls::TPageSetup& page = sheet.PageSetup();
    // Fit counts of two pages wide, with the height count left at 0.
    page.PaperSize = 8;  // A3
    page.Orientation = 0;
    page.ScaleMode = false;
    page.FitWidth = 2;
    page.FitHeight = 0;
    page.LeftMargin = 0.4;
    page.RightMargin = 0.4;
    page.TopMargin = 0.6;
    page.BottomMargin = 0.6;
    // In the footers, &8 sets size 8, and &P and &N are the page number and page count.
    page.FooterLeft = u("&8Форма КС-6");
    page.FooterCenter = u("&8Лист &P из &N");
    // Frozen panes keep the heading and numbering rows 0-3 in view, along with the number,
    // estimate-number and name columns.
    sheet.FrozenRows = 4;
    sheet.FrozenColumns = 3;
}

}  // namespace

// Reset empties the workbook first. The sheets are all added before any is filled: title, KS-6,
// requisites, which fixes their order. Add returns the index that Items resolves to the sheet.
void build_ks6_template(xls::TWorkbook& workbook) {
    workbook.Reset();
    TSheet& title = workbook.Sheets().Items(workbook.Sheets().Add(u(composer::kTitleSheetUtf8)));
    TSheet& ks6 = workbook.Sheets().Items(workbook.Sheets().Add(u(composer::kKS6SheetUtf8)));
    TSheet& requisites = workbook.Sheets().Items(workbook.Sheets().Add(u(composer::kRequisitesSheetUtf8)));
    build_requisites(requisites);
    build_title(title);
    build_ks6(ks6, workbook);
}

}  // namespace make_template
