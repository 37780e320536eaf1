// The contract requisite taken apart into number, day, month and year.
#include <gtest/gtest.h>

#include "composer/contract_text.hpp"
#include "fake_host.hpp"

namespace {

using composer::ContractText;
using composer::parse_contract_text;
using composer_test::cp;

TEST(ContractText, NumberAndDate) {
    struct Case {
        const char* text;
        const char* number;
        const char* day;
        const char* month;
        const char* year;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"№ 15 от 3 марта 2016", " 15", "03", "03", "2016"},  // "мар" is found before "ма"
             {"№ 47-КР от 15.10.2023", " 47-КР", "15", "10", "2023"},
             {"12 от 12/5/16", "12", "12", "05", "2016"},
             {"7 от 12.05.2016г", "7", "12", "05", ""},  // a letter glued to the year: no year
             {"7 от 1.2.3", "7", "01", "02", "2003"},
             {"7 от 1.2.123", "7", "01", "02", "2123"},
             {"7 от 5 мая 2021 года", "7", "05", "05", "2021"},
             {"7 от 3сентября2019", "7", "03", "09", "2019"},  // figures glued to the month word
             {"7 от 45.10.2020", "7", "10", "", ""},           // 45 is no day: 10 becomes the day
             {"7 от 10.13.2020", "7", "10", "", ""},           // no month: 2020 is no month either
             {"Договор без даты", "Договор без даты", "", "", ""},
             {"№ 9   от   ", " 9", "", "", ""},
             {"", "", "", "", ""},
         }) {
        SCOPED_TRACE(c.text);
        const ContractText parts = parse_contract_text(cp(c.text));
        EXPECT_EQ(parts.Number, cp(c.number));
        EXPECT_EQ(parts.Day, c.day);
        EXPECT_EQ(parts.Month, c.month);
        EXPECT_EQ(parts.Year, c.year);
    }
}

// A year glued to a letter that is not the text's last character is set apart and read.
TEST(ContractText, FiguresAreSetApartFromWords) {
    const ContractText parts = parse_contract_text(cp("1 от 02.03.2020г."));
    EXPECT_EQ(parts.Day, "02");
    EXPECT_EQ(parts.Month, "03");
    EXPECT_EQ(parts.Year, "2020");
}

// A "#" in the number stays in the number; the fields are kept apart.
TEST(ContractText, HashInTheNumberStaysThere) {
    const ContractText parts = parse_contract_text(cp("12#3 от 01.02.2020"));
    EXPECT_EQ(parts.Number, "12#3");
    EXPECT_EQ(parts.Day, "01");
    EXPECT_EQ(parts.Year, "2020");
}

}  // namespace
