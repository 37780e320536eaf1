// The KS-6 collection over the simulated host: the formula texts of a table of estimates, and the sums
// the host evaluates from them.
#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include "estimate/ks6_collection.hpp"
#include "estimate/ks6_table.hpp"
#include "host_fixture.hpp"
#include "support/expect_error.hpp"

namespace {

using host_test::BoundHost;
using host_test::cp;
using nlohmann::json;

// Rows of the estimate every case starts from (index: what it shows).
//  0 section, level 1          5 return position (ESTFLAG 32), a name of three lines
//  1 position, volume 10       6 result line of section 1
//  2 position, ESTFLAG bit 0   7 section, level 2
//  3 position, volume 0        8 position, volume 4: numbering continues across sections
//  4 position, volume 0.5      9 a row of another kind (-2)
//                             10 result line of the estimate, level 0
json main_rows() {
    // The row kinds "section", "position", "result" and "other" become the kinds -1, 0, 1 and -2
    // of the KS-6 table, as the first test checks.
    return json::parse(R"([
      {"kind": "section", "level": 1, "caption": "Раздел 1. Земляные работы"},
      {"kind": "position", "fields": {"CYP": "ФЕР01-01-001-01", "ORIGINCYP": "01-01-001-01", "CYPNOTE": "п.1",
        "NAME": "Разработка грунта", "ED": "1000 м3", "ESTFLAG": 0, "VOLUME": 10, "VSEGO": 1000, "IPZ": 800}},
      {"kind": "position", "fields": {"CYP": "ФССЦ-1", "CYPNOTE": "п.2", "NAME": "Песок", "ED": "м3",
        "ESTFLAG": 1, "VOLUME": 3, "VSEGO": 30, "IPZ": 30}},
      {"kind": "position", "fields": {"CYP": "ФЕР01-02", "CYPNOTE": "п.3", "NAME": "Вывоз", "ED": "т",
        "ESTFLAG": 0, "VOLUME": 0, "VSEGO": 0, "IPZ": 0}},
      {"kind": "position", "fields": {"CYP": "ФЕР01-03", "CYPNOTE": "п.4", "NAME": "Планировка", "ED": "га",
        "ESTFLAG": 0, "VOLUME": 0.5, "VSEGO": 50, "IPZ": 40}},
      {"kind": "position", "fields": {"CYP": "ФЕР46-04", "CYPNOTE": "п.5", "NAME": "Демонтаж\nопор|ЛЭП",
        "ED": "шт", "ESTFLAG": 32, "VOLUME": 2, "VSEGO": 500, "IPZ": 400, "IVOZVRAT": -150}},
      {"kind": "result", "fields": {"CAPTION": "Итого по разделу 1", "PER": 0, "RESULT": 1430}},
      {"kind": "section", "level": 2, "caption": "Подраздел 1.1"},
      {"kind": "position", "fields": {"CYP": "ФЕР06-01", "NAME": "Бетон", "ED": "м3", "ESTFLAG": 0,
        "VOLUME": 4, "VSEGO": 4000, "IPZ": 3000}},
      {"kind": "other"},
      {"kind": "result", "level": 0, "fields": {"CAPTION": "Итого по смете", "RESULT": 5430.25}}
    ])");
}

// One act of the estimate. amounts maps a main-table row index to that row's fields in the act,
// and rows without an entry have no amounts in it.
struct Act {
    std::string id;
    int year;
    std::string month;
    std::map<int, json> amounts;  // row -> fields of the act
};

// Acts are written in the order given. The main table is table number 2 and act i becomes table 3
// + i, as the year and month lookups below show.
std::string estimate_json(const std::vector<Act>& acts) {
    json root = json::parse(std::string("{") + std::string(host_test::kEnvironment) + "}");
    root["file_name"] = "C:\\Сметы\\Школа.est";
    root["main_table"] = {{"rows", main_rows()}};
    root["acts"] = json::array();
    for (const Act& act : acts) {
        json rows = json::array();
        // Every act gets one entry per main-table row, null where it has none, so its row count
        // matches the main table's.
        for (int r = 0; r < static_cast<int>(main_rows().size()); ++r) {
            rows.push_back(act.amounts.count(r) != 0 ? act.amounts.at(r) : json());
        }
        root["acts"].push_back({{"id", act.id}, {"year", act.year}, {"month", act.month}, {"rows", rows}});
    }
    return root.dump();
}

