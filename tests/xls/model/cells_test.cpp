// Cells: transient and registered cells, values, attributes, hyperlinks, display text and the format a
// new cell takes from its row and column.
#include <gtest/gtest.h>

#include <string>

#include "model_fixture.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/attribute_string.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/model/format_settings.hpp"

namespace xls::test {
namespace {

using CellsTest = ModelTest;

// Cell(3, 4) on an empty collection hands out a transient cell. Reading its value does not
// register it or raise Count, and Find still returns null for that address.
TEST_F(CellsTest, ReadingAnAbsentCellLeavesTheCollectionAsItWas) {
    const Variant value = cells().Cell(3, 4).Value();
    EXPECT_TRUE(value.IsEmpty());
    EXPECT_FALSE(cells().Cell(3, 4).Registered());
    EXPECT_EQ(cells().Count(), 0);
    EXPECT_EQ(cells().Find(3, 4), nullptr);
}

// Count and Items follow insertion order, not address order. (5,1) is stored first, so it is
// Items(0) although (0,200) has a smaller row. Cell on a registered address returns the object
// already in the list, and PositionOf gives its list index.
TEST_F(CellsTest, StoringAValueRegistersTheCellInInsertionOrder) {
    cells().Cell(5, 1).SetValue(Variant::FromInteger(1));
    cells().Cell(0, 200).SetValue(Variant::FromInteger(2));
    cells().Cell(65535, 255).SetValue(Variant::FromInteger(3));
    ASSERT_EQ(cells().Count(), 3);
    EXPECT_EQ(cells().Items(0).Row(), 5);
    EXPECT_EQ(cells().Items(1).Col(), 200);
    EXPECT_EQ(cells().Items(2).Row(), 65535);
    EXPECT_EQ(cells().Items(2).Col(), 255);
    EXPECT_EQ(&cells().Cell(0, 200), &cells().Items(1));
    EXPECT_EQ(cells().PositionOf(cells().Items(2)), 2);
    EXPECT_EQ(cells().Find(0, 200), &cells().Items(1));
}

// There is one transient cell at a time, so `first` may not be used after Cell(2, 2). Storing a
// value is what turns the transient cell into a registered one.
TEST_F(CellsTest, AnotherAbsentCellReplacesTheTransientOne) {
    TCell& first = cells().Cell(1, 1);
    EXPECT_FALSE(first.Registered());
    EXPECT_EQ(cells().PositionOf(first), -1);
    TCell& second = cells().Cell(2, 2);  // `first` is gone now
    EXPECT_EQ(second.Row(), 2);
    second.SetValue(Variant::FromDouble(1.5));
    EXPECT_TRUE(second.Registered());
    EXPECT_EQ(cells().Count(), 1);
    // A registered cell is found again and makes no transient one.
    EXPECT_EQ(&cells().Cell(2, 2), &second);
}

// Rows run 0..65535 and columns 0..255. One past either end, or a negative row, is refused with
// code 5 before any cell is made, so Count stays 0.
TEST_F(CellsTest, AddressesOutsideTheSheetAreRefused) {
    EXPECT_XLS_ERROR(cells().Cell(0, 256), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(cells().Cell(65536, 0), 5, "Invalid row or column number.");
    EXPECT_XLS_ERROR(cells().Cell(-1, 0), 5, "Invalid row or column number.");
    EXPECT_EQ(cells().Count(), 0);
}

// Items takes list positions, not addresses. With one cell only 0 is valid, and -1, 1 and 7 each
// throw std::out_of_range whose message carries the position, e.g. "List index (7) out of bounds".
TEST_F(CellsTest, ListPositionsOutsideTheCollectionAreRangeErrors) {
    cells().Cell(0, 0).SetValue(Variant::FromInteger(1));
    for (std::int32_t position : {-1, 1, 7}) {
        try {
            cells().Items(position);
            ADD_FAILURE() << "no range error for " << position;
        } catch (const std::out_of_range& e) {
            EXPECT_EQ(std::string(e.what()), "List index (" + std::to_string(position) + ") out of bounds");
        }
    }
}

// Each value goes to its own column of row 0, so the seventeen values make seventeen registered
// cells. Both the value and its variant type must come back unchanged, so no integer type is
// widened into another on the way.
TEST_F(CellsTest, EveryAcceptedValueTypeReadsBackAsStored) {
    const Variant values[] = {
        Variant::FromSmallInt(-12),
        Variant::FromInteger(-70000),
        Variant::FromSingle(1.25F),
        Variant::FromDouble(-3.5e300),
        Variant::FromCurrency(123456),
        Variant::FromDate(45000.75),
        Variant::FromOleStr(u"Сумма"),
        Variant::FromBoolean(true),
        Variant::FromShortInt(-5),
        Variant::FromByte(250),
        Variant::FromWord(65000),
        Variant::FromLongWord(4000000000U),
        Variant::FromInt64(-(1LL << 60)),
        Variant::FromUInt64(~0ULL),
        Variant::FromString("\xC8\xF2\xEE\xE3"),
        Variant::FromOleStr(u""),
        Variant::FromBoolean(false),
    };
    std::int64_t column = 0;
    for (const Variant& value : values) {
        // Any failure inside the loop then names the variant type it happened with.
        SCOPED_TRACE(std::string(type_name(value.Type())));
        TCell& cell = cells().Cell(0, column++);
        cell.SetValue(value);
        EXPECT_EQ(cell.Value(), value);
        EXPECT_EQ(cell.ValueType(), value.Type());
    }
    EXPECT_EQ(cells().Count(), static_cast<std::int32_t>(std::size(values)));
}

// Empty, Null, an error variant and strings of 65536 characters are all refused with code 3. After
// each refusal the cell still holds the 7 stored before, so a failed SetValue keeps the old value.
TEST_F(CellsTest, UnsupportedValuesNeverReachTheCell) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetValue(Variant::FromInteger(7));
    const Variant refused[] = {
        Variant(), Variant::Null(), Variant::FromError(static_cast<std::int32_t>(0x800A07FA)),
        Variant::FromOleStr(std::u16string(65536, u'x')), Variant::FromString(std::string(65536, 'x'))};
    for (const Variant& value : refused) {
        SCOPED_TRACE(std::string(type_name(value.Type())));
        EXPECT_XLS_ERROR(cell.SetValue(value), 3, "Invalid cell value or type.");
        EXPECT_EQ(cell.Value(), Variant::FromInteger(7));
    }
    // The longest accepted string.
    cell.SetValue(Variant::FromOleStr(std::u16string(65535, u'x')));
    // One character less than the refused length is stored in full, so 65535 is the limit for wide
    // strings.
    EXPECT_EQ(cell.Value().OleStrValue().size(), 65535U);
    // A refused value does not register a transient cell either.
    EXPECT_XLS_ERROR(cells().Cell(9, 9).SetValue(Variant()), 3, "Invalid cell value or type.");
    EXPECT_EQ(cells().Count(), 1);
}

// Texts are pooled: once 1000 rows alternate between two texts, 2000 more rows of the same two
// texts add no bytes to the pool.
TEST_F(CellsTest, RepeatedTextsAreKeptOnce) {
    for (std::int64_t row = 0; row < 1000; ++row)
        cells().Cell(row, 0).SetValue(Variant::FromOleStr(row % 2 ? u"нечёт" : u"чёт"));
    const std::size_t pooled = cells().Strings().MemoryBytes();
    for (std::int64_t row = 1000; row < 3000; ++row)
        cells().Cell(row, 0).SetValue(Variant::FromOleStr(row % 2 ? u"нечёт" : u"чёт"));
    EXPECT_EQ(cells().Strings().MemoryBytes(), pooled);
    EXPECT_EQ(cells().Cell(2999, 0).Value().OleStrValue(), u"нечёт");
}

// Only the first date stored in a cell with format position 0 sets kDateFormatPosition. The second
// SetValue sees the format set back to 0 and leaves it there. A cell at position 8, or one given a
// double, keeps its format.
TEST_F(CellsTest, AFirstDateGivesAGeneralCellTheDateFormat) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetValue(Variant::FromDate(45000));
    EXPECT_EQ(cell.FormatIndex(), kDateFormatPosition);
    // A second date leaves the format alone, even when the user changed it meanwhile.
    cell.SetFormatIndex(0);
    cell.SetValue(Variant::FromDate(45001));
    EXPECT_EQ(cell.FormatIndex(), 0);
    // A cell with another format keeps it.
    TCell& percent = cells().Cell(1, 0);
    percent.SetFormatIndex(8);
    percent.SetValue(Variant::FromDate(45000));
    EXPECT_EQ(percent.FormatIndex(), 8);
    // A number does not touch the format.
    TCell& number = cells().Cell(2, 0);
    number.SetValue(Variant::FromDouble(45000));
    EXPECT_EQ(number.FormatIndex(), 0);
}

// Formula and rich text share one attribute string of marker-separated tag and value pairs.
// Replacing the formula rewrites its entry in place, so the "F" entry stays ahead of "R". An empty
// formula then reads back empty while the rich text is kept.
TEST_F(CellsTest, FormulaAndRichTextAreAttributes) {
    TCell& cell = cells().Cell(4, 4);
    cell.SetFormula("=SUM(A1:A3)");
    EXPECT_TRUE(cell.Registered());
    cell.SetRichText("1-2(style:b;);");
    cell.SetFormula("=A1");
    EXPECT_EQ(cell.Formula(), "=A1");
    EXPECT_EQ(cell.RichText(), "1-2(style:b;);");
    // The formula entry stays in its first place.
    EXPECT_EQ(cell.Attributes(), std::string(kAttributeMarker) + "F" + std::string(kAttributeMarker) + "=A1" +
                                     std::string(kAttributeMarker) + std::string(kAttributeMarker) + "R" +
                                     std::string(kAttributeMarker) + "1-2(style:b;);" +
                                     std::string(kAttributeMarker));
    cell.SetFormula("");
    EXPECT_EQ(cell.Formula(), "");
    EXPECT_EQ(cell.RichText(), "1-2(style:b;);");
}

// A link on an empty cell also sets font colour 5 and underline, and puts the link text in as the
// value. The stored attribute is a '\0' byte followed by the text: 19 bytes for this 18-character
// link.
TEST_F(CellsTest, AHyperlinkColoursUnderlinesAndFillsAnEmptyCell) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetHyperlink(std::string_view("http://example.com"));
    EXPECT_TRUE(cell.Registered());
    EXPECT_EQ(cell.Hyperlink(), u"http://example.com");
    EXPECT_EQ(cell.FontColor(), 5);
    EXPECT_TRUE(cell.Underline());
    EXPECT_EQ(cell.Value(), Variant::FromString("http://example.com"));
    EXPECT_EQ(get_attribute(cell.Attributes(), kTagHyperlink), std::string("\0http://example.com", 19));

