// The library code page and its conversions: byte strings, UTF-16, UTF-16LE bytes, the marker form of
// stored strings, widening, lower case and replace-all.
#include <gtest/gtest.h>

#include <string>

#include "platform/code_page.hpp"
#include "platform/locale_settings.hpp"
#include "xls/basics/code_page.hpp"

namespace {

class LibraryStateGuard {
public:
    ~LibraryStateGuard() { xls::reset_library_state(); }
};

// "Смета" in code page 1251 and UTF-16.
const std::string kSmeta1251 = "\xD1\xEC\xE5\xF2\xE0";
const std::u16string kSmeta = u"\u0421\u043C\u0435\u0442\u0430";

TEST(LibraryCodePage, StartsFromTheSystemAndCanBeSetAndReset) {
    LibraryStateGuard guard;
    EXPECT_EQ(xls::library_code_page(), platform::ansi_code_page());
    EXPECT_EQ(xls::library_argument_separator(), platform::process_settings().list_separator);
    EXPECT_EQ(xls::library_argument_separator(), ';');
    xls::set_library_code_page(1252);
    xls::set_library_argument_separator(',');
    EXPECT_EQ(xls::library_code_page(), 1252u);
    EXPECT_EQ(xls::library_argument_separator(), ',');
    xls::reset_library_state();
    EXPECT_EQ(xls::library_code_page(), 1251u);
    EXPECT_EQ(xls::library_argument_separator(), ';');
}

TEST(LibraryCodePage, ByteStringsAndUtf16) {
    EXPECT_EQ(xls::to_utf16(kSmeta1251), kSmeta);
    EXPECT_EQ(xls::from_utf16(kSmeta), kSmeta1251);
    EXPECT_EQ(xls::from_utf16(u"\u00E9"), "?");
    // Long strings convert whole (no fixed buffer cuts them).
    const std::string long_bytes(5000, '\xC0');
    EXPECT_EQ(xls::from_utf16(xls::to_utf16(long_bytes)), long_bytes);
}

TEST(LibraryCodePage, Utf16LittleEndianBytes) {
    const std::string le("\x21\x04\x3C\x04\x35\x04\x42\x04\x30\x04", 10);
    EXPECT_EQ(xls::utf16_to_le_bytes(kSmeta), le);
    EXPECT_EQ(xls::le_bytes_to_utf16(le), kSmeta);
    EXPECT_EQ(xls::le_bytes_to_utf16(le + "\x41"), kSmeta);  // an odd last byte is dropped
    EXPECT_EQ(xls::bytes_to_le_utf16(kSmeta1251), le);
    EXPECT_EQ(xls::le_utf16_to_bytes(le), kSmeta1251);
    EXPECT_EQ(xls::utf16_to_le_bytes(u"\uFFFE"), "\xFE\xFF");
}

TEST(LibraryCodePage, MarkerFormOfStoredStrings) {
    LibraryStateGuard guard;
    struct Case {
        unsigned cp;
        std::string bytes;
        std::string stored;
    };
    for (const Case& c : std::initializer_list<Case>{
             {1251, "", std::string("\0", 1)},
             {1251, "KS-6", std::string("\0KS-6", 5)},
             {1251, "\xA0\xA7", std::string("\0\xA0\xA7", 3)},  // no-break space and §: below U+0100
             {1251, "A" + kSmeta1251.substr(0, 1), std::string("\1A\0\x21\x04", 5)},
             {1252, "caf\xE9", std::string("\0caf\xE9", 5)},
             {1252, "\x80", std::string("\1\xAC\x20", 3)},  // € is U+20AC
             // In 1257 the byte A8 is Ø, U+00D8: a compressed string holds D8, which every reader
             // widens back to Ø.
             {1257, "\xA8", std::string("\0\xD8", 2)},
         }) {
        SCOPED_TRACE(::testing::Message() << "cp" << c.cp << " " << ::testing::PrintToString(c.bytes));
        xls::set_library_code_page(c.cp);
        EXPECT_EQ(xls::to_stored_string(c.bytes), c.stored);
    }
}

TEST(LibraryCodePage, StoredStringToUtf16OnlyForMarkerOne) {
    EXPECT_EQ(xls::stored_string_to_utf16(std::string("\1\x21\x04\x41\x00", 5)), u"\u0421A");
    EXPECT_EQ(xls::stored_string_to_utf16(std::string("\0abc", 4)), u"");
    EXPECT_EQ(xls::stored_string_to_utf16(std::string("\2ab", 3)), u"");
    EXPECT_EQ(xls::stored_string_to_utf16(""), u"");
    EXPECT_EQ(xls::stored_string_to_utf16("\1"), u"");
}

TEST(LibraryCodePage, WideningPutsAZeroAfterEachByte) {
    EXPECT_EQ(xls::widen_to_le_utf16(""), "");
    EXPECT_EQ(xls::widen_to_le_utf16("a\xE9"), std::string("a\0\xE9\0", 4));
}

TEST(LibraryCodePage, LowerCase) {
    EXPECT_EQ(xls::lower_case(std::string("\xD1\xCC\xC5\xD2\xC0 KS\0X", 9)),
              std::string("\xF1\xEC\xE5\xF2\xE0 ks\0x", 9));
    EXPECT_EQ(xls::lower_case(u"\u0421\u041C\u0415\u0422\u0410 KS-6 \u0401"),
              u"\u0441\u043C\u0435\u0442\u0430 ks-6 \u0451");
    // Characters outside the code page are kept, so that different names stay different.
    EXPECT_EQ(xls::lower_case(u"\u03A3\u00C9?A"), u"\u03A3\u00C9?a");
}

TEST(LibraryCodePage, ReplaceAllScansLeftToRightWithoutRescanning) {
    struct Case {
        std::u16string text, what, with, result;
    };
    for (const Case& c : std::initializer_list<Case>{
             {u"a-b-c", u"-", u";", u"a;b;c"},
             {u"aaa", u"aa", u"b", u"ba"},
             {u"abc", u"b", u"bb", u"abbc"},  // the replacement is not scanned again
             {u"abc", u"", u"x", u"abc"},
             {u"", u"a", u"b", u""},
             {u"xx", u"x", u"", u""},
             {u"&[\u041B\u0438\u0441\u0442]", u"&[\u041B\u0438\u0441\u0442]", u"&A", u"&A"},
         }) {
        EXPECT_EQ(xls::replace_all(c.text, c.what, c.with), c.result);
    }
}

}  // namespace