// The KS-6 table after a run with the act of the given table number active.
struct Collected {
    // Members are destroyed in reverse order, so the cursor and the table go before BoundHost,
    // whose destructor releases the result tables and unbinds the host library.
    std::unique_ptr<BoundHost> host;
    std::shared_ptr<estimate::IQuarnOLETable> table;
    std::shared_ptr<estimate::IDataCursor> cursor;

    // Both readers move the shared cursor first, so each call leaves it on the row asked for.
    std::string Text(int row, std::string_view column) {
        cursor->GoTo(row);
        return cursor->FieldText(column).ToText();
    }
    // An empty value, which both "" and a bare "=" give, is returned as no value.
    std::optional<double> Value(int row, std::string_view column) {
        cursor->GoTo(row);
        const xls::Variant v = cursor->FieldValue(column);
        if (v.IsEmpty()) return std::nullopt;
        return v.ToNumber();
    }
};

Collected collect(const std::vector<Act>& acts, int active_number) {
    Collected c;
    c.host = std::make_unique<BoundHost>(estimate_json(acts));
    // The KS-6 table is built from the bound document with the given table number as the active
    // one.
    c.table = estimate::BuildResultTable(c.host->Document(), active_number, estimate::kKS6ResultKind);
    c.cursor = c.table->Cursor();
    return c;
}

json volume(double v) {
    return {{"VOLUME", v}};
}
json amounts(double v, double vsego, double ipz) {
    return {{"VOLUME", v}, {"VSEGO", vsego}, {"IPZ", ipz}};
}

// With no acts and the main table active, all 11 rows are copied. NUMBER counts positions with a
// nonzero volume and no ESTFLAG bit 0, and keeps running across headings. Each row takes the level
// of the latest heading, so the closing result line is level 2 even though its JSON says 0.
TEST(KS6Collection, CopiesRowsKindsLevelsAndNumbering) {
    Collected c = collect({}, 2);
    ASSERT_EQ(c.table->RowCount(), 11);
    struct Case {
        int row;
        int kind;
        int level;
        std::string number;  // NUMBER (or the caption of a heading)
        std::string cypnote;
    };
    for (const Case& k : std::initializer_list<Case>{
             {0, -1, 1, cp("Раздел 1. Земляные работы"), ""},
             {1, 0, 1, "1", cp("п.1")},
             {2, 0, 1, "", ""},          // ESTFLAG bit 0: no number, CYPNOTE emptied
             {3, 0, 1, "", ""},          // volume 0
             {4, 0, 1, "2", cp("п.4")},  // volume 0.5 counts
             {5, 0, 1, "3", cp("п.5")},
             {6, 1, 1, "", ""},
             {7, -1, 2, cp("Подраздел 1.1"), ""},
             {8, 0, 2, "4", ""},  // the numbering runs across headings
             {9, -2, 2, "", ""},  // a row of another kind leaves a gap row of its kind
             {10, 1, 2, "", ""}}) {
        SCOPED_TRACE(k.row);
        c.cursor->GoTo(k.row);
        EXPECT_EQ(c.cursor->RowKind(), k.kind);
        // A gap row of another kind has no level or fields to check.
        if (k.kind == -2) continue;
        EXPECT_EQ(c.cursor->Level(), k.level);
        if (k.kind == 1) continue;
        // Column 0 holds NUMBER on positions and the caption on headings.
        EXPECT_EQ(c.cursor->ValueAt(0).ToText(), k.number);
        if (k.kind == 0) {
            EXPECT_EQ(c.Text(k.row, "CYPNOTE"), k.cypnote);
        }
    }
    // Text columns hold text converted by cp, while the plain ASCII ORIGINCYP compares as it is.
    EXPECT_EQ(c.Text(1, "CYP"), cp("ФЕР01-01-001-01"));
    EXPECT_EQ(c.Text(1, "ORIGINCYP"), "01-01-001-01");
    EXPECT_EQ(c.Text(1, "ED"), cp("1000 м3"));
    EXPECT_EQ(c.Value(1, "VOLUME"), 10.0);
    EXPECT_EQ(c.Value(1, "VSEGO"), 1000.0);
    EXPECT_EQ(c.Value(10, "RESULT"), 5430.25);
    EXPECT_EQ(c.Text(10, "CAPTION"), cp("Итого по смете"));
}

