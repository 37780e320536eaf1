// The JSON estimate loader: what a valid file gives the host, and the refusal of malformed files with a
// message naming the place.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>

#include "host_fixture.hpp"
#include "support/expect_error.hpp"

namespace {

using host_test::cp;

// The main table has four rows in order: section, position, other (code -3) and result. The act's
// rows pair with them by index: null for the section, amounts for the position, an empty object
// for the other row and RESULT for the result line. Each malformed case below edits one piece of
// this text.
constexpr std::string_view kValid = R"({
  "file_name": "Смета 5.est",
  "environment": {"server_computer": "SRV", "books_path": "books", "rejected_books": ["OLD.BKW"]},
  "main_table": {"precisions": {"VOLUME": 4},
    "rows": [{"kind": "section", "level": 1, "caption": "Раздел"},
             {"kind": "position", "fields": {"NAME": "Кладка", "VOLUME": 1.5, "ESTFLAG": 0}},
             {"kind": "other", "code": -3},
             {"kind": "result", "fields": {"CAPTION": "Итого", "RESULT": 10}}]},
  "acts": [{"id": 7, "year": "2024", "month": "март", "period": "03.2024",
            "rows": [null, {"VOLUME": 0.5}, {}, {"RESULT": 5}]}],
  "requisites": [{"id": "Договор", "value": "№ 1"}]
})";

TEST(EstimateJson, ValidEstimate) {
    // With a base folder given, the relative books_path and file_name are joined to it with a
    // backslash.
    const host::SimulatedEstimate e = host::ParseEstimate(kValid, "t.json", "C:\\est");
    EXPECT_EQ(e.environment.server_computer, "SRV");
    EXPECT_EQ(e.environment.books_path, "C:\\est\\books");
    ASSERT_EQ(e.environment.rejected_books.size(), 1u);
    auto& doc = *e.document;
    EXPECT_EQ(doc.FileName().ToText(), cp("C:\\est\\Смета 5.est"));
    // The main table sits at index 14, and the first act, table number 3, comes right after it at
    // 15.
    EXPECT_EQ(doc.TableIndex("MAIN_TABLE"), 14);
    EXPECT_EQ(doc.TableAt(14), doc.MainTable());
    EXPECT_EQ(doc.TableAt(15), doc.TableByNumber(3));
    EXPECT_EQ(doc.TableByNumber(3)->TableIndex(), 15);
    auto main = doc.MainTable();
    EXPECT_EQ(main->RowCount(), 4);
    // Precision reads part 0's VOLUME column, which main_table.precisions sets to 4.
    EXPECT_EQ(main->Precision(0, main->ColumnIndex("VOLUME", 0)), 4);
    auto cursor = main->Cursor();
    cursor->GoTo(2);
    // Row 2 was given as kind other with code -3, and RowKind returns that code.
    EXPECT_EQ(cursor->RowKind(), -3);
    cursor->GoTo(1);
    // The position in row 1, under the level-1 section, reports level 1.
    EXPECT_EQ(cursor->Level(), 1);
    EXPECT_EQ(cursor->FieldText("NAME").ToText(), cp("Кладка"));
    auto act = doc.TableByNumber(3)->Cursor();
    act->GoTo(1);
    EXPECT_EQ(act->FieldValue("VOLUME").ToNumber(), 0.5);
    EXPECT_EQ(act->FieldText("NAME").ToText(), cp("Кладка"));  // an act's row is the estimate's row
    act->GoTo(3);
    EXPECT_EQ(act->FieldValue("RESULT").ToNumber(), 5.0);
    auto list = doc.TableList();
    ASSERT_EQ(list->RowCount(), 2);  // row 0 describes the main table, row k-2 table k
    auto list_cursor = list->Cursor();
    list_cursor->GoTo(1);
    // year was given as a text and stays "2024"; id was the integer 7 and reads back as the text
    // "7".
    EXPECT_EQ(list_cursor->FieldText("YEAR").ToText(), "2024");
    EXPECT_EQ(list_cursor->FieldText("MON").ToText(), cp("март"));
    EXPECT_EQ(list_cursor->FieldText("ID").ToText(), "7");
    EXPECT_EQ(list_cursor->FieldText("PER").ToText(), "03.2024");
    // 10 is the RESULT of the only result line.
    EXPECT_EQ(main->Evaluate("=LAST(RESULT)", 2).ToNumber(), 10.0);
    auto requisites = doc.RequisitesTable()->Cursor();
    requisites->GoTo(0);
    EXPECT_EQ(requisites->FieldText("ID").ToText(), cp("Договор"));
    // The host's own row closes the table, after every requisite of the file.
    ASSERT_EQ(doc.RequisitesTable()->RowCount(), 2);
    requisites->GoTo(1);
    // The host's row holds empty texts in ID and VALUE.
    EXPECT_EQ(requisites->FieldText("ID").ToText(), "");
    EXPECT_EQ(requisites->FieldText("VALUE").ToText(), "");
}

