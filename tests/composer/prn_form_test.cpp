// The print-form composer through the KS-6 composer: template location and check with their exact texts,
// the requisites and title sheets, header, footer and print titles, numbered output files, and a build
// that fails after the check.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <utility>

#include "composer_fixture.hpp"
#include "estimate/result_tables.hpp"
#include "ks6_table.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "platform/storage.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/biff/workbook_io.hpp"

namespace {

using composer::TLargeKS6ToExcel;
using composer_test::cp;
using composer_test::FakeDocument;
using composer_test::ScratchFolder;
using composer_test::TemplateSheets;
using composer_test::u;

// Every error text checked in this file begins with this heading. The act's title is quoted, and
// the parts are joined by "\r".
const std::string kHeading = cp("Шаблон события \"PlugIn\": ") + "\r'" +
                             cp("Акт по ф. КС-6, создание и экспорт в MS Excel за год активного Акта") +
                             "'\r\r";

// The closing starts with ". ", so it directly follows the caller's faults after the two "\r".
std::string wrong_template(const std::string& faults) {
    return kHeading + cp("Неправильно задан шаблон. ") + "\r" + faults + "\r\r" +
           cp(". Выберете правильный шаблон или переустановите \"PlugIn\".");
}

// A document with one act (row 1 of the table list), four requisites and a contract.
struct Estimate {
    // The contract requisite is later split into number, day, month and year on the requisites
    // sheet. last_result 1234.5 is what appears there as "1 234,50".
    explicit Estimate(const ScratchFolder& folder) {
        document->file_name = folder.File("Объект.est");
        act = document->AddAct("7", cp("март"), "2024", "01.03.2024-31.03.2024");
        document->main->last_result = xls::Variant::FromDouble(1234.5);
        // The fourth identifier holds a colon, dots and a hyphen and becomes the name
        // Ст_инжсметчик_. The last one is empty and is written without a name.
        document->SetRequisites({{cp("Заказчик"), cp("Управление \"Образование\"")},
                                 {cp("Главный инженер проекта"), cp("Иванов")},
                                 {cp("Договор"), cp("№ 47-КР от 15.10.2023")},
                                 {cp("Ст. инж.-сметчик: "), cp("Петрова")},
                                 {"", cp("без имени")}});
    }
    // Shared, so the composer's context and the test hold the same document and act.
    std::shared_ptr<FakeDocument> document = std::make_shared<FakeDocument>();
    std::shared_ptr<composer_test::FakeTable> act;
};

// A composer on the template, ready to run with the estimate's context.
void configure(TLargeKS6ToExcel& composer, const std::string& template_file, const Estimate& estimate) {
    // The .xls reader and writer are registered before any template is read; every test here does
    // so before Execute.
    xls::register_xls_workbook_io();
    composer.SetTemplateFile(template_file);
    // One position row is enough for a page. A test that needs another table calls SetResultTable
    // again after configure.
    composer.SetResultTable(composer_test::ks6_table({composer_test::position(cp("Кладка"), 2, 100)}));
    composer.SetContext(estimate.document, estimate.act);
}

// Each case runs a fresh composer on one path and compares ErrorText exactly. An empty path, a
// missing file and an upper-case ".XLS" name all count as not given. An unreadable file and
// templates lacking sheets are wrong templates, with one fault per missing sheet.
TEST(TemplateCheck, FaultsGiveTheirExactTexts) {
    const ScratchFolder folder;
    std::ofstream(folder.Native() / "garbage.xls") << "not a workbook";
    composer_test::write_template(folder.File("upper.XLS"));
    composer_test::write_template(folder.File("no-requisites.xls"), TemplateSheets{.requisites = false});
    composer_test::write_template(folder.File("no-title.xls"), TemplateSheets{.title = false});
    composer_test::write_template(folder.File("no-ks6.xls"), TemplateSheets{.ks6 = false});
    composer_test::write_template(folder.File("only-ks6.xls"),
                                  TemplateSheets{.requisites = false, .title = false});
    // The leading "\r" puts each missing-sheet fault on its own line. The sheet name follows the
    // opening quote, and title_note supplies the closing one.
    const std::string missing_sheet = "\r" + cp("Отсутствует обязательный лист шаблона'");
    const std::string title_note = cp("' - с форматированием титульного листа.");
    struct Case {
        std::string file;
        std::string error;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"", kHeading + cp("не задан или не существует. Задайте шаблон")},
             {folder.File("missing.xls"), kHeading + cp("не задан или не существует. Задайте шаблон")},
             {folder.File("upper.XLS"), kHeading + cp("не задан или не существует. Задайте шаблон")},
             {folder.File("garbage.xls"),
              wrong_template(cp("Недоступен файл шаблона:") + "\r" + folder.File("garbage.xls"))},
             {folder.File("no-requisites.xls"), wrong_template(missing_sheet + cp("Реквизиты"))},
             {folder.File("no-title.xls"), wrong_template(missing_sheet + cp("Титул") + title_note)},
             {folder.File("no-ks6.xls"), wrong_template(missing_sheet + cp("КС-6"))},
             {folder.File("only-ks6.xls"),
              wrong_template(missing_sheet + cp("Реквизиты") + missing_sheet + cp("Титул") + title_note)},
         }) {
        SCOPED_TRACE(c.file);
        xls::register_xls_workbook_io();
        TLargeKS6ToExcel composer;
        composer.SetTemplateFile(c.file);
        EXPECT_FALSE(composer.Execute(nullptr));
        EXPECT_EQ(composer.ErrorText(), c.error);
        // A template that was read and refused leaves no workbook behind.
        const bool read = c.error.find(cp("Неправильно")) != std::string::npos;
        EXPECT_EQ(composer.File().Workbook().Sheets().Count(), read ? 0 : 1);
    }
    // No case got as far as saving, so the first numbered name is still free.
    EXPECT_FALSE(platform::file_exists(folder.File("Объект1.xls")));
}

