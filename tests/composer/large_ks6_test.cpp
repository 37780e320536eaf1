// The sheet "КС-6" laid out from the result table: rows of each kind with the formats and merged areas
// of their example rows, both totals kinds, unit cost, tags, autofit against the template's widths,
// surplus columns and example rows removed, and the progress bar's stepping.
#include <gtest/gtest.h>

#include <limits>

#include "composer_fixture.hpp"
#include "ks6_table.hpp"
#include "platform/code_page.hpp"
#include "platform/files.hpp"
#include "xls/biff/workbook_io.hpp"

namespace {

using composer::TLargeKS6ToExcel;
using composer_test::cp;
using composer_test::FakeRow;
using composer_test::number;
using composer_test::ScratchFolder;
using composer_test::u;
using xls::Variant;

class RecordingProgress final : public composer::ProgressBar {
public:
    int Position() const override { return position; }
    int Max() const override { return 20; }
    void SetPosition(int value) override { position = value; }
    void StepIt() override {
        ++position;
        ++steps;
    }
    int position = 4;
    int steps = 0;
};

// The rows of the table and the sheet rows they land on once the example rows are gone.
std::vector<FakeRow> mixed_rows() {
    using namespace composer_test;
    return {
        section(cp("Раздел 1"), 1),                         // sheet row 4
        position(cp("Кладка"), 2, 100),                     // 5
        position(cp("Штукатурка"), 0, 50),                  // 6
        result(cp("Итого {*скрытое*}по разделу"), 1, 150),  // 7
        section(cp("Подраздел"), 2),                        // 8
        result(cp("Итого{*a*} по смете{*b*}"), 0, 40),      // 9
        other(-2),                                          // 10: empty
        result(cp("Всего"), 0, 1000),                       // 11
        other(5),                                           // 12: empty
    };
}

struct Options {
    bool show_unit_cost = true;
    composer_test::TemplateSheets sheets = {};
};

struct Built {
    explicit Built(const std::string& totals_kind, std::vector<FakeRow> rows = mixed_rows(),
                   composer::ProgressBar* progress = nullptr, Options options = {}) {
        composer_test::write_template(folder.File("t.xls"), options.sheets);
        xls::register_xls_workbook_io();
        document->file_name = folder.File("Объект.est");
        const auto act = document->AddAct("1", cp("январь"), "2024", "");
        document->main->last_result = number(1);
        document->SetRequisites({});
        table = composer_test::ks6_table(std::move(rows));
        composer.SetShowUnitCost(options.show_unit_cost);
        composer.SetTemplateFile(folder.File("t.xls"));
        composer.SetTotalsKind(totals_kind);
        composer.SetResultTable(table);
        composer.SetContext(document, act);
        saved = composer.Execute(progress);
    }
    xls::TSheet& Sheet() { return *composer.File().Workbook().SheetByName(u("КС-6")); }
    Variant Value(std::int32_t row, std::int32_t column) {
        const xls::TCell* cell = Sheet().Cells().Find(row, column);
        return cell == nullptr ? Variant() : cell->Value();
    }
    // The example row whose formats the cell shows (its own or, for a cell without a record, its row's):
    // example rows differ in their fill colour 10 + row.
    int ExampleOf(std::int32_t row, std::int32_t column) {
        return Sheet().Cells().Cell(row, column).FillColor() - 10;
    }
    bool MergedArea(std::int32_t row, std::int32_t first, std::int32_t last) {
        for (std::int32_t i = 0; i < Sheet().Ranges().Count(); ++i) {
            const xls::TRange& range = Sheet().Ranges().Items(i);
            for (std::int32_t k = 0; k < range.Count(); ++k) {
                const xls::TRangeRect& r = range.Rect(k);
                if (range.Merged() && r.FirstRow == row && r.LastRow == row && r.FirstCol == first &&
                    r.LastCol == last)
                    return true;
            }
        }
        return false;
    }