TEST(EstimateJson, WithoutRequisitesTheTableHoldsTheHostsRowOnly) {
    std::string text(kValid);
    // The cut starts at the comma before "requisites" and ends just before the final closing
    // brace, so the object stays closed and valid.
    const std::size_t at = text.find(",\n  \"requisites\"");
    ASSERT_NE(at, std::string::npos);
    text.erase(at, text.rfind('}') - at);
    // An empty base folder leaves the paths as written.
    const host::SimulatedEstimate e = host::ParseEstimate(text, "t.json", "");
    EXPECT_EQ(e.document->RequisitesTable()->RowCount(), 1);
}

TEST(EstimateJson, NumbersOutOfRangeAreRefusedNamingThePlace) {
    struct Case {
        std::string from, to;
        std::string message;
    };
    // A 400-digit integer; with its minus sign the text is 401 characters long, and the message
    // cuts it and gives that length.
    const std::string digits(400, '9');
    // Each case replaces one value. 1e309, 5e400 and 1e999 overflow a double. 18446744073709551615
    // and 9223372036854775808 exceed the largest signed 64-bit integer. 4294967297 is 2^32 + 1,
    // which a 32-bit cut would turn into the valid level 1, and it is refused all the same. Row 0
    // of the act belongs to a section, yet the range error is the one reported.
    for (const Case& c : std::initializer_list<Case>{
             {"\"VOLUME\": 1.5", "\"VOLUME\": 1e309",
              "t.json: main_table.rows[1].fields.VOLUME: the number 1e309 is out of the range of a number"},
             {"\"VOLUME\": 1.5", "\"VOLUME\": -" + digits,
              "t.json: main_table.rows[1].fields.VOLUME: the number -99999999999999999999999... (401 "
              "characters) is out of the range of a number"},
             {"{\"RESULT\": 5}]", "{\"RESULT\": 5e400}]",
              "t.json: acts[0].rows[3].RESULT: the number 5e400 is out of the range of a number"},
             {"[null, {\"VOLUME\": 0.5}", "[1e999, {\"VOLUME\": 0.5}",
              "t.json: acts[0].rows[0]: the number 1e999 is out of the range of a number"},
             {"\"year\": \"2024\"", "\"year\": 18446744073709551615",
              "t.json: acts[0].year: expected an integer from -9223372036854775808 to 9223372036854775807, "
              "found 18446744073709551615"},
             {"\"id\": 7", "\"id\": 9223372036854775808",
              "t.json: acts[0].id: expected an integer from -9223372036854775808 to 9223372036854775807, "
              "found 9223372036854775808"},
             {"{\"VOLUME\": 4}", "{\"VOLUME\": 18446744073709551615}",
              "t.json: main_table.precisions.VOLUME: expected an integer from -1 to 15, found "
              "18446744073709551615"},
             {"\"level\": 1,", "\"level\": 4294967297,",
              "t.json: main_table.rows[0].level: expected an integer from 1 to 100, found 4294967297"}}) {
        std::string text(kValid);
        const std::size_t at = text.find(c.from);
        // The assert stops the case if kValid no longer holds the text to replace, instead of
        // testing an unchanged document.
        ASSERT_NE(at, std::string::npos) << c.from;
        // Only the first occurrence is replaced.
        text.replace(at, c.from.size(), c.to);
        // Only the first 60 characters go to the trace, since one replacement holds 400 digits.
        SCOPED_TRACE(c.to.substr(0, 60));
        EXPECT_ERROR(host::ParseEstimate(text, "t.json", ""), host::EEstimateFileError, c.message);
    }
    // The largest integers that fit are kept as they are written.
    std::string text(kValid);
    // 14 is the length of "year": "2024" with its quotes; 9223372036854775807 is the largest
    // signed 64-bit integer.
    text.replace(text.find("\"year\": \"2024\""), 14, "\"year\": 9223372036854775807");
    const host::SimulatedEstimate e = host::ParseEstimate(text, "t.json", "");
    auto list = e.document->TableList()->Cursor();
    list->GoTo(1);
    // The digits come back exactly, where passing through a double would round this value.
    EXPECT_EQ(list->FieldText("YEAR").ToText(), "9223372036854775807");
}

