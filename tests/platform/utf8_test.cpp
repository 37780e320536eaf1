// UTF-8 at the command-line and file-name boundary.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.hpp"

namespace {

TEST(Utf8, WellFormedTextBothWays) {
    struct Case {
        std::u16string utf16;
        std::string utf8;
    };
    for (const Case& c : std::initializer_list<Case>{
             {u"", ""},
             {u"KS-6", "KS-6"},
             {u"\u041A\u0421-6", "\xD0\x9A\xD0\xA1-6"},  // КС-6
             {u"\u20AC", "\xE2\x82\xAC"},                // three bytes
             {u"\U0001F600", "\xF0\x9F\x98\x80"},        // a surrogate pair, four bytes
             {u"\u007F\u0080\u07FF\u0800\uFFFF", "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xEF\xBF\xBF"},
             {std::u16string(u"a\0b", 3), std::string("a\0b", 3)},
         }) {
        EXPECT_EQ(platform::utf16_to_utf8(c.utf16), c.utf8);
        EXPECT_EQ(platform::utf8_to_utf16(c.utf8), c.utf16);
    }
}

TEST(Utf8, UnpairedSurrogatesBecomeReplacementCharacters) {
    EXPECT_EQ(platform::utf16_to_utf8(std::u16string(u"a\xD800", 2)), "a\xEF\xBF\xBD");
    EXPECT_EQ(platform::utf16_to_utf8(std::u16string(u"\xDC00z", 2)), "\xEF\xBF\xBDz");
    EXPECT_EQ(platform::utf16_to_utf8(std::u16string(u"\xD800\xD800\xDC00", 3)),
              "\xEF\xBF\xBD\xF0\x90\x80\x80");
}

TEST(Utf8, MalformedSequencesBecomeReplacementCharactersWithoutSwallowingText) {
    struct Case {
        std::string utf8;
        std::u16string utf16;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"\x80z", u"\uFFFDz"},            // a stray continuation byte
             {"\xD0", u"\uFFFD"},              // truncated at the end
             {"\xD0z", u"\uFFFDz"},            // truncated before an ASCII byte
             {"\xC0\xAF", u"\uFFFD\uFFFD"},    // overlong "/"
             {"\xE0\x80\xAF", u"\uFFFD"},      // overlong in three bytes
             {"\xED\xA0\x80", u"\uFFFD"},      // an encoded surrogate
             {"\xF4\x90\x80\x80", u"\uFFFD"},  // past U+10FFFF
             {"\xFF\xFE", u"\uFFFD\uFFFD"},
         }) {
        SCOPED_TRACE(::testing::PrintToString(c.utf8));
        EXPECT_EQ(platform::utf8_to_utf16(c.utf8), c.utf16);
    }
}

}  // namespace