    ScratchFolder folder;
    std::shared_ptr<composer_test::FakeDocument> document = std::make_shared<composer_test::FakeDocument>();
    std::shared_ptr<composer_test::FakeTable> table;
    TLargeKS6ToExcel composer;
    bool saved = false;
};

TEST(KS6Sheet, RowsOfEachKindTakeTheirExampleRows) {
    Built built(cp("ВСЕГО"));
    ASSERT_TRUE(built.saved) << built.composer.ErrorText();
    EXPECT_EQ(built.Value(4, 0), Variant::FromString(cp("Раздел 1")));
    EXPECT_EQ(built.Value(8, 0), Variant::FromString(cp("Подраздел")));
    struct Case {
        std::int32_t row;
        int example;
    };
    for (const Case& c :
         std::initializer_list<Case>{{4, 4}, {5, 5}, {6, 5}, {7, 8}, {8, 7}, {9, 6}, {11, 10}}) {
        SCOPED_TRACE(c.row);
        for (std::int32_t column : {0, 7, 47}) EXPECT_EQ(built.ExampleOf(c.row, column), c.example);
    }
    // A result line also takes its example's row format.
    EXPECT_EQ(built.Sheet().Rows().Item(11).FillColor(), 20);
    // Rows of other kinds take a sheet row each and stay empty.
    for (std::int32_t row : {10, 12}) {
        for (std::int32_t column = 0; column <= 47; ++column)
            EXPECT_EQ(built.Sheet().Cells().Find(row, column), nullptr);
    }
    EXPECT_TRUE(built.MergedArea(4, 0, 47));
    EXPECT_TRUE(built.MergedArea(5, 2, 5));  // the example's adjacent areas 2-3 and 4-5 as one
    EXPECT_FALSE(built.MergedArea(5, 2, 3));
    EXPECT_TRUE(built.MergedArea(9, 2, 6));
    // The table's row count is asked before every row.
    EXPECT_GE(built.table->row_count_queries, 10);
}

TEST(KS6Sheet, PositionAndResultColumnsForBothTotalsKinds) {
    struct Case {
        const char* kind;
        double cost;  // column 7 of the first position
        double month_cost;
        double month_since_start;
        double year_cost;
        double total_cost;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"ВСЕГО", 100, 100, 300, 300, 500},
                                     {"ИПЗ", 99, 99, 299, 298, 498},
                                     {"всего", 99, 99, 299, 298, 498}}) {  // the test is exact
        SCOPED_TRACE(c.kind);
        Built built(cp(c.kind));
        ASSERT_TRUE(built.saved) << built.composer.ErrorText();
        EXPECT_EQ(built.Value(5, 0), Variant::FromString("1"));
        EXPECT_EQ(built.Value(6, 0), Variant::FromString("2"));
        EXPECT_EQ(built.Value(5, 1), Variant::FromString("9"));
        EXPECT_EQ(built.Value(5, 2), Variant::FromString(cp("Кладка")));
        EXPECT_EQ(built.Value(5, 3), Variant::FromString("FER-1 note"));
        EXPECT_EQ(built.Value(5, 4), Variant::FromString("m3"));
        EXPECT_EQ(built.Value(5, 5), number(2));
        EXPECT_EQ(built.Value(5, 6), Variant::FromCurrency(static_cast<std::int64_t>(c.cost / 2 * 10000)));
        EXPECT_EQ(built.Value(6, 6), Variant::FromString("0"));  // volume 0
        EXPECT_EQ(built.Value(5, 7), number(c.cost));
        EXPECT_EQ(built.Value(5, 8), number(1));  // January
        EXPECT_EQ(built.Value(5, 9), number(c.month_cost));
        EXPECT_EQ(built.Value(5, 10), number(c.month_since_start));
        EXPECT_EQ(built.Value(5, 14), number(2));   // March
        EXPECT_TRUE(built.Value(5, 11).IsEmpty());  // February: nothing in the table
        EXPECT_EQ(built.Value(5, 44), number(3));
        EXPECT_EQ(built.Value(5, 45), number(c.year_cost));
        EXPECT_EQ(built.Value(5, 46), number(4));
        EXPECT_EQ(built.Value(5, 47), number(c.total_cost));
        // Result lines: caption without its tags in column 2; the amounts are costs: the estimate's in 7,
        // each month's under the month's cost (9 + 3m), the year's under the year's cost (45), all acts'
        // under the cost since the start (47). The volume and since-the-start columns stay empty.
        EXPECT_EQ(built.Value(7, 2), Variant::FromString(cp("Итого по разделу")));
        EXPECT_EQ(built.Value(9, 2), Variant::FromString(cp("Итого по смете")));
        EXPECT_EQ(built.Value(7, 7), number(150));
        EXPECT_EQ(built.Value(7, 9), number(15));
        EXPECT_EQ(built.Value(7, 42), number(30));
        EXPECT_EQ(built.Value(7, 45), number(225));
        EXPECT_EQ(built.Value(7, 47), number(300));
        for (std::int32_t column : {8, 10, 41, 43, 44, 46})
            EXPECT_TRUE(built.Value(7, column).IsEmpty()) << column;
        EXPECT_TRUE(built.composer.ShowUnitCost());
    }
}