TEST(KS6Collection, ReturnPositionNameAndAmounts) {
    Collected c = collect(
        {{"1", 2024, "март", {{5, {{"VOLUME", 1}, {"VSEGO", 250}, {"IPZ", 200}, {"IVOZVRAT", -75}}}}}}, 3);
    // The mark goes before the first line break; VSEGO and IPZ are the returned amount, in the
    // estimate and in every act.
    EXPECT_EQ(c.Text(5, "NAME"), cp("Демонтаж (возврат)\nопор|ЛЭП"));
    // Both columns hold the estimate's IVOZVRAT of -150, not the VSEGO of 500 or the IPZ of 400.
    EXPECT_EQ(c.Value(5, "VSEGO"), -150.0);
    EXPECT_EQ(c.Value(5, "IPZ"), -150.0);
    // The volume is not replaced: the act's VOLUME of 1 stays, while its VSEGO of 250 and IPZ of
    // 200 give way to its IVOZVRAT of -75.
    EXPECT_EQ(c.Text(5, "MARVOLUME"), "=1");
    EXPECT_EQ(c.Text(5, "MARVSEGO"), "=-75");
    EXPECT_EQ(c.Text(5, "MARIPZ"), "=-75");
}

// The mark goes before the first "|" or line break, or at the end of a name of one line; with
// "\r\n" it goes before the "\r". Each case builds an estimate of one row with no acts.
TEST(KS6Collection, ReturnMarkOnNamesOfOneLineAndAtABar) {
    struct Case {
        std::string name;
        std::string expected;
    };
    for (const Case& k : std::initializer_list<Case>{{"Опоры", "Опоры (возврат)"},
                                                     {"Опоры|ЛЭП", "Опоры (возврат)|ЛЭП"},
                                                     {"Опоры\r\nЛЭП", "Опоры (возврат)\r\nЛЭП"}}) {
        json root = json::parse(std::string("{") + std::string(host_test::kEnvironment) + "}");
        root["file_name"] = "x.est";
        root["main_table"] = {
            {"rows",
             {{{"kind", "position"}, {"fields", {{"NAME", k.name}, {"ESTFLAG", 33}, {"VOLUME", 1}}}}}}};
        root["acts"] = json::array();
        BoundHost bound(root.dump());
        auto table = estimate::BuildResultTable(bound.Document(), 2, 8);
        auto cursor = table->Cursor();
        cursor->GoTo(0);
        EXPECT_EQ(cursor->FieldText("NAME").ToText(), cp(k.expected));
        EXPECT_EQ(cursor->ValueAt(0).ToText(), "");  // ESTFLAG 33 has bit 0 too
    }
}

// Both acts fall in March 2024, and the second one (table 4) is active. A negative amount joins
// the text with its own minus sign, so 5 and -2 give "=5-2".
TEST(KS6Collection, SameMonthActsWithANegativeAmount) {
    Collected c = collect({{"1", 2024, "март", {{1, amounts(5, 500, 400)}}},
                           {"2", 2024, "март", {{1, amounts(-2, -200, -160)}}}},
                          4);
    EXPECT_EQ(c.Text(1, "MARVOLUME"), "=5-2");
    // On a position row, a YEAR column refers to the month columns of the active year that have
    // acts, which here is only MARVOLUME: 5 - 2 = 3.
    EXPECT_EQ(c.Text(1, "YEARVOLUME"), "=MARVOLUME");
    // CUR collects every act of the active act's month, so both March acts count, not only the
    // active one.
    EXPECT_EQ(c.Text(1, "CURVOLUME"), "=5-2");
    EXPECT_EQ(c.Text(1, "ALLTOCURVOLUME"), "=5-2");
    EXPECT_EQ(c.Text(1, "ALLVOLUME"), "=5-2");
    EXPECT_EQ(c.Text(1, "MARVSEGO"), "=500-200");
    EXPECT_EQ(c.Text(1, "MARALLVSEGO"), "=500-200");
    EXPECT_EQ(c.Value(1, "YEARVOLUME"), 3.0);
    EXPECT_EQ(c.Value(1, "YEARVSEGO"), 300.0);
    EXPECT_EQ(c.Value(1, "DECALLIPZ"), std::nullopt);  // no act of the year in December: cleared
    // A month with no act in the year is cleared to "". This differs from "=", which marks a month
    // whose acts have no amount for the row.
    EXPECT_EQ(c.Text(1, "FEBVOLUME"), "");
    EXPECT_EQ(c.Text(1, "FEBALLVSEGO"), "");
}