// An absolute path stays as given. A relative one, with or without a leading backslash, is looked
// up under OwnModuleFolder. A path to no file, or an empty path, resolves to "".
TEST(TemplateCheck, PathsResolveBesideTheLibrary) {
    const ScratchFolder folder;
    const std::string absolute = folder.File("t.xls");
    composer_test::write_template(absolute);
    // A folder of the test's own beside the program, which stands for the plug-in library here.
    const std::string beside = estimate::OwnModuleFolder() + "composer-test-templates";
    std::filesystem::create_directories(composer_test::native_of(beside));
    composer_test::write_template(beside + "\\" + cp("Шаблон.xls"));
    struct Case {
        std::string given;
        std::string resolved;
    };
    for (const Case& c : std::initializer_list<Case>{
             {absolute, absolute},
             {"\\composer-test-templates\\" + cp("Шаблон.xls"), beside + "\\" + cp("Шаблон.xls")},
             {"composer-test-templates\\" + cp("Шаблон.xls"), beside + "\\" + cp("Шаблон.xls")},
             {"\\composer-test-templates\\none.xls", ""},
             {"", ""},
         }) {
        SCOPED_TRACE(c.given);
        TLargeKS6ToExcel composer;
        composer.SetTemplateFile(c.given);
        EXPECT_EQ(composer.TemplateFile(), c.resolved);
    }
    // This folder lies outside the ScratchFolder, so the test removes it itself.
    std::filesystem::remove_all(composer_test::native_of(beside));
}

// SetUp writes the default template, configures the composer and runs one export. Each TEST_F then
// inspects that saved workbook; a failed run stops the test in SetUp.
class Composed : public ::testing::Test {
protected:
    void SetUp() override {
        composer_test::write_template(folder_.File("t.xls"));
        configure(composer_, folder_.File("t.xls"), estimate_);
        ASSERT_TRUE(composer_.Execute(nullptr)) << composer_.ErrorText();
    }
    // SheetByName is dereferenced unchecked, so Sheet is only for sheets the default template
    // holds.
    xls::TSheet& Sheet(std::string_view utf8) { return *composer_.File().Workbook().SheetByName(u(utf8)); }
    std::string Text(xls::TSheet& sheet, std::int32_t row, std::int32_t column) {
        const xls::TCell* cell = sheet.Cells().Find(row, column);
        return cell == nullptr ? "<none>" : cell->Value().ToText();
    }
    // The cell a name of the requisites sheet refers to, as "row,column".
    std::string NamedCell(std::string_view utf8) {
        const xls::TRange* range = Sheet("Реквизиты").Ranges().Find(u(utf8));
        if (range == nullptr || range->Count() != 1) return "<none>";
        return std::to_string(range->Rect(0).FirstRow) + "," + std::to_string(range->Rect(0).FirstCol);
    }

