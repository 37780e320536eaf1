// The naming rules of defined names: what the model refuses where a name is added, and how a typed
// identifier is made into a name.
#include "xls/model/defined_name.hpp"

#include <gtest/gtest.h>

#include <string>

#include "model_fixture.hpp"
#include "platform/code_page.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"

namespace xls::test {
namespace {

using DefinedNameTest = ModelTest;

std::string utf8(std::u16string_view text) {
    return platform::utf16_to_utf8(text);
}

TEST(DefinedName, TheSpreadsheetsNamingRules) {
    struct Case {
        std::u16string name;
        bool valid;
    };
    const Case cases[] = {
        {u"Rate", true},
        {u"_total", true},
        {u"\\path", true},
        {u"Итого", true},
        {u"Акт№", true},  // the host's own name of the act number
        {u"x.y?z_1", true},
        {u"Ä_é", true},
        {u"AAAA1", true},     // no column has four letters
        {u"XFE1", true},      // beyond the last column of any sheet
        {u"A1048577", true},  // beyond the last row
        {u"RC_1", true},
        {u"", false},
        {u"1С_код", false},  // a digit first
        {u".x", false},
        {u"?x", false},
        {u"№1", false},
        {u"a b", false},
        {u"Сумма_(руб)", false},
        {u"a-b", false},
        {u"a:b", false},
        {u"a!b", false},
        {u"a$1", false},
        {u"a\u00A0b", false},  // a no-break space is a blank too
        {u"\u00ABx\u00BB", false},
        {u"A1", false},
        {u"iv65536", false},
        {u"XFD1048576", false},
        {u"R", false},
        {u"c", false},
        {u"R1C1", false},
        {u"RC", false},
        {u"r12", false},
        {u"C3", false},
        {std::u16string(255, u'N'), true},
        {std::u16string(256, u'N'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.name));
        EXPECT_EQ(valid_defined_name(c.name), c.valid);
    }
}

TEST(DefinedName, TypedIdentifiersAreMadeValidOrLeftOut) {
    struct Case {
        std::u16string text;
        std::u16string name;  // empty: none can be made
    };
    const Case cases[] = {
        {u"Заказчик", u"Заказчик"},
        {u"1С_код", u"_1С_код"},           // a leading "_" where the first character may not begin a name
        {u"Сумма_(руб)", u"Сумма__руб_"},  // "_" for every character a name cannot hold
        {u"(руб)", u"_руб_"},
        {u".5", u"_.5"},
        {u"a b\u00A0c", u"a_b_c"},
        {u"A1", u""},  // still a cell reference
        {u"R1C1", u""},
        {u"", u""},
        {std::u16string(256, u'N'), u""},
        {u"1", u"_1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        const std::u16string made = usable_defined_name(c.text);
        EXPECT_EQ(utf8(made), utf8(c.name));
        if (!made.empty()) {
            EXPECT_TRUE(valid_defined_name(made));
        }
    }
}

TEST_F(DefinedNameTest, ModelRefusesInvalidNamesWhereTheyAreAdded) {
    TRange& range = sheet().Ranges().Add();
    EXPECT_XLS_ERROR(range.SetName(u"A1"), 11, "Invalid range name: A1.");
    EXPECT_XLS_ERROR(range.SetName(u"Net(1)"), 11, "Invalid range name: Net(1).");
    EXPECT_XLS_ERROR(range.SetName(u"R2C3"), 11, "Invalid range name: R2C3.");
    EXPECT_EQ(range.Name(), u"");
    range.SetName(u"Net_1");
    EXPECT_EQ(range.Name(), u"Net_1");

    FormulaNames& names = workbook.Names();
    EXPECT_XLS_ERROR(names.Add(u"2x", "1"), 11, "Invalid range name: 2x.");
    EXPECT_XLS_ERROR(names.Add(std::u16string(256, u'r'), "1"), 11,
                     "Invalid range name: " + std::string(256, 'r') + ".");
    EXPECT_EQ(names.Count(), 0);
    names.Add(u"Rate", "0,2");
    names.Add(u"Local", "Rate*2", 0);
    ASSERT_EQ(names.Count(), 2);
    EXPECT_EQ(names.Items(1).Name, u"Local");
    EXPECT_EQ(names.Items(1).Formula, "Rate*2");
    EXPECT_EQ(names.Items(1).Sheet, 0);
    EXPECT_EQ(names.Items(0).Sheet, -1);
    workbook.Reset();
    EXPECT_EQ(workbook.Names().Count(), 0);
}

}  // namespace
}  // namespace xls::test