// ALL covers every act up to the end of the active act's year. ALLTOCUR stops at the active month.
// A month's ALL column covers every act up to that month, including the previous year's December.
TEST(KS6Collection, ActsAcrossYearsAndMonths) {
    // Active act: May 2024 (table 5). December 2023 is the previous year; August 2024 lies after the
    // active month; 2025 is skipped.
    Collected c = collect({{"1", 2023, "декабрь", {{1, amounts(1, 100, 80)}, {6, {{"RESULT", 100}}}}},
                           {"2", 2024, "январь", {{1, amounts(2, 200, 160)}, {6, {{"RESULT", 200}}}}},
                           {"3", 2024, "май", {{1, amounts(3, 300, 240)}, {6, {{"RESULT", 300}}}}},
                           {"4", 2024, "август", {{1, amounts(4.5, 450, 360)}, {6, {{"RESULT", 450}}}}},
                           {"5", 2025, "январь", {{1, amounts(9, 900, 720)}, {6, {{"RESULT", 900}}}}}},
                          5);
    struct Case {
        std::string column;
        std::string text;
        std::optional<double> value;
    };
    // Amounts are written with a decimal comma, as in "=4,5". YEARVOLUME is 2 + 3 + 4.5 = 9.5, and
    // YEARIPZ is 160 + 240 + 360 = 760.
    for (const Case& k : std::initializer_list<Case>{
             {"JANVOLUME", "=2", 2},
             {"MAYVOLUME", "=3", 3},
             {"AUGVOLUME", "=4,5", 4.5},
             {"DECVOLUME", "", std::nullopt},  // the previous year's act has no month column
             {"YEARVOLUME", "=JANVOLUME+MAYVOLUME+AUGVOLUME", 9.5},
             {"CURVOLUME", "=3", 3},
             {"ALLTOCURVOLUME", "=1+2+3", 6},
             {"ALLVOLUME", "=1+2+3+4,5", 10.5},
             {"JANALLVSEGO", "=100+200", 300},
             {"FEBALLVSEGO", "", std::nullopt},  // cleared: no act of the year in February
             {"MAYALLVSEGO", "=100+200+300", 600},
             {"AUGALLVSEGO", "=100+200+300+450", 1050},
             {"AUGALLIPZ", "=80+160+240+360", 840},
             {"YEARIPZ", "=JANIPZ+MAYIPZ+AUGIPZ", 760}}) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(c.Text(1, k.column), k.text);
        EXPECT_EQ(c.Value(1, k.column), k.value);
    }
    for (const Case& k : std::initializer_list<Case>{{"JANRESULT", "=200", 200},
                                                     {"DECRESULT", "", std::nullopt},
                                                     {"YEARRESULT", "=200+300+450", 950},
                                                     {"CURRESULT", "=300", 300},
                                                     {"ALLTOCURRESULT", "=100+200+300", 600},
                                                     {"ALLRESULT", "=100+200+300+450", 1050}}) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(c.Text(6, k.column), k.text);
        EXPECT_EQ(c.Value(6, k.column), k.value);
    }
    // A position without amounts in any act gets the bare "=" texts, which have no value.
    EXPECT_EQ(c.Text(8, "MAYVOLUME"), "=");
    EXPECT_EQ(c.Value(8, "MAYVOLUME"), std::nullopt);
}

// find(...) == 0 holds only for names that start with JAN, ALL, YEAR or CUR. With no acts, every
// such column stays empty text on position row 1.
TEST(KS6Collection, EmptyTableListGivesNoActs) {
    Collected c = collect({}, 2);
    for (const auto& column : estimate::KS6Columns(0)) {
        if (column.name.find("JAN") == 0 || column.name.find("ALL") == 0 || column.name.find("YEAR") == 0 ||
            column.name.find("CUR") == 0) {
            EXPECT_EQ(c.Text(1, column.name), "") << column.name;
        }
    }
}