    ScratchFolder folder_;
    // Members initialise in declaration order, so folder_ exists before Estimate's constructor
    // uses it.
    Estimate estimate_{folder_};
    TLargeKS6ToExcel composer_;
};

// Rows 1-9 come from the act, the contract and the estimate's cost. Rows 10-13 are the requisites
// in order. Each row has its label in column 0, its value in column 1 and a name on the value
// cell.
TEST_F(Composed, RequisitesSheetIsRebuiltWithNames) {
    xls::TSheet& requisites = Sheet("Реквизиты");
    EXPECT_FALSE(requisites.Visible);
    struct Case {
        std::int32_t row;
        const char* label;
        const char* value;
        const char* name;
    };
    // From "№ 47-КР от 15.10.2023", the number is " 47-КР" with its leading space, and the date
    // gives 15, 10 and 2023.
    for (const Case& c : std::initializer_list<Case>{
             {1, "Акт №", "7", "Акт№"},
             {2, "Акт, месяц", "март", "АктМесяц"},
             {3, "Акт, год", "2024", "АктГод"},
             {4, "Акт, период", "01.03.2024-31.03.2024", "АктПериод"},
             {5, "Договор, номер", " 47-КР", "ДоговорНомер"},
             {6, "Договор, день", "15", "ДоговорДень"},
             {7, "Договор, месяц", "10", "ДоговорМесяц"},
             {8, "Договор, год", "2023", "ДоговорГод"},
             {9, "Сметная (договорная) стоимость", "1 234,50", "СметСтоимость"},
             {10, "Заказчик", "Управление \"Образование\"", "Заказчик"},
             {11, "Главный инженер проекта", "Иванов", "Главный_инженер_проекта"},
             {12, "Договор", "№ 47-КР от 15.10.2023", "Договор"},
             {13, "Ст. инж.-сметчик: ", "Петрова", "Ст_инжсметчик_"},
         }) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(Text(requisites, c.row, 0), cp(c.label));
        EXPECT_EQ(Text(requisites, c.row, 1), cp(c.value));
        EXPECT_EQ(NamedCell(c.name), std::to_string(c.row) + ",1");
    }
    EXPECT_EQ(Text(requisites, 0, 0), "");
    // The host's last requisites row is its own: the unnamed requisite before it is written, unnamed.
    EXPECT_EQ(Text(requisites, 14, 1), cp("без имени"));
    EXPECT_EQ(Text(requisites, 15, 1), "<none>");
    // The template's own name "Заказчик" (D21) gave way to the estimate's requisite.
    EXPECT_EQ(requisites.Ranges().Find(u("Заказчик"))->Rect(0).FirstRow, 10);
    // Counting by name shows the template's own "Заказчик" range is gone rather than kept beside
    // the new one.
    std::int32_t named = 0;
    for (std::int32_t i = 0; i < requisites.Ranges().Count(); ++i)
        named += requisites.Ranges().Items(i).Name() == u("Заказчик");
    EXPECT_EQ(named, 1);
}