    // A cell with a value keeps it; a Cyrillic link is stored as UTF-16.
    TCell& named = cells().Cell(1, 0);
    named.SetValue(Variant::FromOleStr(u"Смета"));
    named.SetHyperlink(std::u16string_view(u"Лист2!A1"));
    EXPECT_EQ(named.Value(), Variant::FromOleStr(u"Смета"));
    EXPECT_EQ(named.Hyperlink(), u"Лист2!A1");
    EXPECT_EQ(get_attribute(named.Attributes(), kTagHyperlink)[0], '\1');

    // The kind is kept per cell: 4 on `named` leaves `cell` at 0, and 5 is refused with code 4.
    named.SetHyperlinkKind(4);
    EXPECT_EQ(named.HyperlinkKind(), 4);
    EXPECT_EQ(cell.HyperlinkKind(), 0);
    EXPECT_XLS_ERROR(named.SetHyperlinkKind(5), 4, "Invalid cell property value.");
}

// Neither a hyperlink kind alone nor an empty link, narrow or wide, registers the cell. The font
// colour reads 57 rather than the link colour 5, so the empty links change no format either.
TEST_F(CellsTest, SettingAKindOrAnEmptyLinkAloneDoesNotRegister) {
    cells().Cell(3, 3).SetHyperlinkKind(1);
    EXPECT_EQ(cells().Count(), 0);
    TCell& cell = cells().Cell(4, 4);
    cell.SetHyperlink(std::string_view());
    cell.SetHyperlink(std::u16string_view());
    EXPECT_FALSE(cell.Registered());
    EXPECT_EQ(cell.FontColor(), 57);
}

