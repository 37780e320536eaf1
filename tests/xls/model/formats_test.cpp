// Format setters: copy-on-write of XF and font records, the registration rule of each setter, the
// row and column overrides that reach their cells, and sharing of equal formats.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "model_fixture.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"

namespace xls::test {
namespace {

using FormatsTest = ModelTest;

// Each setter with a value that changes the default format and, where the setter has one, the value
// that changes the format without registering a transient item.
struct SetterCase {
    // Case label, passed to SCOPED_TRACE and matched by name when the row and column test skips
    // the three setters that stay with the row.
    const char* name;
    // Sets a value that differs from the default format; the setter test applies it twice to check
    // that repeating a value leaves the XF index as it was.
    std::function<void(TCustomXLSItem&)> set_other;
    // When present, sets the value the default XF already holds, such as fill colour 58, which
    // brings a cell back to DefaultIndex in the sharing test, so a transient cell must not
    // register.
    std::function<void(TCustomXLSItem&)> set_silent;  // empty: every change registers
    // Checks the stored result rather than the argument: SetIndent(40) reads back 15, the RGB
    // setters read back palette indices 3 and 4, and SetBorderColor on side 4 is read back as
    // colour 3 from sides 0 and 3.
    std::function<bool(const TCustomXLSItem&)> has_other;
};

// Builds a fresh table on each call, so the two tests that walk it cannot share lambda state;
// cases with nullptr for set_silent are the ones whose every change registers.
std::vector<SetterCase> setter_cases() {
    return {
        {"FillColor", [](auto& i) { i.SetFillColor(10); }, [](auto& i) { i.SetFillColor(58); },
         [](const auto& i) { return i.FillColor() == 10; }},
        {"PatternColor", [](auto& i) { i.SetPatternColor(12); }, [](auto& i) { i.SetPatternColor(57); },
         [](const auto& i) { return i.PatternColor() == 12; }},
        {"FillPattern", [](auto& i) { i.SetFillPattern(1); }, [](auto& i) { i.SetFillPattern(0); },
         [](const auto& i) { return i.FillPattern() == 1; }},
        {"HAlign", [](auto& i) { i.SetHAlign(2); }, [](auto& i) { i.SetHAlign(0); },
         [](const auto& i) { return i.HAlign() == 2; }},
        {"VAlign", [](auto& i) { i.SetVAlign(1); }, [](auto& i) { i.SetVAlign(0); },
         [](const auto& i) { return i.VAlign() == 1; }},
        {"ExtraFlag", [](auto& i) { i.SetExtraFlag(true); }, [](auto& i) { i.SetExtraFlag(false); },
         [](const auto& i) { return i.ExtraFlag(); }},
        {"WrapText", [](auto& i) { i.SetWrapText(true); }, [](auto& i) { i.SetWrapText(false); },
         [](const auto& i) { return i.WrapText(); }},
        {"Rotation", [](auto& i) { i.SetRotation(90); }, [](auto& i) { i.SetRotation(0); },
         [](const auto& i) { return i.Rotation() == 90; }},
        {"Indent", [](auto& i) { i.SetIndent(40); }, [](auto& i) { i.SetIndent(0); },
         [](const auto& i) { return i.Indent() == 15; }},
        {"Locked", [](auto& i) { i.SetLocked(false); }, [](auto& i) { i.SetLocked(true); },
         [](const auto& i) { return !i.Locked(); }},
        {"FormulaHidden", [](auto& i) { i.SetFormulaHidden(true); },
         [](auto& i) { i.SetFormulaHidden(false); }, [](const auto& i) { return i.FormulaHidden(); }},
        {"BorderColor", [](auto& i) { i.SetBorderColor(4, 3); }, nullptr,
         [](const auto& i) { return i.BorderColor(0) == 3 && i.BorderColor(3) == 3; }},
        {"BorderStyle", [](auto& i) { i.SetBorderStyle(2, 1); }, nullptr,
         [](const auto& i) { return i.BorderStyle(2) == 1 && i.BorderStyle(0) == 0; }},
        {"FormatIndex", [](auto& i) { i.SetFormatIndex(2); }, nullptr,
         [](const auto& i) { return i.FormatIndex() == 2; }},
        {"Bold", [](auto& i) { i.SetBold(true); }, nullptr, [](const auto& i) { return i.Bold(); }},
        {"Italic", [](auto& i) { i.SetItalic(true); }, nullptr, [](const auto& i) { return i.Italic(); }},
        {"Underline", [](auto& i) { i.SetUnderline(true); }, nullptr,
         [](const auto& i) { return i.Underline(); }},
        {"StrikeOut", [](auto& i) { i.SetStrikeOut(true); }, nullptr,
         [](const auto& i) { return i.StrikeOut(); }},
        {"UnderlineStyle", [](auto& i) { i.SetUnderlineStyle(2); }, nullptr,
         [](const auto& i) { return i.UnderlineStyle() == 2; }},
        {"Script", [](auto& i) { i.SetScript(1); }, nullptr, [](const auto& i) { return i.Script() == 1; }},
        {"FontName", [](auto& i) { i.SetFontName(u"Times New Roman"); }, nullptr,
         [](const auto& i) { return i.FontName() == u"Times New Roman"; }},
        {"FontColor", [](auto& i) { i.SetFontColor(3); }, nullptr,
         [](const auto& i) { return i.FontColor() == 3; }},
        {"FontColorRGB", [](auto& i) { i.SetFontColorRGB(0x0000FF); }, nullptr,
         [](const auto& i) { return i.FontColor() == 3; }},
        {"FontSize", [](auto& i) { i.SetFontSize(14); }, nullptr,
         [](const auto& i) { return i.FontSize() == 14; }},
        {"FillColorRGB", [](auto& i) { i.SetFillColorRGB(0x00FF00); }, nullptr,
         [](const auto& i) { return i.FillColor() == 4; }},
    };
}

// Each case takes its own rows, one or three, so one case's formats never reach the cell another
// case checks.
TEST_F(FormatsTest, EachSetterRegistersUnlessItSetsItsQuietValue) {
    std::int64_t row = 0;
    for (const SetterCase& c : setter_cases()) {
        SCOPED_TRACE(c.name);
        // Cell returns an unregistered cell until a change makes it registered.
        TCell& cell = cells().Cell(row++, 0);
        c.set_other(cell);
        EXPECT_TRUE(cell.Registered());
        EXPECT_TRUE(c.has_other(cell));
        // Kept so the repeat below can show that setting the value a cell already has picks the
        // same XF and allocates none.
        const std::uint32_t changed = cell.XFIndex();
        c.set_other(cell);  // the same value again: nothing changes
        EXPECT_EQ(cell.XFIndex(), changed);
        if (c.set_silent) {
            // Back to the quiet value: the format changes on a transient cell, which stays transient.
            TCell& quiet = cells().Cell(row++, 0);
            c.set_other(quiet);
            // Taken after the cell above has registered, so the equality below measures only what
            // the quiet value does to a fresh cell.
            const std::int32_t count = cells().Count();
            TCell& fresh = cells().Cell(row++, 0);
            c.set_silent(fresh);
            EXPECT_FALSE(fresh.Registered());
            EXPECT_EQ(cells().Count(), count);
        }
    }
}

// Fill colour 58 leaves the default format unchanged, so nothing is registered and the count stays
// 0; colour 10 then changes the format, and the count goes to 1.
TEST_F(FormatsTest, QuietFillColourOnATransientCellLeavesItTransient) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetFillColor(58);
    EXPECT_FALSE(cell.Registered());
    EXPECT_EQ(cells().Count(), 0);
    cell.SetFillColor(10);
    EXPECT_TRUE(cell.Registered());
    EXPECT_EQ(cells().Count(), 1);
}

// a sets bold then fill and b sets fill then bold, yet both end on one XF, so XFs are matched by
// content and not by the order of the steps.
TEST_F(FormatsTest, EqualFormatsShareOneXFAndRevertingReturnsToTheOldIndex) {
    TCell& a = cells().Cell(0, 0);
    a.SetBold(true);
    a.SetFillColor(10);
    TCell& b = cells().Cell(0, 1);
    b.SetFillColor(10);
    b.SetBold(true);
    EXPECT_EQ(a.XFIndex(), b.XFIndex());
    // At this point the default, bold, bold with fill and fill-only XFs exist, so each step of the
    // revert and redo below lands on one of them and the count cannot grow.
    const std::int32_t count = xf_count();
    const std::int32_t fonts = workbook.Fonts().Count();
    b.SetBold(false);
    b.SetFillColor(58);
    // Turning bold off goes to the fill-only XF, and fill 58 then goes to the default one.
    EXPECT_EQ(b.XFIndex(), static_cast<std::uint32_t>(workbook.XFs().DefaultIndex()));
    b.SetBold(true);
    b.SetFillColor(10);
    EXPECT_EQ(b.XFIndex(), a.XFIndex());
    EXPECT_EQ(xf_count(), count + 0);
    EXPECT_EQ(workbook.Fonts().Count(), fonts);
}

// 62500 rows times 16 columns is 1000000 cells; the first cell adds the fill-10 XF, which the
// other 999999 reuse.
TEST_F(FormatsTest, AMillionCellsFormattedAlikeAddOneXF) {
    const std::int32_t before = xf_count();
    for (std::int64_t row = 0; row < 62500; ++row)
        for (std::int64_t column = 0; column < 16; ++column) cells().Cell(row, column).SetFillColor(22);
    EXPECT_EQ(cells().Count(), 1000000);
    EXPECT_EQ(xf_count(), before + 1);
    EXPECT_EQ(cells().Items(999999).XFIndex(), cells().Items(0).XFIndex());
}

// Each call refuses its value with code 4 before anything changes, so no cell registers and the
// workbook keeps only its default XF, the 1 checked at the end.
TEST_F(FormatsTest, InvalidPropertyValuesAreRefused) {
    TCell& cell = cells().Cell(0, 0);
    EXPECT_XLS_ERROR(cell.SetFillColor(0), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetFontColor(59), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetBorderColor(5, 3), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetBorderStyle(0, 16), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetHAlign(8), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetFillPattern(64), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetUnderlineStyle(5), 4, "Invalid cell property value.");
    EXPECT_XLS_ERROR(cell.SetScript(3), 4, "Invalid cell property value.");
    // The getter refuses side 4 although SetBorderColor accepts 4 in the setter table.
    EXPECT_XLS_ERROR(cell.BorderColor(4), 4, "Invalid cell property value.");
    EXPECT_EQ(cells().Count(), 0);
    EXPECT_EQ(xf_count(), 1);
}

// Each RGB value is mapped to the closest colour in the palette, and the palette index is what the
// getter returns.
TEST_F(FormatsTest, RGBSettersTakeTheNearestPaletteColour) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetFillColorRGB(0x000000);
    EXPECT_EQ(cell.FillColor(), 1);  // black: the lowest of the equal numbers
    cell.SetPatternColorRGB(0x800000);
    EXPECT_EQ(cell.PatternColor(), 11);  // navy (blue 0x80), palette index 18
    // 0x0000FF maps to 3 here as it does for the font colour in the setter table.
    cell.SetBorderColorRGB(1, 0x0000FF);
    EXPECT_EQ(cell.BorderColor(1), 3);
}

