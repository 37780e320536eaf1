// Caption tags and the cost per unit of a position.
#include <gtest/gtest.h>

#include "composer/ks6_values.hpp"
#include "platform/locale_settings.hpp"
#include "support/expect_error.hpp"

namespace {

using composer::remove_caption_tags;
using composer::unit_cost;
using xls::Variant;

// Each case pairs a caption with what remove_caption_tags leaves of it. A part from "{*" through
// the next "*}" goes, even an empty one: "{**}" gives "". A "*}" standing before any "{*" stays,
// and so does a "{*" with no closing mark after it.
TEST(CaptionTags, TaggedPartsAreRemoved) {
    struct Case {
        const char* caption;
        const char* shown;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"Итого {*скрыто*}по разделу", "Итого по разделу"},
             {"{*a*}Итого{*b*}", "Итого"},
             {"Итого *} и {* без конца", "Итого *} и {* без конца"},
             {"a *} b {*c*} d", "a *} b  d"},  // a closing mark in front of the first opening one
             {"{**}", ""},
             {"Итого", "Итого"},
         }) {
        SCOPED_TRACE(c.caption);
        EXPECT_EQ(remove_caption_tags(c.caption), c.shown);
    }
}

// Expected currency values are integers in ten-thousandths. 100 / 2 = 50 gives 500000 and 10.25 /
// 0.5 = 20.5 gives 205000; 10 / 3 rounds down to 33333, while 20 / 3 rounds up to 66667. A volume
// that is zero, negative, as small as 0.000001, empty or not a number gives the string "0". An
// empty or non-numeric cost with a usable volume gives currency zero.
TEST(UnitCost, CostDividedByVolume) {
    struct Case {
        Variant volume;
        Variant cost;
        Variant expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {Variant::FromDouble(2), Variant::FromDouble(100), Variant::FromCurrency(500000)},
             {Variant::FromDouble(0.5), Variant::FromDouble(10.25), Variant::FromCurrency(205000)},
             {Variant::FromDouble(3), Variant::FromDouble(10), Variant::FromCurrency(33333)},
             {Variant::FromDouble(3), Variant::FromDouble(20), Variant::FromCurrency(66667)},
             {Variant::FromDouble(0), Variant::FromDouble(100), Variant::FromString("0")},
             {Variant::FromDouble(0.000001), Variant::FromDouble(100), Variant::FromString("0")},
             {Variant::FromDouble(-2), Variant::FromDouble(100), Variant::FromString("0")},
             {Variant(), Variant::FromDouble(100), Variant::FromString("0")},
             {Variant::FromString("abc"), Variant::FromDouble(100), Variant::FromString("0")},
             {Variant::FromDouble(4), Variant(), Variant::FromCurrency(0)},
             {Variant::FromDouble(4), Variant::FromString("x"), Variant::FromCurrency(0)},
         }) {
        SCOPED_TRACE(c.volume.ToText() + " / " + c.cost.ToText());
        EXPECT_EQ(unit_cost(c.volume, c.cost), c.expected);
    }
}

// 1e16 / 0.00001 = 1e21 is too large for a currency value, so unit_cost throws EVariantError
// quoting the number. The separator is set for this call and reset after it, so later tests see
// the default settings.
TEST(UnitCost, QuotientBeyondTheCurrencyRange) {
    platform::process_settings().decimal_separator = ',';
    EXPECT_ERROR(unit_cost(Variant::FromDouble(0.00001), Variant::FromDouble(1e16)), xls::EVariantError,
                 "'1E21' is not a valid currency value");
    platform::reset_process_settings();
}

}  // namespace

namespace {

// money_text rounds to two decimals and writes a comma separator with spaces between thousand
// groups. 999.999 becomes "1 000,00", and -0.001 rounds to zero without a sign. Strings pass
// through unchanged, and an empty Variant gives "".
TEST(MoneyText, TwoDecimalsAndGroupedThousands) {
    struct Case {
        xls::Variant value;
        std::string text;
    };
    for (const Case& c : std::initializer_list<Case>{
             {xls::Variant::FromDouble(272260.5), "272 260,50"},
             {xls::Variant::FromDouble(-1966.37), "-1 966,37"},
             {xls::Variant::FromDouble(1234567890.5), "1 234 567 890,50"},
             {xls::Variant::FromDouble(999.999), "1 000,00"},
             {xls::Variant::FromDouble(12), "12,00"},
             {xls::Variant::FromDouble(-0.001), "0,00"},  // no minus before a zero
             {xls::Variant::FromString("abc"), "abc"},
             {xls::Variant::FromString(""), ""},
             {xls::Variant(), ""},
         }) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(composer::money_text(c.value), c.text);
    }
}

}  // namespace