// AssignFrom copies value, formula and XF index across sheets, while the target keeps row 1 and
// column 2. The copy also registers the target.
TEST_F(CellsTest, AssignFromCopiesContentButNotThePosition) {
    TSheet& other = workbook.Sheets().Items(workbook.Sheets().Add(u"Другой"));
    TCell& source = other.Cells().Cell(7, 7);
    source.SetValue(Variant::FromOleStr(u"текст"));
    source.SetFormula("=B2");
    source.SetBold(true);
    TCell& target = cells().Cell(1, 2);
    target.AssignFrom(source);
    EXPECT_TRUE(target.Registered());
    EXPECT_EQ(target.Row(), 1);
    EXPECT_EQ(target.Col(), 2);
    EXPECT_EQ(target.Value(), Variant::FromOleStr(u"текст"));
    EXPECT_EQ(target.Formula(), "=B2");
    EXPECT_EQ(target.XFIndex(), source.XFIndex());
    // Copying from a transient source does not register the target.
    TCell& empty_target = cells().Cell(2, 2);
    empty_target.AssignFrom(other.Cells().Cell(30, 30));
    EXPECT_EQ(cells().Count(), 1);
}

// Remove ignores a transient cell. Removing a registered one closes the gap in the list, so the
// cell at column 1 moves up to Items(0). Asking again for the removed address gives an empty
// transient cell.
TEST_F(CellsTest, RemoveDestroysRegisteredCellsOnly) {
    cells().Cell(0, 0).SetValue(Variant::FromInteger(1));
    cells().Cell(0, 1).SetValue(Variant::FromInteger(2));
    cells().Remove(cells().Cell(9, 9));  // transient: left alone
    EXPECT_EQ(cells().Count(), 2);
    cells().Remove(cells().Cell(0, 0));
    ASSERT_EQ(cells().Count(), 1);
    EXPECT_EQ(cells().Find(0, 0), nullptr);
    EXPECT_EQ(cells().Items(0).Col(), 1);
    EXPECT_TRUE(cells().Cell(0, 0).IsEmpty());
}