// Identifiers typed by the host's users become valid names ("_" for what a name cannot hold, a leading
// "_" before a digit); one that still reads as a cell keeps its cell without a name, and the export
// goes on.
TEST(Requisites, IdentifiersAreMadeValidNamesOrLeftUnnamed) {
    const ScratchFolder folder;
    Estimate estimate(folder);
    estimate.document->SetRequisites({{cp("1С_код"), "100"},
                                      {cp("Сумма (руб)"), "200"},
                                      {"A1", "300"},
                                      {"R1C1", "400"},
                                      {cp("№ п/п"), "500"},
                                      {"", ""}});
    composer_test::write_template(folder.File("t.xls"));
    TLargeKS6ToExcel composer;
    configure(composer, folder.File("t.xls"), estimate);
    ASSERT_TRUE(composer.Execute(nullptr)) << composer.ErrorText();
    xls::TSheet& requisites = *composer.File().Workbook().SheetByName(u("Реквизиты"));
    struct Case {
        std::int32_t row;
        const char* value;
        const char* name;  // empty: no name
    };
    // "1С_код" starts with a digit and gets a leading "_"; spaces and brackets become "_". "A1"
    // and "R1C1" read as cells and stay unnamed. "№ п/п" gives "_№_п_п".
    for (const Case& c : std::initializer_list<Case>{{10, "100", "_1С_код"},
                                                     {11, "200", "Сумма__руб_"},
                                                     {12, "300", ""},
                                                     {13, "400", ""},
                                                     {14, "500", "_№_п_п"}}) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(requisites.Cells().Find(c.row, 1)->Value().ToText(), c.value);
        const xls::TRange* named = nullptr;
        for (std::int32_t i = 0; i < requisites.Ranges().Count(); ++i) {
            const xls::TRange& range = requisites.Ranges().Items(i);
            // A named single-rectangle range is matched to the row by its first row; the last
            // match found is kept.
            if (!range.Name().empty() && range.Count() == 1 && range.Rect(0).FirstRow == c.row)
                named = &range;
        }
        // An empty expected name means no named range may start on that row.
        if (*c.name == 0) {
            EXPECT_EQ(named, nullptr);
        } else {
            ASSERT_NE(named, nullptr);
            EXPECT_EQ(named->Name(), u(c.name));
        }
    }
    // Identifiers left unnamed do not stop the export: the workbook is still saved.
    EXPECT_TRUE(platform::file_exists(folder.File("Объект1.xls")));
}

// The first seven title cells in column 0 end up with no formula and a UTF-16 text value. Row 2
// shows "=A10+1" as plain text.
TEST_F(Composed, TitleFormulasBecomeTexts) {
    xls::TSheet& title = Sheet("Титул");
    const std::vector<std::string> shown = {cp("март"),
                                            cp("Акт № 7"),
                                            "=A10+1",
                                            cp("Управление \"Образование\""),
                                            cp("№ 47-КР от 15.10.2023"),
                                            cp("1 234,50 руб."),
                                            cp("A&B 2024")};
    for (std::size_t i = 0; i < shown.size(); ++i) {
        SCOPED_TRACE(i);
        const xls::TCell& cell = *title.Cells().Find(static_cast<std::int64_t>(i), 0);
        EXPECT_EQ(cell.Formula(), "");
        // The texts are UTF-16, so that a requisite keeps characters the code page lacks.
        EXPECT_EQ(cell.Value().Type(), xls::VarType::OleStr);
        EXPECT_EQ(cell.Value().ToText(), shown[i]);
    }
    // Row 9, outside those seven, still holds the number 41.
    EXPECT_EQ(title.Cells().Find(9, 0)->Value(), xls::Variant::FromDouble(41));
}

// The KS-6 sheet's left header uses Courier New italic at size 6. Its footer starts with the same
// codes and carries more text after them. Rows 0-3 and columns 0-1 repeat on every printed page,
// and the title sheet has no header.
TEST_F(Composed, HeaderFooterAndPrintTitles) {
    const xls::TPageSetup& page = Sheet("КС-6").PageSetup();
    EXPECT_EQ(page.HeaderLeft, u("&\"Courier New,курсив\"&6Программный комплекс \"Ривалон\""));
    EXPECT_TRUE(page.FooterLeft.starts_with(u("&\"Courier New,курсив\"&6")))
        << xls::from_utf16(page.FooterLeft);
    EXPECT_GT(page.FooterLeft.size(), u("&\"Courier New,курсив\"&6").size());
    EXPECT_EQ(page.TitleRowFirst, 0);
    EXPECT_EQ(page.TitleRowLast, 3);
    EXPECT_EQ(page.TitleColFirst, 0);
    EXPECT_EQ(page.TitleColLast, 1);
    EXPECT_EQ(Sheet("Титул").PageSetup().HeaderLeft, u"");
}