// Each font setter looks for an existing font equal to the new one and adds one only when none
// matches.
TEST_F(FormatsTest, FontSettersShareFontsAndKeepTheRest) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetFontName(u"Courier New");
    cell.SetFontSize(12);
    cell.SetItalic(true);
    EXPECT_EQ(cell.FontName(), u"Courier New");
    EXPECT_EQ(cell.FontSize(), 12);
    EXPECT_TRUE(cell.Italic());
    // Fields that no setter touched keep the default font's values: not bold, colour 57.
    EXPECT_FALSE(cell.Bold());
    EXPECT_EQ(cell.FontColor(), 57);
    TCell& other = cells().Cell(0, 1);
    other.SetItalic(true);
    other.SetFontSize(12);
    other.SetFontName(u"Courier New");
    // The second cell went italic, then size 12, then the font name, and still ends on the first
    // cell's font.
    EXPECT_EQ(other.XF().FontIndex, cell.XF().FontIndex);
    // The default font, three steps of the first cell and two of the second, whose last step finds the
    // first cell's font.
    EXPECT_EQ(workbook.Fonts().Count(), 6);
}

// SetXFIndex registers only when the index differs from the cell's current one.
TEST_F(FormatsTest, SetXFIndexRegistersOnlyOnChange) {
    TCell& cell = cells().Cell(0, 0);
    cell.SetXFIndex(static_cast<std::uint32_t>(workbook.XFs().DefaultIndex()));
    EXPECT_FALSE(cell.Registered());
    cells().Cell(1, 1).SetBold(true);
    const std::uint32_t bold = cells().Cell(1, 1).XFIndex();
    TCell& other = cells().Cell(2, 2);
    other.SetXFIndex(bold);
    EXPECT_TRUE(other.Registered());
    // The cell reads its bold flag through the XF whose index it was given.
    EXPECT_TRUE(other.Bold());
}

