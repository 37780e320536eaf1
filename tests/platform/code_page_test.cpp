// The code pages 1250-1258: the published tables of each, round trips, lower-casing, the ANSI code page.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/code_page.hpp"
#include "support/expect_error.hpp"

namespace {

class AnsiCodePageGuard {
public:
    AnsiCodePageGuard() : saved_(platform::ansi_code_page()) {}
    ~AnsiCodePageGuard() { platform::set_ansi_code_page(saved_); }

private:
    unsigned saved_;
};

TEST(CodePage, CharactersOfEachPublishedTable) {
    struct Case {
        unsigned cp;
        unsigned char byte;
        char16_t unit;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1250, 0x8A, u'\u0160'},  // Š
             {1250, 0xB9, u'\u0105'},  // ą
             {1251, 0xC0, u'\u0410'},  // А
             {1251, 0xFF, u'\u044F'},  // я
             {1251, 0xB9, u'\u2116'},  // №
             {1252, 0x80, u'\u20AC'},  // €
             {1252, 0xE9, u'\u00E9'},  // é
             {1253, 0xC1, u'\u0391'},  // Α
             {1254, 0xD0, u'\u011E'},  // Ğ
             {1255, 0xE0, u'\u05D0'},  // א
             {1256, 0xC7, u'\u0627'},  // ا
             {1257, 0xA8, u'\u00D8'},  // Ø, a Latin-1 character on another byte
             {1258, 0xD2, u'\u0309'},  // combining hook above
             {1258, 0x81, u'\u0081'},  // undefined: the C1 control of the same value
         }) {
        SCOPED_TRACE(::testing::Message() << "cp" << c.cp << " byte " << int{c.byte});
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(platform::to_utf16(c.cp, byte), std::u16string(1, c.unit));
        EXPECT_EQ(platform::from_utf16(c.cp, std::u16string(1, c.unit)), byte);
    }
}

TEST(CodePage, EveryByteOfEveryCodePageSurvivesARoundTrip) {
    std::string all;
    for (unsigned b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
    for (unsigned cp = 1250; cp <= 1258; ++cp) {
        SCOPED_TRACE(cp);
        EXPECT_TRUE(platform::code_page_supported(cp));
        const std::u16string text = platform::to_utf16(cp, all);
        ASSERT_EQ(text.size(), 256u);
        EXPECT_EQ(platform::from_utf16(cp, text), all);
    }
}

TEST(CodePage, CharactersOutsideTheCodePageBecomeOneQuestionMarkEach) {
    struct Case {
        unsigned cp;
        std::u16string text;
        std::string bytes;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1251, u"\u00E9t\u00E9", "?t?"},                // é is not in 1251
             {1252, u"\u0416", "?"},                         // Ж is not in 1252
             {1251, u"a\U0001F600b", "a?b"},                 // a surrogate pair is one character
             {1251, std::u16string(u"x\xD800y", 3), "x?y"},  // an unpaired surrogate
             {1251, std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
         }) {
        EXPECT_EQ(platform::from_utf16(c.cp, c.text), c.bytes);
    }
}

TEST(CodePage, LowerCaseWithinEachCodePage) {
    struct Case {
        unsigned cp;
        std::string in;
        std::string out;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1251, "ABC xyz 09", "abc xyz 09"},
             {1251, "\xC0\xC1\xDF\xA8", "\xE0\xE1\xFF\xB8"},  // АБЯЁ -> абяё
             {1251, "\x80\xA1\xB2\xE0", "\x90\xA2\xB3\xE0"},  // Ђ Ў І -> ђ ў і; а stays
             {1251, std::string("A\0B", 3), std::string("a\0b", 3)},
             {1250, "\x8A\xA3\xC8", "\x9A\xB3\xE8"},                  // Š Ł Č
             {1252, "\xC0\xD7\xDE\x9F\x8C", "\xE0\xD7\xFE\xFF\x9C"},  // À × Þ Ÿ Œ
             {1253, "\xC1\xD3", "\xE1\xF3"},                          // Α Σ
             {1254, "\xD0\xDD", "\xF0\xDD"},  // Ğ; İ has no one-character lower case here
         }) {
        SCOPED_TRACE(::testing::Message() << "cp" << c.cp);
        EXPECT_EQ(platform::lower_case(c.cp, c.in), c.out);
    }
}

TEST(CodePage, UnsupportedCodePageIsNamed) {
    EXPECT_FALSE(platform::code_page_supported(866));
    EXPECT_FALSE(platform::code_page_supported(1249));
    EXPECT_FALSE(platform::code_page_supported(65001));
    const auto expect_named = [](auto&& call) {
        EXPECT_ERROR(call(), std::invalid_argument,
                     "code page 866 is not supported (the single-byte code pages 1250-1258 are)");
    };
    expect_named([] { platform::to_utf16(866, "a"); });
    expect_named([] { platform::from_utf16(866, u"a"); });
    expect_named([] { platform::lower_case(866, "A"); });
    AnsiCodePageGuard guard;
    expect_named([] { platform::set_ansi_code_page(866); });
}

TEST(CodePage, AnsiCodePageIsThatOfARussianWindowsUntilATestSetsAnother) {
    EXPECT_EQ(platform::ansi_code_page(), 1251u);
    {
        AnsiCodePageGuard guard;
        platform::set_ansi_code_page(1252);
        EXPECT_EQ(platform::ansi_code_page(), 1252u);
    }
    EXPECT_EQ(platform::ansi_code_page(), 1251u);
}

}  // namespace