// A second composer on the same estimate finds Объект1.xls taken and saves as Объект2.xls.
TEST_F(Composed, RunsAreNumberedBesideTheEstimate) {
    EXPECT_EQ(composer_.OutputFileName(), folder_.File("Объект1.xls"));
    EXPECT_TRUE(platform::file_exists(folder_.File("Объект1.xls")));
    TLargeKS6ToExcel second;
    configure(second, folder_.File("t.xls"), estimate_);
    ASSERT_TRUE(second.Execute(nullptr)) << second.ErrorText();
    EXPECT_EQ(second.OutputFileName(), folder_.File("Объект2.xls"));
    EXPECT_TRUE(platform::file_exists(folder_.File("Объект2.xls")));
}

// Removing column NUMBER makes the build fail after the template check. Execute returns false with
// the table's own message, and no file is saved.
TEST(ComposerFailure, HostFailureAfterTheCheckIsAFalseResultWithItsReason) {
    const ScratchFolder folder;
    composer_test::write_template(folder.File("t.xls"));
    Estimate estimate(folder);
    TLargeKS6ToExcel composer;
    configure(composer, folder.File("t.xls"), estimate);
    auto table = composer_test::ks6_table({composer_test::position("a", 1, 1)});
    table->columns.erase("NUMBER");
    composer.SetResultTable(table);
    EXPECT_FALSE(composer.Execute(nullptr));
    EXPECT_EQ(composer.ErrorText(), "table KS6_TABLE: unknown column NUMBER");
    EXPECT_FALSE(platform::file_exists(folder.File("Объект1.xls")));
}

// A composer whose page sheet is none of the template's sheets still saves, and says why the page is
// missing.
TEST(ComposerFailure, MissingPageSheetIsReportedAndTheWorkbookSaved) {
    // OtherPage points the protected page_sheet_name_ at a sheet the template lacks. Execute still
    // saves, and ErrorText names the missing page.
    class OtherPage : public TLargeKS6ToExcel {
    public:
        OtherPage() { page_sheet_name_ = cp("Лист"); }
    };
    const ScratchFolder folder;
    composer_test::write_template(folder.File("t.xls"));
    Estimate estimate(folder);
    OtherPage composer;
    configure(composer, folder.File("t.xls"), estimate);
    EXPECT_TRUE(composer.Execute(nullptr));
    EXPECT_EQ(composer.ErrorText(), "ActiveSheetByPageNumCurrent = nil");
    EXPECT_TRUE(platform::file_exists(folder.File("Объект1.xls")));
}

// The act number a saved workbook carries on its requisites sheet.
std::string saved_act_number(const std::string& path) {
    xls::TXLSFile file;
    file.Open(xls::to_utf16(path));
    const xls::TSheet* requisites = file.Workbook().SheetByName(u("Реквизиты"));
    const xls::TCell* cell = requisites == nullptr ? nullptr : requisites->Cells().Find(1, 1);
    return cell == nullptr ? "<none>" : cell->Value().ToText();
}

