// The SUPBOOK, EXTERNNAME, EXTERNSHEET and NAME bodies, written and read.
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "xls/links/link_table.hpp"

namespace {

using test::from_hex;
using test::hex;
using xls::LinkRect;
using xls::TXLSLinkParameters;
using xls::TXLSLinkTable;

// Adds Sheet1 to SheetN to the workbook's own document, then calls PrepareInternalSheets once all
// names are in. For two sheets the table then holds one sheet reference per sheet, (0,0,0) and
// (0,1,1), as ExternSheetBody shows.
TXLSLinkTable table_with_sheets(int count) {
    TXLSLinkTable links;
    for (int i = 1; i <= count; ++i) {
        const std::string name = "Sheet" + std::to_string(i);
        // The ASCII text is widened one char at a time into UTF-16.
        links.Internal().AddSheetName(std::u16string(name.begin(), name.end()));
    }
    links.PrepareInternalSheets();
    return links;
}

void resolve(TXLSLinkTable& links, const std::u16string& text) {
    TXLSLinkParameters p;
    p.Text = text;
    // This ASSERT leaves only the helper, not the calling test, so later checks still run after a
    // failed resolve.
    ASSERT_TRUE(links.ResolveReference(p));
}

// The encoded file name 0x0001 "Book.xls" and one sheet, Sheet1.
constexpr const char* kBookSupBook =
    "01 00"                                                  // sheet count
    "09 00 01"                                               // file name: 9 units, UTF-16
    "01 00 42 00 6F 00 6F 00 6B 00 2E 00 78 00 6C 00 73 00"  // 0x0001 Book.xls
    "06 00 01 53 00 68 00 65 00 65 00 74 00 31 00";          // Sheet1

TEST(LinkRecordsWrite, WorkbookWithTwoSheetsAndNoFormulas) {
    TXLSLinkTable links = table_with_sheets(2);
    // The workbook's own SUPBOOK is the sheet count followed by the 01 04 marker; no file name is
    // written.
    EXPECT_EQ(hex(links.SupBookBody(0)), "02 00 01 04");
    // The count is followed by one six-byte entry per sheet reference: the SUPBOOK index, then the
    // first and the last sheet.
    EXPECT_EQ(hex(links.ExternSheetBody()),
              "02 00 "
              "00 00 00 00 00 00 "
              "00 00 01 00 01 00");
}

TEST(LinkRecordsWrite, ExternalWorkbookAndAddInFunction) {
    TXLSLinkTable links = table_with_sheets(1);
    // Resolving the external reference adds Book.xls as document 1. Resolving the unknown name
    // MYFUNC adds an add-in document 2, and the two SUPBOOKs are written in that order.
    resolve(links, u"[Book.xls]Sheet1!A1");
    resolve(links, u"MYFUNC");
    EXPECT_EQ(hex(links.SupBookBody(1)), hex(from_hex(kBookSupBook)));
    // An add-in SUPBOOK is one sheet followed by the 01 3A marker instead of a file name.
    EXPECT_EQ(hex(links.SupBookBody(2)), "01 00 01 3A");
    EXPECT_EQ(hex(links.ExternNameBody(2, 0)),
              "00 00 00 00 00 00 "                          // options, sheet, reserved
              "06 01 4D 00 59 00 46 00 55 00 4E 00 43 00 "  // MYFUNC
              "00 00 00 02 00 1C 17");
    // The add-in's sheet reference has 0xFFFE as both its first and last sheet, because it points
    // at no sheet.
    EXPECT_EQ(hex(links.ExternSheetBody()),
              "03 00 "
              "00 00 00 00 00 00 "
              "01 00 00 00 00 00 "
              "02 00 FE FF FE FF");
}

TEST(LinkRecordsWrite, PrintAreaOnTheFourthSheet) {
    TXLSLinkTable links = table_with_sheets(4);
    // AddDefinedName takes the text, the areas, a zero-based sheet index and the built-in code; a
    // built-in name gets an empty text.
    links.AddDefinedName(u"", {LinkRect{0, 9, 0, 4}}, 3, xls::kBuiltInPrintArea);
    // Sheet index 3 is written as 4 in both sheet fields. The formula length 0x0B counts the
    // eleven bytes of the single area token that ends the body.
    EXPECT_EQ(hex(links.NameBody(0)),
              "20 00 00 01 "  // built-in, name length 1
              "0B 00 "        // formula length
              "04 00 04 00 "  // sheet index + 1, twice
              "00 00 00 00 "
              "00 06 "  // 8-bit, Print_Area
              "3B 03 00 00 00 09 00 00 00 04 00");
}

TEST(LinkRecordsWrite, PrintTitlesWithRowsAndColumns) {
    TXLSLinkTable links = table_with_sheets(1);
    // Print titles combine full-width rows 0–1 with full-height column 0, so the formula holds two
    // areas.
    links.AddDefinedName(u"", {LinkRect{0, 1, 0, 255}, LinkRect{0, 65535, 0, 0}}, 0,
                         xls::kBuiltInPrintTitles);
    // The formula length 0x1A is 26 bytes: a 3-byte lead, two 11-byte area tokens and the final
    // 1-byte union operator.
    EXPECT_EQ(hex(links.NameBody(0)),
              "20 00 00 01 1A 00 01 00 01 00 00 00 00 00 "
              "00 07 "
              "29 17 00 "
              "3B 00 00 00 00 01 00 00 00 FF 00 "
              "3B 00 00 00 00 FF FF 00 00 00 00 "
              "10");
}

TEST(LinkRecordsWrite, UserNamesAreWorkbookWideUnlessTheTextRepeats) {
    // The two names differ only in case, and the second is still treated as a clash.
    TXLSLinkTable links = table_with_sheets(3);
    links.AddDefinedName(u"Total", {LinkRect{2, 2, 3, 3}}, 1, 0);
    links.AddDefinedName(u"total", {LinkRect{2, 2, 3, 3}}, 2, 0);
    // The first name is workbook-wide: both sheet fields are 0 even though its area lies on sheet
    // 1.
    EXPECT_EQ(hex(links.NameBody(0)),
              "00 00 00 05 0B 00 00 00 00 00 00 00 00 00 "
              "01 54 00 6F 00 74 00 61 00 6C 00 "
              "3B 01 00 02 00 02 00 03 00 03 00");
    // A second workbook-wide "Total" would clash; it is written local to its sheet.
    EXPECT_EQ(hex(links.NameBody(1)),
              "00 00 00 05 0B 00 03 00 03 00 00 00 00 00 "
              "01 74 00 6F 00 74 00 61 00 6C 00 "
              "3B 02 00 02 00 02 00 03 00 03 00");
}

// The 255-character limit is checked when the body is written, not when the name is added. The
// error is code 11 and names the text.
TEST(LinkRecordsWrite, NameLongerThan255CharactersIsRefused) {
    TXLSLinkTable links = table_with_sheets(1);
    links.AddDefinedName(std::u16string(256, u'N'), {LinkRect{0, 0, 0, 0}}, 0, 0);
    EXPECT_XLS_ERROR(links.NameBody(0), 11, "Invalid range name: " + std::string(256, 'N') + ".");
}

// Each name is written, then read into a fresh table in file order. SUPBOOK and EXTERNSHEET come
// first, because a NAME's area token indexes a sheet reference that must already exist (see the
// damaged-record case below).
TEST(LinkRecordsRead, NamesReadBackAsWritten) {
    TXLSLinkTable written = table_with_sheets(4);
    written.AddDefinedName(u"", {LinkRect{0, 9, 0, 4}}, 3, xls::kBuiltInPrintArea);
    written.AddDefinedName(u"", {LinkRect{0, 1, 0, 255}, LinkRect{0, 65535, 2, 3}}, 1,
                           xls::kBuiltInPrintTitles);
    written.AddDefinedName(u"Итого", {LinkRect{2, 4, 3, 3}}, 2, 0);
    std::vector<std::vector<std::uint8_t>> bodies;
    // The bodies are kept so that RawBody can be compared byte for byte after reading.
    for (std::size_t i = 0; i < 3; ++i) bodies.push_back(written.NameBody(i));

    TXLSLinkTable read;
    read.ReadSupBook(written.SupBookBody(0));
    read.ReadExternSheet(written.ExternSheetBody());
    for (const auto& body : bodies) read.ReadName(body);
    const auto& names = read.Internal().Names;
    ASSERT_EQ(names.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const xls::TXLSLinkName& expected = written.Internal().Names[i];
        EXPECT_EQ(names[i].Text, expected.Text);
        EXPECT_EQ(names[i].BuiltIn, expected.BuiltIn);
        EXPECT_EQ(names[i].SheetIndex, expected.SheetIndex);
        EXPECT_EQ(names[i].Rects, expected.Rects);
        EXPECT_EQ(names[i].RawBody, bodies[i]);
    }
}

TEST(LinkRecordsRead, NamesWithoutAreas) {
    // The one table built by the helper provides the sheet reference 0 that this name's area token
    // uses.
    TXLSLinkTable links = table_with_sheets(1);
    // A hidden _FilterDatabase of sheet 1: its area is taken, so that an autofilter keeps its range.
    links.ReadName(
        from_hex("21 00 00 01 0B 00 00 00 01 00 00 00 00 00 00 0D 3B 00 00 00 00 05 00 00 00 02 00"));
    // A computed name: =5.
    links.ReadName(from_hex("00 00 00 03 03 00 00 00 00 00 00 00 00 00 00 41 62 63 1E 05 00"));
    const auto& names = links.Internal().Names;
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].Text, u"_FilterDatabase");
    EXPECT_EQ(names[0].BuiltIn, 14);
    EXPECT_EQ(names[0].SheetIndex, 0);
    // The record's sheet field 1 reads back as SheetIndex 0 and Scope 0, so both are the stored
    // value minus one.
    EXPECT_EQ(names[0].Scope, 0);
    EXPECT_TRUE(names[0].Hidden);
    ASSERT_EQ(names[0].Rects.size(), 1u);
    EXPECT_EQ(names[0].Rects[0].last_row, 5);
    EXPECT_EQ(names[1].Text, u"Abc");
    // Without an area the name belongs to no sheet (SheetIndex −1). Its stored sheet field 0 also
    // makes it workbook-wide (Scope −1).
    EXPECT_EQ(names[1].SheetIndex, -1);
    EXPECT_TRUE(names[1].Rects.empty());
    // Its value is kept for the formulas that use it.
    EXPECT_TRUE(names[1].Computed);
    EXPECT_EQ(hex(names[1].Tokens), "1E 05 00");
    EXPECT_EQ(names[1].Scope, -1);
    EXPECT_FALSE(names[0].Computed);
}