// 9000 cells are stored at columns 0, 100 and 200. RemoveIf then drops the 1000 rows divisible by
// 3, which is 3000 cells, leaving 6000. Every address is checked afterwards, so the index must
// neither keep removed keys nor lose survivors.
TEST_F(CellsTest, TheIndexSurvivesManyInsertionsAndRemovals) {
    for (std::int64_t row = 0; row < 3000; ++row)
        for (std::int64_t column = 0; column < 3; ++column)
            cells().Cell(row, column * 100).SetValue(Variant::FromInt64(row * 1000 + column));
    cells().RemoveIf(
        [](const TCustomXLSItem& item) { return static_cast<const TCell&>(item).Row() % 3 == 0; });
    EXPECT_EQ(cells().Count(), 6000);
    for (std::int64_t row = 0; row < 3000; ++row)
        for (std::int64_t column = 0; column < 3; ++column) {
            const TCell* cell = cells().Find(row, column * 100);
            if (row % 3 == 0) {
                EXPECT_EQ(cell, nullptr);
            } else {
                ASSERT_NE(cell, nullptr);
                EXPECT_EQ(cell->Value().IntegerValue(), row * 1000 + column);
            }
        }
}

// One row of the display table: the value, the list position of the number format set on the cell,
// and the text that must be shown.
struct DisplayCase {
    Variant value;
    std::uint16_t format_position;
    std::u16string shown;
};

// The decimal separator is set to ',' first, so 1234.5 shows as "1234,5". format_position is a
// list position, which need not equal the format code noted beside a case.
TEST_F(CellsTest, DisplayTextFollowsTheNumberFormatInTheUsersLocale) {
    platform::process_settings().decimal_separator = ',';
    const DisplayCase cases[] = {
        {Variant::FromDouble(1234.5), 0, u"1234,5"},   {Variant::FromDouble(0.25), 8, u"25%"},
        {Variant::FromInteger(-5), 27, u"-5"},  // code 37 in a locale without parentheses for negatives
        {Variant::FromOleStr(u"текст"), 2, u"текст"},  {Variant::FromBoolean(true), 0, u"TRUE"},
        {Variant::FromDate(45000), 13, u"15.03.2023"},  // code 14: the short date pattern
    };
    std::int64_t row = 0;
    for (const DisplayCase& c : cases) {
        TCell& cell = cells().Cell(row++, 0);
        cell.SetFormatIndex(c.format_position);
        cell.SetValue(c.value);
        EXPECT_EQ(cell.DisplayText(), c.shown) << "format position " << c.format_position;
    }
}

// The title sheet and the column autofit take this text: the formats of a template as a spreadsheet shows
// them.
TEST_F(CellsTest, DisplayTextOfCustomFormats) {
    // With ',' as decimal and ' ' as thousands separator, 1234.5 under "#,##0.00" shows as "1
    // 234,50". Under [hh], 1.75 days counts whole hours past 24, which gives 42.
    platform::process_settings().decimal_separator = ',';
    platform::process_settings().thousands_separator = ' ';
    struct CustomCase {
        std::u16string format;
        Variant value;
        std::u16string shown;
    };
    const CustomCase cases[] = {
        {u"#,##0.00\\ [$р.-419]", Variant::FromDouble(1234.5), u"1 234,50 р."},
        {u"[hh]:mm", Variant::FromDouble(1.75), u"42:00"},
        {u"?/?", Variant::FromDouble(0.5), u"1/2"},
        {u"0.00;-0.00;\"нет\"", Variant::FromDouble(0), u"нет"},
        {u"[$-419]d mmmm yyyy", Variant::FromDate(45000), u"15 марта 2023"},
    };
    // Each case is added under the next code, 164, 165 and so on, so none replaces an earlier one.
    // AddOrReplace returns the list position that SetFormatIndex expects.
    std::uint16_t code = 164;
    std::int64_t row = 0;
    for (const CustomCase& c : cases) {
        TCell& cell = cells().Cell(row++, 0);
        cell.SetFormatIndex(
            static_cast<std::uint16_t>(workbook.NumberFormats().AddOrReplace(code++, c.format)));
        cell.SetValue(c.value);
        EXPECT_EQ(cell.DisplayText(), c.shown) << "row " << row;
    }
}

