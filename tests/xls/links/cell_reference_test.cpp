// A1 texts and the encoded file names of SUPBOOK.
#include "xls/links/cell_reference.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "xls/links/virtual_path.hpp"

namespace {

using xls::CellAddress;

// Each case pairs a text with the address parse_cell must return, or nullopt when the text is no
// cell. The CellAddress fields run row, column, row absolute, column absolute: "b$3" gives row 2,
// column 1, an absolute row and a relative column.
TEST(CellReference, ParsesCellsWithinTheSheetAndNothingElse) {
    struct Case {
        const char* text;
        std::optional<CellAddress> cell;
    };
    const Case cases[] = {
        {"A1", CellAddress{0, 0, false, false}},
        {"$B$12", CellAddress{11, 1, true, true}},
        {"b$3", CellAddress{2, 1, true, false}},
        {"$Z9", CellAddress{8, 25, false, true}},
        {"AA1", CellAddress{0, 26, false, false}},
        {"iv65536", CellAddress{65535, 255, false, false}},
        {"IW1", std::nullopt},     // beyond the last column: a name, as in Excel 97
        {"A65537", std::nullopt},  // beyond the last row
        {"A0", std::nullopt},
        {"AAA1", std::nullopt},
        {"A", std::nullopt},
        {"1", std::nullopt},
        {"$$A1", std::nullopt},
        {"A1B", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // The trace names the failing text, because a loop failure would otherwise show only the
        // two addresses.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(xls::parse_cell(c.text), c.cell);
    }
}

// The text splits at its first colon and each half must parse as a cell. A second colon or an
// empty half gives no area.
TEST(CellReference, AreaIsTwoCellsAroundTheFirstColon) {
    const auto area = xls::parse_area("$A$1:c5");
    ASSERT_TRUE(area);
    EXPECT_EQ(area->first, (CellAddress{0, 0, true, true}));
    EXPECT_EQ(area->last, (CellAddress{4, 2, false, false}));
    EXPECT_FALSE(xls::parse_area("A1"));
    EXPECT_FALSE(xls::parse_area("A1:B2:C3"));
    EXPECT_FALSE(xls::parse_area("A1:"));
}

// Letters act as digits 1 to 26 with no zero, so the zero-based column is shifted by one first.
// Column 52 becomes 53 = 2·26 + 1, which is BA.
TEST(CellReference, RendersColumnsInBijectiveBase26) {
    EXPECT_EQ(xls::column_letters(0), "A");
    EXPECT_EQ(xls::column_letters(25), "Z");
    EXPECT_EQ(xls::column_letters(26), "AA");
    EXPECT_EQ(xls::column_letters(51), "AZ");
    EXPECT_EQ(xls::column_letters(52), "BA");
    EXPECT_EQ(xls::column_letters(255), "IV");
    // A "$" goes before the row number when the third field is set and before the letters when the
    // fourth is set.
    EXPECT_EQ(xls::cell_text(CellAddress{65535, 255, true, false}), "IV$65536");
    EXPECT_EQ(xls::cell_text(CellAddress{0, 0, false, true}), "$A1");
}

// In the encoded forms, a leading 0x0001 marks an encoded name. A second 0x0001 is followed by a
// drive letter, 0x0003 separates directories and "@" opens a server name.
TEST(VirtualPath, EncodesAndDecodesFileNames) {
    struct Case {
        std::u16string name;
        std::u16string encoded;
    };
    const Case cases[] = {
        {u"C:\\dir\\Book.xls", std::u16string{1, 1} + u"Cdir" + char16_t{3} + u"Book.xls"},
        {u"Book.xls", std::u16string{1} + u"Book.xls"},
        {u"\\\\server\\share\\a.xls",
         std::u16string{1, 1} + u"@server" + char16_t{3} + u"share" + char16_t{3} + u"a.xls"},
        {u"dir\\Book.xls", std::u16string{1} + u"dir" + char16_t{3} + u"Book.xls"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
        EXPECT_EQ(xls::encode_file_name(c.name), c.encoded);
        // Each case must also decode back to the exact name, so the two functions are checked as
        // inverses.
        EXPECT_EQ(xls::decode_file_name(c.encoded), c.name);
    }
    // Spaces around the name are trimmed before it is encoded.
    EXPECT_EQ(xls::encode_file_name(u"  Book.xls "), std::u16string{1} + u"Book.xls");
    // A DDE-style text with "|" gets no prefix and its bars become separators.
    EXPECT_EQ(xls::encode_file_name(u"Excel|Book"), u"Excel" + std::u16string{3} + u"Book");
    // 0x0002 is the root of the same drive; a trailing separator goes.
    EXPECT_EQ(xls::decode_file_name(std::u16string{1, 2} + u"dir" + char16_t{3} + u"a.xls" + char16_t{3}),
              u"\\dir\\a.xls");
    // A text without the leading 0x0001 comes back unchanged.
    EXPECT_EQ(xls::decode_file_name(u"plain.xls"), u"plain.xls");
}

}  // namespace
