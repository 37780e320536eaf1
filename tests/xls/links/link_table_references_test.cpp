// Resolving reference texts for the compiler and rendering them for the decoder.
#include <gtest/gtest.h>

#include "test_support.hpp"
#include "xls/links/link_table.hpp"

namespace {

using xls::ReferenceType;
using xls::SheetReferenceEntry;
using xls::TXLSLinkParameters;
using xls::TXLSLinkTable;

// A workbook's table as a writer prepares it: three sheets and a defined name.
TXLSLinkTable prepared_table() {
    // The sheets get sheet references 0, 1 and 2 in order, and the defined name Total covers row
    // 0, column 1 of sheet 0.
    TXLSLinkTable links;
    for (const char16_t* sheet : {u"Sheet1", u"Sheet2", u"My sheet"}) links.Internal().AddSheetName(sheet);
    links.PrepareInternalSheets();
    links.AddDefinedName(u"Total", {{0, 0, 1, 1}}, 0, 0);
    return links;
}

// EXPECT is used rather than ASSERT so that a failed resolve is reported while the parameters are
// still returned for checking.
TXLSLinkParameters resolved(TXLSLinkTable& links, const std::u16string& text, bool expect = true) {
    TXLSLinkParameters p;
    p.Text = text;
    EXPECT_EQ(links.ResolveReference(p), expect);
    return p;
}

TEST(LinkTableResolve, EachFormGivesItsTypeInOrder) {
    struct Case {
        const char16_t* text;
        ReferenceType type;
        std::uint16_t sheet_reference;
    };
    // The cases run in order against one table, so each new target takes the next sheet reference.
    // The sheet range gets 3, the two external books get 4 and 5, and the add-in gets 6.
    const Case cases[] = {
        {u"$A$1", ReferenceType::Cell, 0},
        {u"A1:B5", ReferenceType::Area, 0},
        {u"Sheet2!A1", ReferenceType::SheetCell, 1},
        {u"'Sheet2'!A1", ReferenceType::SheetCell, 1},
        {u"Sheet1:Sheet2!A1", ReferenceType::SheetRangeCell, 3},
        {u"'My sheet'!A1:B5", ReferenceType::SheetArea, 2},
        {u"Total", ReferenceType::DefinedName, 0},
        {u"'Total'", ReferenceType::DefinedName, 0},
        {u"[Book.xls]Sheet1!A1", ReferenceType::ExternalCell, 4},
        {u"'C:\\dir\\[Book.xls]Sheet1'!A1:B5", ReferenceType::ExternalArea, 5},
        {u"MYFUNC", ReferenceType::ExternalName, 6},
    };
    TXLSLinkTable links = prepared_table();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text)));
        const TXLSLinkParameters p = resolved(links, c.text);
        EXPECT_EQ(p.Type, c.type);
        // Cells, areas of the current sheet and defined names carry no sheet reference, so none is
        // checked for them.
        if (c.type != ReferenceType::Cell && c.type != ReferenceType::Area &&
            c.type != ReferenceType::DefinedName) {
            EXPECT_EQ(p.SheetReference, c.sheet_reference);
        }
    }
    // Each entry is document, first sheet, last sheet. The add-in's entry uses 0xFFFE for both
    // sheets.
    const std::vector<SheetReferenceEntry> expected{{0, 0, 0}, {0, 1, 1}, {0, 2, 2},          {0, 0, 1},
                                                    {1, 0, 0}, {2, 0, 0}, {3, 0xFFFE, 0xFFFE}};
    EXPECT_EQ(links.SheetReferences(), expected);
    ASSERT_EQ(links.DocumentCount(), 4u);
    EXPECT_EQ(links.Document(1).FileName, u"Book.xls");
    EXPECT_EQ(links.Document(2).FileName, u"C:\\dir\\Book.xls");
    EXPECT_TRUE(links.Document(3).AddIn);
    EXPECT_EQ(links.Document(3).Names.at(0).Text, u"MYFUNC");
}