// Columns built from acts take the precision of their base column in the main table: VOLUME's 4
// passes to JANVOLUME and ALLTOCURVOLUME, and RESULT's 3 to JANRESULT. NUMBER, ESTFLAG and OBJFLAG
// read 0 and NAME reads -1.
TEST(KS6Collection, PrecisionsFollowTheMainTable) {
    json root = json::parse(estimate_json({}));
    root["main_table"]["precisions"] = {{"VOLUME", 4}, {"VSEGO", 0},     {"IPZ", 1},   {"RESULT", 3},
                                        {"PER", 1},    {"GLOBALVOL", 5}, {"VOLED", -1}};
    BoundHost bound(root.dump());
    auto table = estimate::BuildResultTable(bound.Document(), 2, 8);
    struct Case {
        int part;
        std::string column;
        int precision;
    };
    for (const Case& k : std::initializer_list<Case>{{0, "VOLUME", 4},
                                                     {0, "JANVOLUME", 4},
                                                     {0, "ALLTOCURVOLUME", 4},
                                                     {0, "VSEGO", 0},
                                                     {0, "FEBALLVSEGO", 0},
                                                     {0, "YEARIPZ", 1},
                                                     {0, "NUMBER", 0},
                                                     {0, "ESTFLAG", 0},
                                                     {0, "NAME", -1},
                                                     {1, "PER", 1},
                                                     {1, "GLOBALVOL", 5},
                                                     {1, "VOLED", -1},
                                                     {1, "OBJFLAG", 0},
                                                     {1, "JANRESULT", 3},
                                                     {1, "ALLTOCURRESULT", 3}}) {
        SCOPED_TRACE(k.column);
        EXPECT_EQ(table->Precision(k.part, table->ColumnIndex(k.column, k.part)), k.precision);
    }
}

// The linked objects of the main table and of the act are taken before the build, and afterwards
// each must still point to the same object.
TEST(KS6Collection, LinkedObjectsAreRestored) {
    BoundHost bound(estimate_json({{"1", 2024, "март", {{1, volume(1)}}}}));
    const auto main_linked = bound.Document()->Main()->LinkedObject();
    const auto act_linked = bound.Document()->Acts()[0]->LinkedObject();
    ASSERT_NE(main_linked, nullptr);
    estimate::BuildResultTable(bound.Document(), 3, 8);
    EXPECT_EQ(bound.Document()->Main()->LinkedObject(), main_linked);
    EXPECT_EQ(bound.Document()->Acts()[0]->LinkedObject(), act_linked);
}

TEST(KS6Collection, FailuresOfYearAndMonthTexts) {
    {
        // An unrecognised month text forms column names the table does not have.
        BoundHost bound(estimate_json({{"1", 2024, "Март", {{1, volume(1)}}}}));
        // "Март" with a capital letter is not a recognised month, so it passes into the column
        // name unchanged and the lookup fails.
        EXPECT_HOST_ERROR(estimate::BuildResultTable(bound.Document(), 3, 8), estimate::kDispEUnknownName,
                          "Unknown column \"" + cp("Март") + "VOLUME\" in part 0 of table \"KS6_TABLE\"");
    }
    {
        json root = json::parse(estimate_json({{"1", 2024, "март", {}}}));
        // A year text that does not fit 32 bits stops the build with a range error that names the
        // table number.
        root["acts"][0]["year"] = "99999999999";
        BoundHost bound(root.dump());
        EXPECT_ERROR(estimate::BuildResultTable(bound.Document(), 3, 8), estimate::ERangeError,
                     "Range check error: YEAR \"99999999999\" of table 3 does not fit 32 bits");
    }
    {
        // A year that is no integer reads as 0: the act counts as one of a long past year.
        json root =
            json::parse(estimate_json({{"1", 2024, "март", {{1, volume(7)}}}, {"2", 2024, "май", {}}}));
        root["acts"][0]["year"] = "n/a";
        BoundHost bound(root.dump());
        auto table = estimate::BuildResultTable(bound.Document(), 4, 8);
        auto cursor = table->Cursor();
        cursor->GoTo(1);
        // The year-0 March act comes before the active May 2024 act (table 4), so it counts in
        // ALLTOCUR but fills no March column of the active year.
        EXPECT_EQ(cursor->FieldText("ALLTOCURVOLUME").ToText(), "=7");
        EXPECT_EQ(cursor->FieldText("MARVOLUME").ToText(), "");
    }
}

