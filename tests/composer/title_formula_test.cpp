// Requisite names and the title formulas turned into the texts they show.
#include <gtest/gtest.h>

#include <map>

#include "composer/title_formula.hpp"
#include "fake_host.hpp"

namespace {

using composer::normalise_defined_name;
using composer::title_formula_text;
using composer_test::cp;

// Each case pairs an identifier with the name normalise_defined_name must make of it, both passed
// through cp first. The cases show that ".,-:" are dropped, that a run of spaces and underscores
// becomes one underscore ("a  _ b" gives "a_b"), that "№" is kept, and that an identifier made
// only of dropped signs gives an empty name.
TEST(DefinedName, IdentifiersBecomeNames) {
    struct Case {
        const char* identifier;
        const char* name;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Главный инженер проекта", "Главный_инженер_проекта"},
             {"Акт, период", "Акт_период"},
             {"Ст.-инж.: смета", "Стинж_смета"},
             {"a  _ b", "a_b"},
             {"Акт№", "Акт№"},
             {".,-:", ""},
         }) {
        // Labels a failure with its identifier, since every case runs inside one test.
        SCOPED_TRACE(c.identifier);
        EXPECT_EQ(normalise_defined_name(cp(c.identifier)), cp(c.name));
    }
}

TEST(TitleFormula, RequisitesReplaceTheirNames) {
    const std::map<std::string, std::string> requisites = {{cp("АктМесяц"), cp("март")},
                                                           {cp("Акт№"), "7"},
                                                           {cp("Объект"), cp("Школа \"Лицей\"")},
                                                           {cp("Пусто"), ""}};
    // Unknown names give nullopt, which is not the same as the empty text of "Пусто": "=Пусто"
    // shows "" while "=Неизвестный" stays a formula.
    const composer::RequisiteLookup lookup = [&](std::string_view name) -> std::optional<std::string> {
        const auto found = requisites.find(std::string(name));
        if (found == requisites.end()) return std::nullopt;
        return found->second;
    };
    struct Case {
        const char* formula;
        const char* shown;
    };
    // The leading "=" and surrounding spaces are optional, and "&" joins texts and requisites. If
    // any operand is something else, the whole formula is kept with each known requisite turned
    // into a quoted text whose own quotes are doubled, so Школа "Лицей" becomes "Школа ""Лицей""".
    for (const Case& c : std::initializer_list<Case>{
             {"=АктМесяц", "март"},
             {"АктМесяц", "март"},
             {"= АктМесяц ", "март"},
             {"=\"Акт № \"&Акт№", "Акт № 7"},
             {"=\"Акт № \" & Акт№ & \" за \" & АктМесяц", "Акт № 7 за март"},
             {"=Объект", "Школа \"Лицей\""},
             {"=\"Объект: \"&Объект", "Объект: Школа \"Лицей\""},
             {"=\"A&B\"&Акт№", "A&B7"},  // the "&" of a quoted text does not split it
             {"=\"\"", ""},
             {"=Пусто", ""},
             // Anything but texts and requisites stays a formula's text, requisites quoted.
             {"=A10+1", "=A10+1"},
             {"=Неизвестный", "=Неизвестный"},
             {"=\"Акт № \"&Акт№&СУММ(A1:A2)", "=\"Акт № \"&\"7\"&СУММ(A1:A2)"},
             {"=Объект&B2", "=\"Школа \"\"Лицей\"\"\"&B2"},
         }) {
        SCOPED_TRACE(c.formula);
        EXPECT_EQ(title_formula_text(cp(c.formula), lookup), cp(c.shown));
    }
}

}  // namespace