// A name whose formula is more than areas of one sheet is a computed name with its tokens: taking its
// first area would change its value.
TEST(LinkRecordsRead, NamesOfFormulasOverCellsKeepTheirTokens) {
    // Each case lists the body, whether the name must come out computed, the tokens it must keep
    // and its scope.
    struct Case {
        const char* body;
        bool computed;
        const char* tokens;
        std::int32_t scope;
    };
    const Case cases[] = {
        // Net = Sheet1!$B$2*2, local to the second sheet (sheet tab 2).
        {"00 00 00 03 0B 00 00 00 02 00 00 00 00 00 00 4E 65 74 5A 00 00 01 00 01 00 1E 02 00 05", true,
         "5A 00 00 01 00 01 00 1E 02 00 05", 1},
        // Two areas joined by the union operator: a named range.
        {"00 00 00 01 1A 00 00 00 00 00 00 00 00 00 00 4E 29 17 00 3B 00 00 00 00 01 00 00 00 00 00 "
         "3B 00 00 03 00 04 00 01 00 01 00 10",
         false, "", -1},
        // Two areas without the union operator between them: no list of areas.
        {"00 00 00 01 16 00 00 00 00 00 00 00 00 00 00 4E 3B 00 00 00 00 01 00 00 00 00 00 "
         "3B 00 00 03 00 04 00 01 00 01 00",
         true, "3B 00 00 00 00 01 00 00 00 00 00 3B 00 00 03 00 04 00 01 00 01 00", -1},
        // Empty formula: nothing to keep.
        {"00 00 00 01 00 00 00 00 00 00 00 00 00 00 00 4E", true, "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Each case uses a fresh two-sheet table, so the name read is always at index 0 and sheet
        // reference 0 exists.
        TXLSLinkTable links = table_with_sheets(2);
        links.ReadName(from_hex(c.body));
        const xls::TXLSLinkName& name = links.Internal().Names.at(0);
        EXPECT_EQ(name.Computed, c.computed);
        EXPECT_EQ(hex(name.Tokens), c.tokens);
        EXPECT_EQ(name.Scope, c.scope);
        if (c.computed) {
            EXPECT_TRUE(name.Rects.empty());
            // A computed name is tied to no sheet, whatever sheet its tokens refer to.
            EXPECT_EQ(name.SheetIndex, -1);
        } else {
            EXPECT_EQ(name.Rects.size(), 2u);
            EXPECT_EQ(name.SheetIndex, 0);
        }
    }
}

TEST(LinkRecordsWrite, ComputedNamesWriteTheirTokensAndScope) {
    TXLSLinkTable links = table_with_sheets(2);
    // An empty area list with sheet −1 adds a name with no areas; its Computed flag and Tokens are
    // then set directly.
    const std::size_t rate = links.AddDefinedName(u"Rate", {}, -1, 0);
    links.Internal().Names[rate].Computed = true;
    links.Internal().Names[rate].Tokens = from_hex("1F 9A 99 99 99 99 99 C9 3F");
    // The second "Rate" has Scope 1, so it is written local to sheet 2 and does not clash with the
    // workbook-wide one.
    const std::size_t local = links.AddDefinedName(u"Rate", {}, -1, 0);
    links.Internal().Names[local].Computed = true;
    links.Internal().Names[local].Tokens = from_hex("1E 01 00");
    links.Internal().Names[local].Scope = 1;
    // The formula length is the size of Tokens: 09 for the nine-byte token string, 03 for the
    // three-byte one.
    EXPECT_EQ(hex(links.NameBody(rate)),
              "00 00 00 04 09 00 00 00 00 00 00 00 00 00 01 52 00 61 00 74 00 65 00 "
              "1F 9A 99 99 99 99 99 C9 3F");
    EXPECT_EQ(hex(links.NameBody(local)),
              "00 00 00 04 03 00 02 00 02 00 00 00 00 00 01 52 00 61 00 74 00 65 00 1E 01 00");
}

TEST(LinkRecordsRead, SupBookOrderOfTheFileIsKept) {
    TXLSLinkTable links;
    const auto external = from_hex(kBookSupBook);
    // The external SUPBOOK comes first in this file, so the workbook's own SUPBOOK read next sits
    // at position 1.
    links.ReadSupBook(external);
    links.ReadSupBook(from_hex("01 00 01 04"));
    links.ReadExternSheet(from_hex("01 00 00 00 00 00 00 00"));
    EXPECT_EQ(links.InternalPosition(), 1u);
    EXPECT_EQ(links.Document(0).FileName, u"Book.xls");
    EXPECT_EQ(links.Document(0).SheetNames, (std::vector<std::u16string>{u"Sheet1"}));
    // A SUPBOOK that was read is written back from its stored body, not rebuilt.
    EXPECT_EQ(links.SupBookBody(0), external);  // the raw body as read
    TXLSLinkParameters p;
    p.Type = xls::ReferenceType::SheetPrefix;
    p.SheetReference = 0;
    // A sheet prefix for an external sheet quotes the book and the sheet together as one text.
    links.ReferenceText(p);
    EXPECT_EQ(p.Text, u"'[Book.xls]Sheet1'");
}

TEST(LinkRecordsRead, FileNamesInTheirStoredForms) {
    struct Case {
        const char* body;
        std::u16string file_name;
    };
    // Each body has a sheet count of 0, a length, an 8-bit (00) or UTF-16 (01) flag and the stored
    // name. The 0x03 unit reads as "|" in the first case but is kept as 0x0003 in the UTF-16 case
    // without a prefix.
    const Case cases[] = {
        {"00 00 03 00 00 61 03 62", u"a|b"},                // 8-bit, no prefix
        {"00 00 06 00 00 01 01 43 61 03 62", u"C:\\a\\b"},  // 8-bit, encoded
        {"00 00 03 00 01 61 00 03 00 62 00",
         u"a\x0003"
         u"b"},                                                // UTF-16, no prefix
        {"00 00 04 00 01 01 00 01 00 40 00 73 00", u"\\\\s"},  // UNC
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        TXLSLinkTable links;
        links.ReadSupBook(from_hex(c.body));
        // A fresh table already holds its own document at 0, so the SUPBOOK that was read is
        // document 1.
        EXPECT_EQ(links.Document(1).FileName, c.file_name);
    }
}

TEST(LinkRecordsRead, ExternNameBelongsToTheLastSupBook) {
    TXLSLinkTable links;
    links.ReadSupBook(from_hex("01 00 01 04"));
    links.ReadSupBook(from_hex("01 00 01 3A"));
    const auto body = from_hex("00 00 02 00 00 00 03 00 41 42 43 02 00 1C 17");
    // An EXTERNNAME attaches to the last SUPBOOK read, here the add-in, which it marks as AddIn.
    links.ReadExternName(body);
    ASSERT_EQ(links.Document(1).Names.size(), 1u);
    EXPECT_TRUE(links.Document(1).AddIn);
    EXPECT_EQ(links.Document(1).Names[0].Text, u"ABC");
    // The name's sheet field 2 is stored as it is, not reduced by one.
    EXPECT_EQ(links.Document(1).Names[0].SheetIndex, 2);
    EXPECT_EQ(links.ExternNameBody(1, 0), body);
}

TEST(LinkRecordsRead, DamagedRecordsAreLinkTableErrors) {
    const char* kError = "Invalid data. Error in link table.";
    {
        TXLSLinkTable links;  // no external SUPBOOK yet
        // An EXTERNNAME needs an external SUPBOOK before it; with only the table's own document
        // there is none, and error 14 is raised.
        EXPECT_XLS_ERROR(links.ReadExternName(from_hex("00 00 00 00 00 00 01 00 41")), 14, kError);
    }
    {
        TXLSLinkTable links;
        links.ReadSupBook(from_hex("01 00 01 3A"));
        links.ReadSupBook(from_hex("01 00 01 04"));  // the workbook's own SUPBOOK came last
        // The last SUPBOOK read is the workbook's own, so the name has no external document to
        // belong to.
        EXPECT_XLS_ERROR(links.ReadExternName(from_hex("00 00 00 00 00 00 01 00 41")), 14, kError);
    }
    {
        TXLSLinkTable links;
        // The body declares two entries but holds only one six-byte entry.
        EXPECT_XLS_ERROR(links.ReadExternSheet(from_hex("02 00 00 00 00 00 00 00")), 14, kError);
    }
    {
        TXLSLinkTable links = table_with_sheets(1);  // one sheet reference: index 1 is outside
        // The area token names sheet reference 1, but the table holds only reference 0.
        EXPECT_XLS_ERROR(
            links.ReadName(
                from_hex("20 00 00 01 0B 00 00 00 00 00 00 00 00 00 00 06 3B 01 00 00 00 00 00 00 00 00 00")),
            14, kError);
    }
}

// Every prefix of a good body either reads or fails with error 14; nothing reads past the end.
TEST(LinkRecordsRead, TruncatedBodiesNeverReadPastTheirEnd) {
    // A two-area user name gives a NAME body with a union formula, so the cuts also fall inside
    // the token list.
    TXLSLinkTable source = table_with_sheets(2);
    source.AddDefinedName(u"Total", {LinkRect{0, 1, 0, 1}, LinkRect{3, 4, 0, 1}}, 1, 0);
    const auto name = source.NameBody(0);
    const auto supbook = from_hex(kBookSupBook);
    const auto externname = from_hex("00 00 02 00 00 00 03 01 41 00 42 00 43 00");
    const auto externsheet = source.ExternSheetBody();
    for (int record = 0; record < 4; ++record) {
        const std::vector<std::uint8_t>& full = record == 0   ? name
                                                : record == 1 ? supbook
                                                : record == 2 ? externname
                                                              : externsheet;
        for (std::size_t size = 0; size < full.size(); ++size) {
            SCOPED_TRACE(testing::Message() << "record " << record << " cut to " << size);
            const std::vector<std::uint8_t> cut(full.begin(),
                                                full.begin() + static_cast<std::ptrdiff_t>(size));
            // Every cut starts from a fresh two-sheet table with an add-in SUPBOOK, so a cut
            // EXTERNNAME has a document to attach to and can only fail on its own bytes.
            TXLSLinkTable links = table_with_sheets(2);
            links.ReadSupBook(from_hex("01 00 01 3A"));
            try {
                switch (record) {
                    case 0:
                        links.ReadName(cut);
                        break;
                    case 1:
                        links.ReadSupBook(cut);
                        break;
                    case 2:
                        links.ReadExternName(cut);
                        break;
                    default:
                        links.ReadExternSheet(cut);
                        break;
                }
            } catch (const xls::EXLSError& error) {
                EXPECT_EQ(error.Code(), 14);
            }
        }
    }
}

}  // namespace