TEST(LinkTableResolve, CellFieldsCarryCornersAndAbsoluteMarks) {
    TXLSLinkTable links = prepared_table();
    const TXLSLinkParameters p = resolved(links, u"'My sheet'!$B3:C$10");
    EXPECT_EQ(p.FirstRow, 2);
    EXPECT_EQ(p.LastRow, 9);
    EXPECT_EQ(p.FirstCol, 1);
    EXPECT_EQ(p.LastCol, 2);
    EXPECT_FALSE(p.FirstRowAbsolute);
    EXPECT_TRUE(p.FirstColAbsolute);
    EXPECT_TRUE(p.LastRowAbsolute);
    EXPECT_FALSE(p.LastColAbsolute);
    // NameIndex counts from 1, so the first defined name is 1.
    EXPECT_EQ(resolved(links, u"Total").NameIndex, 1);
}

TEST(LinkTableResolve, SheetNamesAreComparedExactly) {
    TXLSLinkTable links = prepared_table();
    // sheet1 is no sheet of this workbook: the text names A1 in a document called sheet1.
    const TXLSLinkParameters p = resolved(links, u"sheet1!A1");
    EXPECT_EQ(p.Type, ReferenceType::ExternalName);
    ASSERT_EQ(links.DocumentCount(), 2u);
    EXPECT_EQ(links.Document(1).FileName, u"sheet1");
    EXPECT_FALSE(links.Document(1).AddIn);
    EXPECT_EQ(links.Document(1).Names.at(0).Text, u"A1");
    EXPECT_EQ(links.SheetReferences().back(), (SheetReferenceEntry{1, 0xFFFE, 0xFFFE}));
}

TEST(LinkTableResolve, RepeatedReferencesReuseDocumentsNamesAndSheetReferences) {
    TXLSLinkTable links = prepared_table();
    resolved(links, u"[Book.xls]Sheet1!A1");
    resolved(links, u"[Book.xls]Sheet1!B2:C3");
    resolved(links, u"[Book.xls]Sheet2!A1");
    resolved(links, u"MYFUNC");
    resolved(links, u"MYFUNC");
    // The table keeps the own workbook, Book.xls and one add-in document. Its six sheet references
    // are the three internal ones plus Book.xls Sheet1, Book.xls Sheet2 and the add-in.
    EXPECT_EQ(links.DocumentCount(), 3u);
    EXPECT_EQ(links.Document(1).SheetNames, (std::vector<std::u16string>{u"Sheet1", u"Sheet2"}));
    EXPECT_EQ(links.Document(2).Names.size(), 1u);
    EXPECT_EQ(links.SheetReferences().size(), 3u + 3u);
}

TEST(LinkTableResolve, AnEmptyNameIsNoReference) {
    TXLSLinkTable links = prepared_table();
    resolved(links, u"Sheet1!", false);
    resolved(links, u"[Book.xls]Sheet1!", false);
    // A failed resolve leaves no external document behind.
    EXPECT_EQ(links.DocumentCount(), 1u);
}