// Month texts map to three-letter codes. An empty month stays empty, and an unknown text passes
// through unchanged.
TEST(KS6Collection, MonthNumbersOfTableMonthCodes) {
    BoundHost bound(estimate_json(
        {{"1", 2024, "март", {}}, {"2", 2024, "май", {}}, {"3", 2024, "", {}}, {"4", 2024, "Sept.", {}}}));
    // The table definition is created before the collection reads it through CurrentResultTable.
    estimate::CreateResultTableDefinition(8);
    estimate::KS6Collection collection(bound.Document(), estimate::CurrentResultTable());
    // The first act is table 3, so acts "1" to "4" are tables 3 to 6.
    EXPECT_EQ(collection.TableMonthCode(3), "MAR");
    EXPECT_EQ(collection.TableMonthCode(4), "MAY");
    EXPECT_EQ(collection.TableMonthCode(5), "");
    EXPECT_EQ(collection.TableMonthCode(6), "Sept.");
    EXPECT_EQ(collection.TableYear(3), 2024);
    EXPECT_EQ(collection.TableYear(2), 0);  // the main table's row has no year
}

// An act without a month has no month column, so YEAR leaves it out, but ALL and ALLTOCUR count
// it, in list order, as "=2+1".
TEST(KS6Collection, ActWithoutMonthCountsOnlyInTheTotals) {
    Collected c = collect(
        {{"1", 2024, "", {{1, amounts(2, 20, 10)}}}, {"2", 2024, "март", {{1, amounts(1, 10, 5)}}}}, 4);
    EXPECT_EQ(c.Value(1, "VOLUME"), 10.0);  // the estimate's own column is left alone
    EXPECT_EQ(c.Text(1, "YEARVOLUME"), "=MARVOLUME");
    EXPECT_EQ(c.Text(1, "ALLVOLUME"), "=2+1");
    EXPECT_EQ(c.Text(1, "ALLTOCURVOLUME"), "=2+1");
}

}  // namespace

// Row 4 as an example: January has no amount for it and starts ALLVOLUME as "=", February appends
// "+2", and March leaves the text alone, so "=+2" evaluates to 2. Row 1's MARALLVSEGO is 500 - 200
// = 300.
TEST(KS6Collection, ActsWithoutAnAmountForARowLeaveItsTextsAsTheyAre) {
    // Row 1 has amounts in January and March only, row 4 in February only; March is active. An act
    // without an amount for a row starts the row's texts with "=" and leaves started texts alone.
    Collected c = collect({{"1", 2024, "январь", {{1, amounts(5, 500, 400)}}},
                           {"2", 2024, "февраль", {{4, amounts(2, 25, 20)}}},
                           {"3", 2024, "март", {{1, amounts(-2, -200, -160)}}}},
                          5);
    struct Case {
        int row;
        std::string column;
        std::string text;
        std::optional<double> value;
    };
    for (const Case& k : std::initializer_list<Case>{{1, "ALLVOLUME", "=5-2", 3},
                                                     {1, "FEBVOLUME", "=", std::nullopt},
                                                     {1, "FEBALLVSEGO", "=500", 500},
                                                     {1, "MARALLVSEGO", "=500-200", 300},
                                                     {1, "YEARVOLUME", "=JANVOLUME+FEBVOLUME+MARVOLUME", 3},
                                                     {4, "JANVOLUME", "=", std::nullopt},
                                                     {4, "ALLVOLUME", "=+2", 2},
                                                     {4, "FEBALLVSEGO", "=+25", 25},
                                                     {4, "MARALLVSEGO", "=+25", 25},
                                                     {4, "CURVOLUME", "=", std::nullopt}}) {
        SCOPED_TRACE(std::to_string(k.row) + " " + k.column);
        EXPECT_EQ(c.Text(k.row, k.column), k.text);
        EXPECT_EQ(c.Value(k.row, k.column), k.value);
    }
}