TEST(EstimateJson, MalformedFilesAreRefusedNamingThePlace) {
    struct Case {
        std::string from, to;  // a change to the valid text
        std::string message;
    };
    // One edit per case. An unclosed array or object gives the parser's line and column. The rest
    // name the path of the value: missing or twice-given fields (even with the same value), wrong
    // types, unknown columns, a level outside 1 to 100, a kind outside the four names, an other
    // row coded -1, 0 or 1, an act whose row count differs from the main table's, amounts on a
    // section or other row, an act column outside the five allowed, and a 100-byte field name
    // shown as its first 64 bytes and its length.
    for (const Case& c : std::initializer_list<Case>{
             {"\"acts\": [", "\"acts\": [[",
              "t.json: not valid JSON: parse error at line 11, column 15: syntax error while parsing array - "
              "unexpected ':'; expected ']'"},
             {"\"file_name\": \"Смета 5.est\",", "",
              "t.json: the estimate: the field \"file_name\" is missing"},
             {"\"server_computer\": \"SRV\", ", "",
              "t.json: environment: the field \"server_computer\" is missing"},
             {"\"VOLUME\": 1.5", "\"VOLUME\": [1]",
              "t.json: main_table.rows[1].fields.VOLUME: expected a number or a text, found an array"},
             {"\"NAME\": \"Кладка\"", "\"NAME\": 5",
              "t.json: main_table.rows[1].fields.NAME: expected a text, found a number"},
             {"\"NAME\": \"Кладка\"", "\"NAMES\": \"x\"",
              "t.json: main_table.rows[1].fields.NAMES: is not a column of a position"},
             {"\"level\": 1,", "\"level\": 0,",
              "t.json: main_table.rows[0].level: expected an integer from 1 to 100, found 0"},
             {"\"kind\": \"other\", \"code\": -3", "\"kind\": \"page\"",
              "t.json: main_table.rows[2].kind: expected \"section\", \"position\", \"result\" or \"other\", "
              "found \"page\""},
             {"\"code\": -3", "\"code\": 1",
              "t.json: main_table.rows[2].code: codes -1, 0 and 1 are sections, positions and result lines"},
             {"[null, {\"VOLUME\": 0.5}, {}, {\"RESULT\": 5}]", "[null, {\"VOLUME\": 0.5}, {}]",
              "t.json: acts[0].rows: 3 rows, the main table has 4"},
             {"[null, {\"VOLUME\": 0.5}", "[{\"VOLUME\": 1}, {\"VOLUME\": 0.5}",
              "t.json: acts[0].rows[0]: row 0 of the main table is a section heading and takes no amounts"},
             {"{}, {\"RESULT\": 5}", "{\"VOLUME\": 1}, {\"RESULT\": 5}",
              "t.json: acts[0].rows[2]: row 2 of the main table is a row of another kind and takes no "
              "amounts"},
             {"{\"RESULT\": 5}]", "{\"VOLUME\": 5}]",
              "t.json: acts[0].rows[3].VOLUME: is not a column of a result line"},
             {"{\"VOLUME\": 0.5}", "{\"NAME\": \"x\"}",
              "t.json: acts[0].rows[1].NAME: an act holds only VOLUME, VSEGO, IPZ, IVOZVRAT and RESULT"},
             {"\"year\": \"2024\"", "\"year\": 2024.5",
              "t.json: acts[0].year: expected a text or an integer, found a number"},
             {"\"month\": \"март\", ", "", "t.json: acts[0]: the field \"month\" is missing"},
             {"\"period\"", "\"perod\"", "t.json: acts[0].perod: is not a field of acts[0]"},
             {"\"period\"", "\"" + std::string(100, 'p') + "\"",
              "t.json: acts[0]." + std::string(64, 'p') + "... (100 bytes): is not a field of acts[0]"},
             {"\"month\": \"март\", ", "\"month\": \"март\", \"month\": \"май\", ",
              "t.json: acts[0].month: is given twice"},
             {"\"level\": 1,", "\"level\": 1, \"level\": 1,",
              "t.json: main_table.rows[0].level: is given twice"},
             {"{\"VOLUME\": 4}", "{\"WIDTH\": 4}",
              "t.json: main_table.precisions.WIDTH: is not a column of the estimate"},
             {"\"acts\": [", "\"acts\": {\"a\": [",
              "t.json: not valid JSON: parse error at line 12, column 2: syntax error while parsing object - "
              "unexpected end of input; expected '}'"},
             {"\"rejected_books\": [\"OLD.BKW\"]", "\"rejected_books\": \"OLD.BKW\"",
              "t.json: environment.rejected_books: expected an array, found a text"}}) {
        std::string text(kValid);
        const std::size_t at = text.find(c.from);
        ASSERT_NE(at, std::string::npos) << c.from;
        text.replace(at, c.from.size(), c.to);
        // The whole edited text goes to the trace, so that the parser's line and column can be
        // checked against it.
        SCOPED_TRACE(text);
        EXPECT_ERROR(host::ParseEstimate(text, "t.json", ""), host::EEstimateFileError, c.message);
    }
}