// For each setter, setting a row or column record also changes the registered cells in that row or
// column, and creates no new cells.
TEST_F(FormatsTest, RowAndColumnSettersReachTheirRegisteredCells) {
    for (const SetterCase& c : setter_cases()) {
        const std::string name = c.name;
        // These three setters stay with the row record; the last test checks that.
        if (name == "ExtraFlag" || name == "Locked" || name == "FormulaHidden") continue;
        SCOPED_TRACE(c.name);
        // A workbook per case, so formats set by an earlier case cannot show through.
        TWorkbook book(1);
        TSheet& s = book.Sheets().Items(0);
        // Values register three cells: two in row 4 and one in row 5 that shares column 9.
        s.Cells().Cell(4, 0).SetValue(Variant::FromInteger(1));
        s.Cells().Cell(4, 9).SetValue(Variant::FromInteger(2));
        s.Cells().Cell(5, 9).SetValue(Variant::FromInteger(3));
        c.set_other(s.Rows().Item(4));
        // Setting the row record registers it.
        EXPECT_TRUE(s.Rows().Exists(4));
        EXPECT_TRUE(c.has_other(s.Rows().Item(4)));
        EXPECT_TRUE(c.has_other(*s.Cells().Find(4, 0)));
        EXPECT_TRUE(c.has_other(*s.Cells().Find(4, 9)));
        // (5, 9) is outside row 4, so it keeps its default format until column 9 is set.
        EXPECT_FALSE(c.has_other(*s.Cells().Find(5, 9)));
        c.set_other(s.Columns().Item(9));
        EXPECT_TRUE(c.has_other(*s.Cells().Find(5, 9)));
        // Cell(6, 8) lies in neither row 4 nor column 9 and stays unregistered, so the count stays
        // 3.
        EXPECT_FALSE(c.has_other(s.Cells().Cell(6, 8)));
        EXPECT_EQ(s.Cells().Count(), 3);
    }
}

// Unlike the other setters, these three do not reach the cell in the row: (0, 0) keeps ExtraFlag
// off, Locked on and FormulaHidden off.
TEST_F(FormatsTest, ExtraFlagLockedAndFormulaHiddenStayWithTheRow) {
    cells().Cell(0, 0).SetValue(Variant::FromInteger(1));
    sheet().Rows().Item(0).SetExtraFlag(true);
    sheet().Rows().Item(0).SetLocked(false);
    sheet().Rows().Item(0).SetFormulaHidden(true);
    EXPECT_FALSE(cells().Find(0, 0)->ExtraFlag());
    EXPECT_TRUE(cells().Find(0, 0)->Locked());
    EXPECT_FALSE(cells().Find(0, 0)->FormulaHidden());
    EXPECT_TRUE(sheet().Rows().Item(0).ExtraFlag());
}

}  // namespace
}  // namespace xls::test