// Two exports of one estimate race for the name Объект1.xls: the second chooses it after the first has
// chosen it and before the first has saved. The first must not replace the second's workbook.
TEST(SaveRace, AnExportThatFindsItsNameTakenSavesUnderTheNext) {
    // Racing takes the base class's chosen name, then runs the callback once; the callback exports
    // the second estimate. std::exchange clears the callback before calling it, so the later
    // OutputFileName call at the end does not export again.
    class Racing : public TLargeKS6ToExcel {
    public:
        explicit Racing(std::function<void()> meanwhile) : meanwhile_(std::move(meanwhile)) {}
        std::string OutputFileName() override {
            const std::string name = TLargeKS6ToExcel::OutputFileName();
            if (meanwhile_) std::exchange(meanwhile_, nullptr)();
            return name;
        }

    private:
        std::function<void()> meanwhile_;
    };
    const ScratchFolder folder;
    composer_test::write_template(folder.File("t.xls"));
    Estimate first_estimate(folder);
    Estimate second_estimate(folder);
    // Act 8 tells the second estimate's workbook apart from the first's act 7.
    second_estimate.act = second_estimate.document->AddAct("8", cp("апрель"), "2024", "");
    TLargeKS6ToExcel second;
    Racing first([&] {
        configure(second, folder.File("t.xls"), second_estimate);
        ASSERT_TRUE(second.Execute(nullptr)) << second.ErrorText();
    });
    configure(first, folder.File("t.xls"), first_estimate);
    // The first chose Объект1.xls before the second saved under it. The first ends up as
    // Объект2.xls, and Объект1.xls holds act 8, so the second's workbook was not replaced.
    ASSERT_TRUE(first.Execute(nullptr)) << first.ErrorText();
    EXPECT_EQ(second.OutputFileName(), folder.File("Объект1.xls"));
    EXPECT_EQ(first.OutputFileName(), folder.File("Объект2.xls"));
    EXPECT_EQ(saved_act_number(folder.File("Объект1.xls")), "8");
    EXPECT_EQ(saved_act_number(folder.File("Объект2.xls")), "7");
}

// Two estimators sharing one installation read its template at the same time.
TEST(SaveRace, ATemplateBeingReadElsewhereCanBeRead) {
    const ScratchFolder folder;
    composer_test::write_template(folder.File("t.xls"));
    Estimate estimate(folder);
    // other_reader keeps the template open through Execute, and the export must still read it.
    const auto other_reader = platform::open_docfile(xls::to_utf16(folder.File("t.xls")));
    TLargeKS6ToExcel composer;
    configure(composer, folder.File("t.xls"), estimate);
    EXPECT_TRUE(composer.Execute(nullptr)) << composer.ErrorText();
    EXPECT_EQ(saved_act_number(folder.File("Объект1.xls")), "7");
}

// A FIFO in the template's place would block the export for ever; it is refused as unreadable.
TEST(TemplateCheck, AFifoIsRefusedAsAnUnreadableTemplate) {
    const ScratchFolder folder;
    const std::string fifo = folder.File("t.xls");
    // The test stops unless mkfifo created the FIFO at the template's path.
    ASSERT_EQ(std::system(("mkfifo '" + platform::native_path(fifo) + "'").c_str()), 0);
    Estimate estimate(folder);
    TLargeKS6ToExcel composer;
    configure(composer, fifo, estimate);
    EXPECT_FALSE(composer.Execute(nullptr));
    EXPECT_EQ(composer.ErrorText(), wrong_template(cp("Недоступен файл шаблона:") + "\r" + fifo));
}

// A workbook that cannot be saved: the reason, with the system's cause, follows the heading, and nothing
// is left under the name.
TEST(ComposerFailure, AFailedSaveSaysWhy) {
    // Elsewhere skips numbering: it stores the given path in output_file_ and returns it. The
    // target lies in a "gone" folder that is never created, so saving fails.
    class Elsewhere : public TLargeKS6ToExcel {
    public:
        explicit Elsewhere(std::string name) : name_(std::move(name)) {}
        std::string OutputFileName() override { return output_file_ = name_; }

    private:
        std::string name_;
    };
    const ScratchFolder folder;
    composer_test::write_template(folder.File("t.xls"));
    Estimate estimate(folder);
    const std::string target = folder.File("gone") + "\\" + cp("Объект1.xls");
    Elsewhere composer(target);
    configure(composer, folder.File("t.xls"), estimate);
    EXPECT_FALSE(composer.Execute(nullptr));
    const std::string native = platform::native_path(target);
    // The cause names the native path and its parent folder, cut at the last '/', followed by the
    // system's reason.
    EXPECT_EQ(composer.ErrorText(),
              "Can not create a file\r" +
                  xls::from_utf16(platform::utf8_to_utf16(
                      "cannot write \"" + native + "\": no new file can be made in \"" +
                      native.substr(0, native.rfind('/')) + "\" (No such file or directory)")));
}

}  // namespace