TEST(EstimateJson, AFileThatCannotBeReadSaysWhy) {
    // A file that cannot be opened gets the system's reason appended; a folder is refused with a
    // message of its own.
    EXPECT_ERROR(host::LoadEstimateFile("/nonexistent/estimate.json"), host::EEstimateFileError,
                 "/nonexistent/estimate.json: the file cannot be opened: No such file or directory");
    const std::string folder = std::filesystem::temp_directory_path().string();
    EXPECT_ERROR(host::LoadEstimateFile(folder), host::EEstimateFileError,
                 folder + ": is a folder, not an estimate file");
}

// Section captions, position fields, act periods and requisite values keep characters such as Ø,
// ≤, ³ and ×; the cursors return them as the same wide texts, and nothing is reported lost.
TEST(EstimateJson, TextsKeepCharactersTheCodePageLacks) {
    const host::SimulatedEstimate e = host::ParseEstimate(
        R"({"file_name": "x.est", "environment": {"server_computer": "S", "books_path": "b"},
            "main_table": {"rows": [{"kind": "section", "level": 1, "caption": "Трубы Ø57"},
                                    {"kind": "position", "fields": {"NAME": "Бетон ≤ B25", "ED": "м³"}}]},
            "acts": [{"id": "1", "year": 2024, "month": "май", "period": "май ×", "rows": [null, null]}],
            "requisites": [{"id": "Объект", "value": "1000 м³"}]})",
        "t.json", "");
    const auto cursor = e.document->MainTable()->Cursor();
    cursor->GoTo(0);
    EXPECT_EQ(cursor->ValueAt(0), xls::Variant::FromOleStr(u"Трубы Ø57"));
    cursor->GoTo(1);
    EXPECT_EQ(cursor->FieldValue("ED"), xls::Variant::FromOleStr(u"м³"));
    EXPECT_EQ(cursor->FieldText("NAME"), xls::Variant::FromOleStr(u"Бетон ≤ B25"));
    const auto list = e.document->TableList()->Cursor();
    list->GoTo(1);
    EXPECT_EQ(list->FieldText("PER"), xls::Variant::FromOleStr(u"май ×"));
    const auto requisites = e.document->RequisitesTable()->Cursor();
    requisites->GoTo(0);
    EXPECT_EQ(requisites->FieldText("VALUE"), xls::Variant::FromOleStr(u"1000 м³"));
    EXPECT_TRUE(e.lost_characters.empty());
}

TEST(EstimateJson, FieldsInTheCodePageNameTheCharactersTheyLost) {
    // file_name, an act's id and a requisite's id are turned into the code page, and every
    // character the code page lacks is reported under its field's path, in the order the
    // characters appear.
    const host::SimulatedEstimate e = host::ParseEstimate(
        R"({"file_name": "Труба Ø57.est", "environment": {"server_computer": "S", "books_path": "b"},
            "main_table": {"rows": []},
            "acts": [{"id": "1×2×", "year": 2024, "month": "май", "rows": []}],
            "requisites": [{"id": "Объём м³ ≤", "value": "м³"}]})",
        "t.json", "");
    // The list runs acts, requisites, file_name, not the order of the file.
    EXPECT_EQ(e.lost_characters,
              (std::vector<std::string>{"acts[0].id: ×", "requisites[0].id: ³≤", "file_name: Ø"}));
    const auto requisites = e.document->RequisitesTable()->Cursor();
    requisites->GoTo(0);
    // "м³ ≤" becomes "м? ?": each lost character turns into a question mark in the stored text.
    EXPECT_EQ(requisites->FieldText("ID").ToText(), cp("Объём м? ?"));
}

TEST(EstimateJson, BundledSampleLoads) {
    // The sample is found two folders above the test data folder.
    const host::SimulatedEstimate e =
        host::LoadEstimateFile(std::string(KS6_TEST_DATA) + "/../../samples/estimate.json");
    auto main = e.document->MainTable();
    int positions = 0, sections = 0, results = 0;
    auto cursor = main->Cursor();
    // RowKind 0, -1 and 1 mark positions, sections and result lines; the sample is checked by
    // lower bounds only.
    for (int r = 0; r < main->RowCount(); ++r) {
        cursor->GoTo(r);
        positions += cursor->RowKind() == 0;
        sections += cursor->RowKind() == -1;
        results += cursor->RowKind() == 1;
    }
    EXPECT_GE(positions, 60);
    EXPECT_GE(sections, 3);
    EXPECT_GE(results, 3);
    EXPECT_GE(e.document->TableList()->RowCount(), 5);
}

}  // namespace
