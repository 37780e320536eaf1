// Code pages 1251 and 1252 byte by byte against the reference that Python's codecs wrote
// (tests/data/platform/make_code_page_reference.py), both ways and lower-cased.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "platform/code_page.hpp"

namespace {

// One row of the reference file for one byte value. It records whether the code page defines the
// byte, the UTF-16 unit the byte stands for when it does (0 otherwise), and the byte that
// lower-casing it gives.
struct ReferenceByte {
    bool defined = false;
    char16_t unit = 0;
    unsigned char lower = 0;
};

// Reads the reference file line by line into table[code page][byte], each line holding a code page
// and three hexadecimal fields. A missing or unreadable file yields an empty table, which the
// test's first assertion reports. A repeated code page and byte overwrites the earlier row, so
// duplicates never push the count past 256.
std::map<unsigned, std::map<unsigned, ReferenceByte>> load_reference() {
    std::ifstream in(std::string(KS6_TEST_DATA) + "/platform/code_page_1251_1252_reference.txt");
    std::map<unsigned, std::map<unsigned, ReferenceByte>> table;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        unsigned cp = 0;
        std::string byte, unit, lower;
        fields >> cp >> byte >> unit >> lower;
        ReferenceByte r;
        // A unit column of "----" marks a byte the table leaves undefined. Its unit stays 0, and
        // stoul never sees the dashes, which it could not parse.
        r.defined = unit != "----";
        r.unit = static_cast<char16_t>(r.defined ? std::stoul(unit, nullptr, 16) : 0);
        r.lower = static_cast<unsigned char>(std::stoul(lower, nullptr, 16));
        // For example, the line "1251 C0 0410 E0" gives table[1251][0xC0] = {true, 0x0410, 0xE0}.
        table[cp][static_cast<unsigned>(std::stoul(byte, nullptr, 16))] = r;
    }
    return table;
}

class CodePageReference : public ::testing::TestWithParam<unsigned> {};

TEST_P(CodePageReference, EveryByteBothWaysAndLowerCased) {
    const unsigned cp = GetParam();
    const auto table = load_reference();
    // Together these two checks catch a missing file and a truncated one. With exactly 256 rows,
    // the loop below visits every byte value once.
    ASSERT_EQ(table.count(cp), 1u) << "reference file missing or unreadable";
    ASSERT_EQ(table.at(cp).size(), 256u);
    for (const auto& [byte, ref] : table.at(cp)) {
        SCOPED_TRACE(::testing::Message() << "cp" << cp << " byte 0x" << std::hex << byte);
        const std::string bytes(1, static_cast<char>(byte));
        // Bytes the published table leaves undefined map to the C1 control of the same value.
        const char16_t expected = ref.defined ? ref.unit : static_cast<char16_t>(byte);
        EXPECT_EQ(platform::to_utf16(cp, bytes), std::u16string(1, expected));
        // The way back must give the single byte again, undefined bytes included: their C1 control
        // has to return to the same value.
        EXPECT_EQ(platform::from_utf16(cp, std::u16string(1, expected)), bytes);
        const std::string lowered = platform::lower_case(cp, bytes);
        EXPECT_EQ(static_cast<unsigned char>(lowered[0]), ref.lower);
    }
}

// This covers every TEST_P of the suite in this file, the one defined below it too, once with 1251
// and once with 1252.
INSTANTIATE_TEST_SUITE_P(PublishedTables, CodePageReference, ::testing::Values(1251u, 1252u));

// Every UTF-16 code unit either is the character of exactly one byte or becomes '?'.
TEST_P(CodePageReference, EveryCodeUnitMapsBackOrBecomesQuestionMark) {
    const unsigned cp = GetParam();
    // Index b of this string holds the character of byte b. That rests on each byte decoding to
    // exactly one unit, which the first test checks.
    std::u16string all_bytes_text;
    for (unsigned b = 0; b < 256; ++b)
        all_bytes_text += platform::to_utf16(cp, std::string(1, static_cast<char>(b)));
    // All 65536 code units are tried, lone surrogates among them.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        const auto unit = static_cast<char16_t>(u);
        const std::string byte = platform::from_utf16(cp, std::u16string(1, unit));
        ASSERT_EQ(byte.size(), 1u);
        // For example, in 1251 U+0410 is found at index 0xC0, so from_utf16 must give byte 0xC0.
        // U+00E9 is not found, so it must give "?".
        const std::size_t at = all_bytes_text.find(unit);
        if (at == std::u16string::npos) {
            // ASSERT ends the test at the first wrong unit instead of reporting thousands.
            ASSERT_EQ(byte, "?") << "U+" << std::hex << static_cast<unsigned>(u);
        } else {
            ASSERT_EQ(static_cast<unsigned char>(byte[0]), at)
                << "U+" << std::hex << static_cast<unsigned>(u);
        }
    }
}

}  // namespace