// TFormatSettings writes the same process settings the display text reads. Switching the decimal
// separator changes the text of an unchanged cell from "2.5" to "2,5", and SetListSeparator shows
// up in process_settings().list_separator.
TEST_F(CellsTest, TheProcessDecimalSeparatorReachesTheDisplayText) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetValue(Variant::FromDouble(2.5));
    TFormatSettings::SetDecimalSeparator('.');
    EXPECT_EQ(TFormatSettings::DecimalSeparator(), '.');
    EXPECT_EQ(cell.DisplayText(), u"2.5");
    TFormatSettings::SetDecimalSeparator(',');
    EXPECT_EQ(cell.DisplayText(), u"2,5");
    TFormatSettings::SetListSeparator(',');
    EXPECT_EQ(platform::process_settings().list_separator, ',');
}

// Until the load state is Finished, replacing code 14 does not change the display: the built-in
// short date still gives "15.03.2023". Once State is Finished, the file's "yyyy" is used and the
// same cell shows "2023".
TEST_F(CellsTest, BuiltInFormatsUseTheFilesStringsOnlyAfterARead) {
    platform::process_settings().decimal_separator = ',';
    workbook.NumberFormats().AddOrReplace(14, u"yyyy");
    TCell& cell = cells().Cell(0, 0);
    cell.SetValue(Variant::FromDate(45000));
    EXPECT_EQ(cell.DisplayText(), u"15.03.2023");
    workbook.FormatContext().State = LoadState::Finished;
    EXPECT_EQ(cell.DisplayText(), u"2023");
}

// A new cell's format: the row's or the column's alone, or both combined field by field.
TEST_F(CellsTest, ANewCellTakesItsRowAndColumnFormat) {
    // Row 2 and column 3 are formatted. A cell in only one of them takes that one's XF index
    // unchanged and stays unregistered.
    TRow& row = sheet().Rows().Item(2);
    row.SetBold(true);
    row.SetFillColor(10);
    TColumn& column = sheet().Columns().Item(3);
    column.SetItalic(true);
    column.SetFillColor(20);
    column.SetHAlign(2);
    column.SetVAlign(1);

    TCell& in_row = cells().Cell(2, 0);
    EXPECT_EQ(in_row.XFIndex(), row.XFIndex());
    EXPECT_FALSE(in_row.Registered());
    TCell& in_column = cells().Cell(5, 3);
    EXPECT_EQ(in_column.XFIndex(), column.XFIndex());

    // At the crossing, the row's fields win where they differ from the default and the column
    // fills in the rest. This costs exactly one new XF, and storing a value later reuses it
    // without adding another.
    const std::int32_t before = xf_count();
    TCell& both = cells().Cell(2, 3);
    EXPECT_FALSE(both.Registered());
    EXPECT_EQ(cells().Count(), 0);
    EXPECT_TRUE(both.Bold());
    EXPECT_TRUE(both.Italic());
    EXPECT_EQ(both.FillColor(), 10);  // the row's, which is not the default
    EXPECT_EQ(both.HAlign(), 2);      // the column's, the row having the default
    EXPECT_EQ(both.VAlign(), 1);      // the column's: the row has the default bottom alignment
    EXPECT_EQ(xf_count(), before + 1);
    // The same combination again shares that XF.
    both.SetValue(Variant::FromInteger(1));
    EXPECT_EQ(cells().Cell(2, 3).XFIndex(), both.XFIndex());
    EXPECT_EQ(xf_count(), before + 1);
}

// While State is Reading, a new cell gets the default XF even in a bold row, so no row format is
// laid over the cells being read. After Finished, a new cell in that row is bold again.
TEST_F(CellsTest, CellsMadeWhileReadingDoNotTakeTheRowFormat) {
    sheet().Rows().Item(0).SetBold(true);
    workbook.FormatContext().State = LoadState::Reading;
    EXPECT_EQ(cells().Cell(0, 0).XFIndex(), static_cast<std::uint32_t>(workbook.XFs().DefaultIndex()));
    workbook.FormatContext().State = LoadState::Finished;
    EXPECT_TRUE(cells().Cell(0, 1).Bold());
}

}  // namespace
}  // namespace xls::test
