// Builds sample workbooks on the model and saves them with TXLSWriter, for the interoperability tests of
// the writer. Usage: write_sample KIND OUT.xls [PICTURE]
//   rich        values, Cyrillic and long strings, formulas, dates, merged cells, fonts, fills, borders,
//               sheet names, defined names, print titles, header and footer, comments, a picture (when
//               PICTURE is given) and hyperlinks
//   password    a small workbook encrypted with the password "Пароль1"
//   protected   a small workbook with a protection hash, encrypted with the default password
//   many        one sheet of 3000 rows: numbers and 600 distinct strings of 40-200 characters
//   nosheets    a workbook without sheets (the save fails with code 12)
#include <cstdio>
#include <exception>
#include <string>

#include "platform/code_page.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/variant.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/workbook_io.hpp"
#include "xls/biff/workbook_parts.hpp"
#include "xls/biff/writer.hpp"
#include "xls/model/xls_file.hpp"

namespace {

using xls::Variant;

std::u16string u16(std::string_view utf8) {
    return platform::utf8_to_utf16(utf8);
}
// A byte string in the library code page (1251 here) from UTF-8 text.
std::string cp(std::string_view utf8) {
    return xls::from_utf16(u16(utf8));
}

void build_values(xls::TSheet& sheet) {
    xls::TCells& cells = sheet.Cells();
    cells.Cell(0, 0).SetValue(Variant::FromString("Name"));
    cells.Cell(0, 1).SetValue(Variant::FromString("Value"));
    cells.Cell(1, 0).SetValue(Variant::FromString(cp("Кирпич")));  // a byte string, stored as UTF-16
    cells.Cell(1, 1).SetValue(Variant::FromInteger(42));
    cells.Cell(2, 0).SetValue(Variant::FromOleStr(u"Цемент М500"));  // a UTF-16 string
    cells.Cell(2, 1).SetValue(Variant::FromDouble(3.25));
    cells.Cell(3, 0).SetValue(Variant::FromString("abc"));      // compressed
    cells.Cell(3, 1).SetValue(Variant::FromCurrency(1234567));  // 123.4567
    cells.Cell(4, 0).SetValue(Variant::FromOleStr(u"abc"));     // the same text as UTF-16
    cells.Cell(4, 1).SetValue(Variant::FromBoolean(true));
    cells.Cell(5, 0).SetValue(Variant::FromString("Date"));
    cells.Cell(5, 1).SetValue(Variant::FromDate(45292.5));  // 01.01.2024 12:00
    cells.Cell(6, 0).SetValue(Variant::FromString("Early"));
    cells.Cell(6, 1).SetValue(Variant::FromDate(60.0));  // 1900-02-28: serial 59
    cells.Cell(7, 0).SetValue(Variant::FromString("Negative"));
    cells.Cell(7, 1).SetValue(Variant::FromInt64(-9000000000LL));
    cells.Cell(8, 0).SetValue(Variant::FromString("Blank"));
    cells.Cell(8, 1).SetFillColor(5);  // a format only: BLANK
    cells.Cell(9, 0).SetValue(
        Variant::FromString("\xAB"
                            "quoted"
                            "\xBB"));  // 1251 bytes of Latin-1 letters: compressed
    cells.Cell(9, 1).SetValue(Variant::FromString("\xC0\xE1\xE2"));  // 1251 bytes: "Абв"

    // Formulas; the cached results are left empty so that a reader has to compute them.
    cells.Cell(10, 0).SetValue(Variant::FromString("Sum"));
    cells.Cell(10, 1).SetFormula("=SUM(B2:B3)");
    cells.Cell(11, 0).SetValue(Variant::FromString("Product"));
    cells.Cell(11, 1).SetFormula("=B2*2+B3");
    cells.Cell(12, 0).SetValue(Variant::FromString("Other sheet"));
    cells.Cell(12, 1).SetFormula(cp("='Итоги'!A1*10"));
    cells.Cell(13, 0).SetValue(Variant::FromString("Text"));
    cells.Cell(13, 1).SetFormula("=A2&\"-\"&A3");
    cells.Cell(13, 1).SetValue(Variant::FromOleStr(u"Кирпич-Цемент М500"));  // cached string: STRING record
    cells.Cell(14, 0).SetValue(Variant::FromString("If"));
    cells.Cell(14, 1).SetFormula("=IF(B2>40;1;0)");
    cells.Cell(15, 0).SetValue(Variant::FromString("Named"));
    cells.Cell(15, 1).SetFormula(cp("=SUM(Цены)"));

    // Formats.
    xls::TCell& bold = cells.Cell(0, 3);
    bold.SetValue(Variant::FromString("Bold red 14"));
    bold.SetBold(true);
    bold.SetFontColor(3);
    bold.SetFontSize(14);
    xls::TCell& italic = cells.Cell(1, 3);
    italic.SetValue(Variant::FromString("Italic Times"));
    italic.SetItalic(true);
    italic.SetFontName(u"Times New Roman");
    xls::TCell& filled = cells.Cell(2, 3);
    filled.SetValue(Variant::FromString("Yellow fill"));
    filled.SetFillPattern(1);
    filled.SetFillColor(6);
    xls::TCell& bordered = cells.Cell(3, 3);
    bordered.SetValue(Variant::FromString("Thin borders"));
    bordered.SetBorderStyle(4, 1);
    bordered.SetBorderColor(4, 1);  // black; the default colour number 58 is the window background
    xls::TCell& wrapped = cells.Cell(4, 3);
    wrapped.SetValue(Variant::FromString("Centre wrap"));
    wrapped.SetHAlign(2);
    wrapped.SetWrapText(true);
    xls::TCell& money = cells.Cell(5, 3);
    money.SetValue(Variant::FromDouble(1234.5));
    money.SetFormatIndex(
        static_cast<std::uint16_t>(sheet.Workbook().NumberFormats().FindCode(4)));  // #,##0.00

    // Merged cells.
    cells.Cell(17, 0).SetValue(Variant::FromString("Merged A18:C19"));
    xls::TRange& merged = sheet.Ranges().Add();
    merged.AddRect(17, 18, 0, 2);
    merged.Merge();

    // A named range for the defined name and the formula above.
    xls::TRange& named = sheet.Ranges().Add();
    named.SetName(u"Цены");
    named.AddRect(1, 2, 1, 1);

    // Rows and columns.
    sheet.Columns().Item(0).SetWidth(20);
    sheet.Columns().Item(3).SetWidth(15);
    sheet.Rows().Item(0).SetHeight(30);

    // Page setup.
    xls::TPageSetup& setup = sheet.PageSetup();
    setup.TitleRowFirst = 0;
    setup.TitleRowLast = 0;
    setup.HeaderCenter = u"Заголовок &P";
    setup.FooterRight = u"Page &P of &N";
    setup.Orientation = 0;
    setup.PrintArea.AddRect(0, 19, 0, 3);
    sheet.PageBreaks().Add(10, 0);

    // Hyperlinks.
    cells.Cell(20, 0).SetHyperlink(std::u16string_view(u"http://example.com/ks6"));
    cells.Cell(21, 0).SetValue(Variant::FromString("To totals"));
    cells.Cell(21, 0).SetHyperlink(std::u16string_view(u"'Итоги'!A1"));

    // A comment.
    xls::TCellComment& comment = xls::comments_of(sheet).Comment(1, 0);
    comment.SetAuthor(u"Сметчик");
    comment.SetText(u"Проверить объём");
}

void build_rich(xls::TXLSFile& file, const char* picture) {
    xls::TWorkbook& workbook = file.Workbook();
    xls::TSheet& data = workbook.Sheets().Items(0);
    data.SetName(u"Данные");
    workbook.Sheets().Add(u"Итоги");
    workbook.Sheets().Add(u"Long");
    xls::TSheet& totals = workbook.Sheets().Items(1);
    totals.Cells().Cell(0, 0).SetValue(Variant::FromInteger(7));
    totals.Cells().Cell(1, 0).SetFormula(cp("='Данные'!B2+A1"));
    build_values(data);
    if (picture != nullptr) data.Images().AddFile(picture, 5, 2, -1, -1);

    // Long strings that cross the SST record boundary, compressed and UTF-16.
    xls::TSheet& long_sheet = workbook.Sheets().Items(2);
    for (int i = 0; i < 40; ++i) {
        std::string ascii(static_cast<std::size_t>(300 + 37 * i), static_cast<char>('a' + i % 26));
        long_sheet.Cells().Cell(i, 0).SetValue(Variant::FromString(std::to_string(i) + ascii));
        std::u16string cyrillic(static_cast<std::size_t>(250 + 41 * i), static_cast<char16_t>(u'а' + i % 32));
        long_sheet.Cells().Cell(i, 1).SetValue(Variant::FromOleStr(u16(std::to_string(i)) + cyrillic));
    }
}

void build_small(xls::TXLSFile& file) {
    xls::TSheet& sheet = file.Workbook().Sheets().Items(0);
    sheet.Cells().Cell(0, 0).SetValue(Variant::FromOleStr(u"Секрет"));
    sheet.Cells().Cell(0, 1).SetValue(Variant::FromDouble(2.5));
    for (int i = 1; i < 400; ++i) sheet.Cells().Cell(i, 0).SetValue(Variant::FromInteger(i));
    sheet.Cells().Cell(400, 0).SetFormula("=SUM(A2:A400)");
}

void build_many(xls::TXLSFile& file) {
    xls::TSheet& sheet = file.Workbook().Sheets().Items(0);
    for (int r = 0; r < 3000; ++r) {
        sheet.Cells().Cell(r, 0).SetValue(Variant::FromInteger(r));
        const int k = r % 600;
        std::u16string text = u16(std::to_string(k)) + u":";
        text.append(static_cast<std::size_t>(40 + k % 160), k % 2 == 0 ? u'ж' : u'z');
        sheet.Cells().Cell(r, 1).SetValue(k % 3 == 0 ? Variant::FromString(xls::from_utf16(text))
                                                     : Variant::FromOleStr(text));
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fputs("usage: write_sample rich|password|protected|many|nosheets OUT.xls [PICTURE]\n", stderr);
        return 2;
    }
    const std::string kind = argv[1];
    const std::u16string out = u16(argv[2]);
    try {
        xls::register_xls_workbook_io();
        xls::TXLSFile file;
        std::u16string password;
        if (kind == "rich") {
            build_rich(file, argc > 3 ? argv[3] : nullptr);
        } else if (kind == "password") {
            build_small(file);
            password = u"Пароль1";
        } else if (kind == "protected") {
            build_small(file);
            file.Workbook().ProtectionHash = 0xCE4B;
        } else if (kind == "many") {
            build_many(file);
        } else if (kind == "nosheets") {
            file.Clear();
        } else {
            std::fprintf(stderr, "unknown kind %s\n", kind.c_str());
            return 2;
        }
        file.Save(out, password);
    } catch (const xls::EXLSError& e) {
        std::fprintf(stderr, "EXLSError %d: %s\n", e.Code(), e.what());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