TEST(KS6Sheet, ExampleRowsAndSurplusColumnsAreGone) {
    Built built(cp("ВСЕГО"));
    ASSERT_TRUE(built.saved);
    xls::TSheet& sheet = built.Sheet();
    EXPECT_EQ(built.Value(0, 0), Variant::FromString("H0"));  // the heading stays
    // Nothing is left where the table did not reach: the example rows moved out with the deletion.
    for (std::int32_t row = 13; row <= 40; ++row) {
        for (std::int32_t column = 0; column <= 47; ++column)
            ASSERT_EQ(sheet.Cells().Find(row, column), nullptr) << row;
    }
    for (std::int32_t i = 0; i < sheet.Cells().Count(); ++i) EXPECT_LE(sheet.Cells().Items(i).Col(), 47);
    for (std::int32_t i = 0; i < sheet.Columns().Count(); ++i)
        EXPECT_LE(sheet.Columns().Items(i).Index(), 47);
    EXPECT_EQ(sheet.Cells().Find(2, 60), nullptr);
    EXPECT_FALSE(built.MergedArea(9, 0, 1));  // the merged area inside the example rows
    for (std::int32_t i = 0; i < sheet.Ranges().Count(); ++i) {
        const xls::TRange& range = sheet.Ranges().Items(i);
        for (std::int32_t k = 0; k < range.Count(); ++k) EXPECT_LE(range.Rect(k).LastRow, 12);
    }
}

TEST(KS6Sheet, AutofitKeepsTemplateWidthsAsTheLeast) {
    Built built(cp("ВСЕГО"));
    ASSERT_TRUE(built.saved);
    const auto& widths = built.composer.TemplateWidths();
    EXPECT_EQ(widths[composer_test::kWideTemplateColumn], composer_test::kWideTemplateWidth);
    EXPECT_EQ(widths[composer_test::kNarrowTemplateColumn], composer_test::kNarrowTemplateWidth);
    xls::TColumns& columns = built.Sheet().Columns();
    // Short names: autofit narrowed the wide column, and the template's width came back.
    EXPECT_EQ(columns.Item(composer_test::kWideTemplateColumn).SizePx(), composer_test::kWideTemplateWidth);
    // Amounts need more than 20 pixels: the narrow column keeps its new width.
    EXPECT_GT(columns.Item(composer_test::kNarrowTemplateColumn).SizePx(),
              composer_test::kNarrowTemplateWidth);
    for (std::int32_t i = 0; i < 47; ++i)
        EXPECT_GE(columns.Item(i).SizePx(), widths[static_cast<std::size_t>(i)]) << i;
}

