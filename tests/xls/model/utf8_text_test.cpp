// The UTF-8 accessors: Cyrillic texts in and out as UTF-8 over the model's code-page bytes and UTF-16.
#include "xls/model/utf8_text.hpp"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "model_fixture.hpp"
#include "xls/basics/code_page.hpp"

namespace xls::test {
namespace {

class Utf8Text : public ModelTest {};

TEST_F(Utf8Text, CellTextInAndOut) {
    TCell& cell = cells().Cell(0, 0);
    set_cell_text_utf8(cell, "Объём работ №5");
    EXPECT_EQ(cell.Value().Type(), VarType::OleStr);
    EXPECT_EQ(cell.Value().OleStrValue(), u"Объём работ №5");
    EXPECT_EQ(cell_text_utf8(cell), "Объём работ №5");
    EXPECT_EQ(cell_display_text_utf8(cell), "Объём работ №5");
    // A byte string in the code page (1251: "Смета") comes out as UTF-8 too.
    cells().Cell(0, 1).SetValue(Variant::FromString("\xD1\xEC\xE5\xF2\xE0"));
    EXPECT_EQ(cell_text_utf8(cells().Cell(0, 1)), "Смета");
    // Characters the code page lacks survive in a UTF-16 value.
    set_cell_text_utf8(cell, "€ ₽ 中");
    EXPECT_EQ(cell_text_utf8(cell), "€ ₽ 中");
}

TEST_F(Utf8Text, NumbersThroughTheProcessSettings) {
    TCell& cell = cells().Cell(1, 0);
    cell.SetValue(Variant::FromDouble(1234.5));
    EXPECT_EQ(cell_text_utf8(cell), "1234,5");
    EXPECT_EQ(text_utf8(Variant::FromBoolean(true)), "True");
    EXPECT_EQ(text_utf8(Variant()), "");
}

TEST_F(Utf8Text, FormulaAndSheetName) {
    TCell& cell = cells().Cell(2, 0);
    set_cell_formula_utf8(cell, "=СУММ(A1:A2)&\"руб.\"");
    EXPECT_EQ(cell.Formula(), from_utf16(u"=СУММ(A1:A2)&\"руб.\""));
    EXPECT_EQ(cell_formula_utf8(cell), "=СУММ(A1:A2)&\"руб.\"");
    set_sheet_name_utf8(sheet(), "Реквизиты");
    EXPECT_EQ(sheet().Name(), u"Реквизиты");
    EXPECT_EQ(sheet_name_utf8(sheet()), "Реквизиты");
}

TEST(Utf8Messages, TheMessageAndItsCauses) {
    try {
        try {
            throw std::runtime_error("\xCD\xE5\xF2 \xF4\xE0\xE9\xEB\xE0");  // "Нет файла" in 1251
        } catch (const std::exception&) {
            std::throw_with_nested(std::runtime_error("\xCE\xF8\xE8\xE1\xEA\xE0"));  // "Ошибка"
        }
    } catch (const std::exception& error) {
        EXPECT_EQ(error_message_utf8(error), "Ошибка\n  caused by: Нет файла");
    }
}

}  // namespace
}  // namespace xls::test