TEST(LinkTableRender, SheetPrefixesNamesAndExternalNames) {
    TXLSLinkTable links = prepared_table();
    resolved(links, u"Sheet1:Sheet2!A1");                // reference 3
    resolved(links, u"'C:\\dir\\[Book.xls]Sheet1'!A1");  // reference 4
    // An unquoted book name before "!" followed by a name, not a cell, resolves as an external
    // name in that book.
    resolved(links, u"'Book.xls'!Total");                // reference 5, a name in Book.xls
    resolved(links, u"'My Func'");                       // reference 6, the add-in document
    struct Case {
        ReferenceType type;
        std::uint16_t sheet_reference;
        std::uint16_t name_index;
        std::u16string text;
    };
    const Case cases[] = {
        {ReferenceType::SheetPrefix, 0, 0, u"'Sheet1'"},
        {ReferenceType::SheetPrefix, 2, 0, u"'My sheet'"},
        {ReferenceType::SheetPrefix, 3, 0, u"'Sheet1:Sheet2'"},
        {ReferenceType::SheetPrefix, 4, 0, u"'C:\\dir\\[Book.xls]Sheet1'"},
        {ReferenceType::DefinedName, 0, 1, u"Total"},
        {ReferenceType::ExternalName, 5, 1, u"'Book.xls'!Total"},
        {ReferenceType::ExternalName, 6, 1, u"'My Func'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text.begin(), c.text.end()));
        TXLSLinkParameters p;
        p.Type = c.type;
        p.SheetReference = c.sheet_reference;
        p.NameIndex = c.name_index;
        // ReferenceText fills Text from Type, SheetReference and NameIndex; it is the inverse of
        // ResolveReference.
        links.ReferenceText(p);
        EXPECT_EQ(p.Text, c.text);
        // What the decoder renders resolves back to the same target.
        if (c.type != ReferenceType::SheetPrefix) {
            // Resolving the rendered text adds no new target, so the same NameIndex must come
            // back.
            TXLSLinkParameters back = resolved(links, c.text);
            EXPECT_EQ(back.Type, c.type);
            EXPECT_EQ(back.NameIndex, c.name_index);
        }
    }
}

TEST(LinkTableRender, IndexesOutsideTheListsAreLinkTableErrors) {
    TXLSLinkTable links = prepared_table();
    struct Case {
        ReferenceType type;
        std::uint16_t sheet_reference;
        std::uint16_t name_index;
    };
    const Case cases[] = {
        {ReferenceType::SheetPrefix, 3, 0},  // no fourth sheet reference
        {ReferenceType::DefinedName, 0, 0},  // name indexes count from 1
        {ReferenceType::DefinedName, 0, 2},
        {ReferenceType::ExternalName, 0, 2},  // the workbook holds one name only
        {ReferenceType::Cell, 0, 0},
    };
    for (const Case& c : cases) {
        TXLSLinkParameters p;
        p.Type = c.type;
        p.SheetReference = c.sheet_reference;
        // Every case's index lies outside its list. Cell, as the last case shows, is also refused,
        // because it has no text to render here.
        p.NameIndex = c.name_index;
        EXPECT_XLS_ERROR(links.ReferenceText(p), 14, "Invalid data. Error in link table.");
    }
    // A reference to a sheet the document does not list.
    links.SheetReference(0, 7, 7, true);
    TXLSLinkParameters p;
    p.Type = ReferenceType::SheetPrefix;
    p.SheetReference = 3;
    EXPECT_XLS_ERROR(links.ReferenceText(p), 14, "Invalid data. Error in link table.");
}

TEST(LinkTable, ResetAndResetInternal) {
    TXLSLinkTable links = prepared_table();
    resolved(links, u"[Book.xls]Sheet1!A1");
    // ResetInternal clears the own document's sheets and names but keeps the external documents
    // and every sheet reference.
    links.ResetInternal();
    EXPECT_TRUE(links.Internal().SheetNames.empty());
    EXPECT_TRUE(links.Internal().Names.empty());
    EXPECT_EQ(links.DocumentCount(), 2u);
    EXPECT_EQ(links.SheetReferences().size(), 4u);
    // Reset drops everything except the table's own document.
    links.Reset();
    EXPECT_EQ(links.DocumentCount(), 1u);
    EXPECT_TRUE(links.Document(0).Self);
    EXPECT_TRUE(links.SheetReferences().empty());
    // With the last argument false, SheetReference only looks up and returns −1 when the entry is
    // missing. With true it adds the entry and returns its index, which a later lookup then finds.
    EXPECT_EQ(links.SheetReference(0, 1, 1, false), -1);
    EXPECT_EQ(links.SheetReference(0, 1, 1, true), 0);
    EXPECT_EQ(links.SheetReference(0, 1, 1, false), 0);
}

}  // namespace