TEST(KS6Sheet, RowsOfSeveralLinesAreMadeTallEnough) {
    using namespace composer_test;
    std::vector<FakeRow> rows = {position(cp("Кладка"), 2, 100),
                                 position(cp("Лом черных металлов (возврат)\nот демонтажа"), 2, 100),
                                 position(cp("Первая\r\nвторая\nтретья"), 2, 100)};
    Built built(cp("ВСЕГО"), rows);
    ASSERT_TRUE(built.saved) << built.composer.ErrorText();
    xls::TSheet& sheet = built.Sheet();
    const xls::TCell& cell = sheet.Cells().Cell(5, 2);
    const int line =
        sheet.Context().Fonts->MeasureText(u("Лом"), static_cast<std::int32_t>(cell.XF().FontIndex)).height;
    ASSERT_GT(line, 0);
    // A row of one line keeps the height it had; rows of two and three lines get room for every line.
    EXPECT_FALSE(sheet.Rows().Exists(4) && sheet.Rows().Item(4).CustomSize());
    const std::int32_t two = sheet.Rows().Item(5).HeightPx();
    const std::int32_t three = sheet.Rows().Item(6).HeightPx();
    EXPECT_GE(two, 2 * line);
    EXPECT_GE(three, 3 * line);
    EXPECT_GT(three, two);
    EXPECT_TRUE(sheet.Rows().Item(5).CustomSize());
}

TEST(KS6Sheet, AValueTheSheetCannotShowFailsWithItsReason) {
    using namespace composer_test;
    struct Case {
        FakeRow row;
        std::string error;
    };
    FakeRow huge = position("p", 1e308, 100);
    FakeRow infinite = position("p", 2, 100);
    infinite.fields["VSEGO"] = number(std::numeric_limits<double>::infinity());
    for (const Case& c : std::initializer_list<Case>{
             {huge,
              "Row 1 of the KS-6 table, column F: the number 1E308 is beyond the largest a sheet shows "
              "(9,99999999999999E+307)"},
             {infinite,
              "Row 1 of the KS-6 table, column H: the number INF is beyond the largest a sheet "
              "shows (9,99999999999999E+307)"},
             {position(std::string(65536, 'a'), 2, 100),
              "Row 1 of the KS-6 table, column C: a text of 65536 characters is longer than a cell holds "
              "(65535)"}}) {
        SCOPED_TRACE(c.error);
        Built built(cp("ВСЕГО"), {section("s", 1), c.row});
        EXPECT_FALSE(built.saved);
        EXPECT_EQ(built.composer.ErrorText(), c.error);
    }
}

TEST(KS6Sheet, ProgressStepsOverTheRows) {
    struct Case {
        std::size_t positions;
        int steps;  // by the composer: two, one for the page, then one per table row up to max - 2
        int position_after;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 3, 17}, {11, 3 + 11, 28}, {22, 3 + 11, 28}}) {
        SCOPED_TRACE(c.positions);
        std::vector<FakeRow> rows(c.positions, composer_test::position("p", 1, 1));
        RecordingProgress progress;
        Built built(cp("ВСЕГО"), rows, &progress);
        ASSERT_TRUE(built.saved) << built.composer.ErrorText();
        EXPECT_EQ(progress.steps, c.steps);
        EXPECT_EQ(progress.position, c.position_after);  // PageDone adds 10
    }
}

TEST(KS6Sheet, UnitCostSwitchEmptiesItsColumnOnly) {
    for (const bool show : {true, false}) {
        SCOPED_TRACE(show);
        Built built(cp("ВСЕГО"), mixed_rows(), nullptr, Options{.show_unit_cost = show});
        ASSERT_TRUE(built.saved) << built.composer.ErrorText();
        EXPECT_EQ(built.Value(5, 6).IsEmpty(), !show);
        EXPECT_EQ(built.Value(6, 6).IsEmpty(), !show);
        // The column keeps its format and its neighbours their values.
        EXPECT_EQ(built.ExampleOf(5, 6), 5);
        EXPECT_EQ(built.Value(5, 5), number(2));
        EXPECT_EQ(built.Value(5, 7), number(100));
    }
}

TEST(KS6Sheet, ATemplateWhoseRowsMovedIsRefusedBeforeTheBuild) {
    const std::string heading =
        cp("Шаблон события \"PlugIn\": \r'Акт по ф. КС-6, создание и экспорт в MS Excel за год активного "
           "Акта'\r\rНеправильно задан шаблон. \r\r");
    const std::string closing = cp("\r\r. Выберете правильный шаблон или переустановите \"PlugIn\".");
    struct Case {
        std::int32_t number_row;
        std::string fault;
    };
    for (const Case& c : std::initializer_list<Case>{
             {4,
              "Лист \"КС-6\": номера столбцов 1-48 стоят в строке 5, а должны стоять в строке 4: над ними "
              "вставлены строки, и строки-образцы 5-20 сдвинуты."},
             {2,
              "Лист \"КС-6\": номера столбцов 1-48 стоят в строке 3, а должны стоять в строке 4: над ними "
              "удалены строки, и строки-образцы 5-20 сдвинуты."},
             {-1,
              "Лист \"КС-6\": в строке 4 нет номеров столбцов 1-48 (в ячейке A4: \"\"): шапка и "
              "строки-образцы 5-20 не на своих местах."}}) {
        SCOPED_TRACE(c.number_row);
        Options options;
        options.sheets.number_row = c.number_row;
        Built built(cp("ВСЕГО"), mixed_rows(), nullptr, options);
        EXPECT_FALSE(built.saved);
        EXPECT_EQ(built.composer.ErrorText(), heading + cp(c.fault) + closing);
        // Nothing was built or written: the workbook is cleared, and no file is beside the estimate.
        EXPECT_EQ(built.composer.File().Workbook().Sheets().Count(), 0);
        EXPECT_FALSE(platform::file_exists(built.folder.File("Объект1.xls")));
    }
}

TEST(KS6Sheet, AColumnThatWrapsKeepsItsWidthAndItsRowsGrow) {
    using namespace composer_test;
    std::string words;
    for (int i = 0; i < 80; ++i) words += "word" + std::to_string(i) + " ";
    Options options;
    options.sheets.wrap_names = true;
    options.sheets.merge_position = false;
    Built built(cp("ВСЕГО"), {position(cp("Кладка"), 2, 100), position(words, 2, 100)}, nullptr, options);
    ASSERT_TRUE(built.saved) << built.composer.ErrorText();
    xls::TSheet& sheet = built.Sheet();
    EXPECT_EQ(sheet.Columns().Item(kWideTemplateColumn).SizePx(), kWideTemplateWidth);
    const int line = sheet.Context().Fonts->MeasureText(u("word"), 0).height;
    const std::int32_t lines_needed =
        sheet.Context().Fonts->RichTextExtent(platform::utf8_to_utf16(words), 0, "", 0) / kWideTemplateWidth;
    EXPECT_GE(sheet.Rows().Item(5).HeightPx(), lines_needed * line);
    EXPECT_FALSE(sheet.Rows().Exists(4) && sheet.Rows().Item(4).CustomSize());
    // Without the wrap the column is widened to the name instead.
    options.sheets.wrap_names = false;
    Built unwrapped(cp("ВСЕГО"), {position(words, 2, 100)}, nullptr, options);
    ASSERT_TRUE(unwrapped.saved);
    EXPECT_GT(unwrapped.Sheet().Columns().Item(kWideTemplateColumn).SizePx(), 2 * kWideTemplateWidth);
}

TEST(KS6Sheet, MoreRowsThanTheSheetTakesAreRefusedAtOnce) {
    EXPECT_NO_THROW(composer::CheckKS6RowCount(65516));
    try {
        composer::CheckKS6RowCount(65537);
        ADD_FAILURE() << "no exception";
    } catch (const composer::ETooManyRows& e) {
        EXPECT_STREQ(
            e.what(),
            "The estimate has 65537 rows; a KS-6 sheet takes at most 65516 (a sheet holds 65536 rows, "
            "and the template's heading and example rows take 20)");
    }
}

}  // namespace
