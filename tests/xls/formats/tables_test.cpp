// The deduplicating record store and the copy-on-write font and XF tables.
#include <gtest/gtest.h>

#include "format_test_support.hpp"
#include "xls/formats/virtual_data_table.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"

namespace {

using xls::TFontRecord;
using xls::TVirtualDataTable;
using xls::TVirtualFontTable;
using xls::TVirtualXFTable;
using xls::TXFRecord;

// Positions are handed out from 0 in order of insertion, and FindOrAdd returns the earliest equal
// record, so a later duplicate made by Add is never what a lookup returns.
TEST(VirtualDataTable, FindOrAddReturnsTheFirstEqualRecord) {
    // One bucket puts every record in the same list: lookups must still compare whole records.
    for (std::size_t buckets : {std::size_t{1}, std::size_t{16383}}) {
        SCOPED_TRACE(buckets);
        TVirtualDataTable table(buckets);
        EXPECT_EQ(table.FindOrAdd("abc"), 0);
        // The length constructor keeps the embedded zero; built from the bare literal, the string
        // would end at "a".
        EXPECT_EQ(table.FindOrAdd(std::string("a\0c", 3)), 1);  // zero bytes are part of the record
        EXPECT_EQ(table.FindOrAdd("abc"), 0);
        // The table now holds "abc" at 0 and at 2, so the next FindOrAdd must still answer 0.
        EXPECT_EQ(table.Add("abc"), 2);  // Add never looks
        EXPECT_EQ(table.FindOrAdd("abc"), 0);
        // "ab" is a prefix of a stored record but not equal to it, and -1 marks a miss.
        EXPECT_EQ(table.Find("ab"), -1);
        EXPECT_EQ(table.Find(std::string("a\0c", 3)), 1);
        EXPECT_EQ(table.Count(), 3);
        EXPECT_EQ(table.Get(2), "abc");
        // Clear empties both records and lookup index, so the next record gets position 0 again.
        table.Clear();
        EXPECT_EQ(table.Count(), 0);
        EXPECT_EQ(table.Find("abc"), -1);
        EXPECT_EQ(table.FindOrAdd("xyz"), 0);
    }
}

// A bucket count of 0 is refused at construction, and Get checks its position against Count on
// both sides, negative included.
TEST(VirtualDataTable, RefusesBadSizesAndPositions) {
    EXPECT_ERROR(TVirtualDataTable(0), std::invalid_argument, "Bad hash table size !");
    TVirtualDataTable table;
    table.Add("x");
    EXPECT_ERROR(table.Get(1), std::out_of_range, "record position 1 outside the table of 1 records");
    EXPECT_ERROR(table.Get(-1), std::out_of_range, "record position -1 outside the table of 1 records");
}

// A fresh font table seeds position 0 with the default font: Arial, size 10, colour 57, every flag
// 0.
TEST(FontTable, NewTableHoldsTheDefaultFont) {
    TVirtualFontTable fonts;
    ASSERT_EQ(fonts.Count(), 1);
    const TFontRecord font = fonts.Item(0);
    EXPECT_EQ(font.NameText(), u"Arial");
    EXPECT_EQ(font.Size, 10);
    EXPECT_EQ(font.Color, 57);
    EXPECT_EQ(font.Bold + font.Italic + font.Underline + font.StrikeOut + font.UnderlineStyle + font.Script,
              0);
    // So a value-initialised TFontRecord already is the default font.
    EXPECT_EQ(font, TFontRecord{});
}

// LoadScratch copies a stored record into the scratch record and returns it for editing;
// StoreScratch returns the position of an equal record, appending only when none exists.
TEST(FontTable, CopyOnWrite) {
    TVirtualFontTable fonts;
    fonts.LoadScratch(0).Bold = 1;
    EXPECT_EQ(fonts.StoreScratch(), 1);
    // Trace: record 0 with Bold set equals record 1, so StoreScratch answers 1 and Count stays 2.
    fonts.LoadScratch(0).Bold = 1;  // the same change again shares the record
    EXPECT_EQ(fonts.StoreScratch(), 1);
    fonts.LoadScratch(1).Bold = 0;  // reverting finds the old record
    EXPECT_EQ(fonts.StoreScratch(), 0);
    fonts.LoadScratch(0);  // storing an unchanged Scratch adds nothing
    EXPECT_EQ(fonts.StoreScratch(), 0);
    EXPECT_EQ(fonts.Count(), 2);
    EXPECT_EQ(fonts.Item(1).Bold, 1);
}

// Clear also removes the default font, and AppendScratch appends without looking, like Add, so
// file positions stay as read.
TEST(FontTable, AppendKeepsFilePositionsAndStoreFindsTheEarlierDuplicate) {
    TVirtualFontTable fonts;
    fonts.Clear();
    EXPECT_EQ(fonts.Count(), 0);
    fonts.ResetScratch();
    EXPECT_EQ(fonts.AppendScratch(), 0);
    fonts.ResetScratch().Italic = 1;
    EXPECT_EQ(fonts.AppendScratch(), 1);
    fonts.ResetScratch();
    EXPECT_EQ(fonts.AppendScratch(), 2);  // a duplicate of 0, as files have them
    // Record 2 equals record 0, and StoreScratch answers the earlier position.
    fonts.LoadScratch(2);
    EXPECT_EQ(fonts.StoreScratch(), 0);
    EXPECT_EQ(fonts.Count(), 3);
}

TEST(FontTable, NamesAreZeroFilledAndCutAt100Units) {
    TFontRecord font;
    font.SetName(u"Times New Roman");
    font.SetName(u"Tahoma");  // no tail of the longer name may survive
    EXPECT_EQ(font.NameText(), u"Tahoma");
    TFontRecord same;
    same.SetName(u"Tahoma");
    // Equal byte images show that the tail past "Tahoma" is zeroed, not left over from "Times New
    // Roman".
    EXPECT_EQ(font.Bytes(), same.Bytes());
    font.SetName(std::u16string(150, u'x'));
    EXPECT_EQ(font.NameText(), std::u16string(100, u'x'));
    // The 100-unit cut survives a round trip through the byte image.
    EXPECT_EQ(TFontRecord::FromBytes(font.Bytes()), font);
}

TEST(XFTable, NewTableHoldsTheDefaultXF) {
    TVirtualXFTable xfs;
    EXPECT_EQ(xfs.Count(), 1);
    EXPECT_EQ(xfs.DefaultIndex(), 0);
    const TXFRecord xf = xfs.Item(0);
    // As with fonts, a value-initialised TXFRecord is the default XF, so these values are its
    // defaults.
    EXPECT_EQ(xf, TXFRecord{});
    EXPECT_EQ(xf.VAlign, 2);
    EXPECT_EQ(xf.PatternColor, 57);
    EXPECT_EQ(xf.FillColor, 58);
    EXPECT_EQ(xf.BorderColor, (std::array<std::uint8_t, 4>{58, 58, 58, 58}));
    EXPECT_EQ(xf.Locked, 1);
}

// Trace: the red fill is stored at 1, wrapping it adds 2, unwrapping finds 1 again, and restoring
// fill colour 58 finds 0; three records in all.
TEST(XFTable, CopyOnWriteSharesEqualFormats) {
    TVirtualXFTable xfs;
    xfs.LoadScratch(0).FillColor = 10;
    const std::int32_t red = xfs.StoreScratch();
    xfs.LoadScratch(0).FillColor = 10;
    EXPECT_EQ(xfs.StoreScratch(), red);
    xfs.LoadScratch(red).WrapText = 1;
    const std::int32_t wrapped = xfs.StoreScratch();
    xfs.LoadScratch(wrapped).WrapText = 0;
    EXPECT_EQ(xfs.StoreScratch(), red);
    xfs.LoadScratch(red).FillColor = 58;
    EXPECT_EQ(xfs.StoreScratch(), 0);
    EXPECT_EQ(xfs.Count(), 3);
}

TEST(XFTable, FindDefaultAfterAFileWasRead) {
    TVirtualXFTable xfs;
    // Clear removes the default XF as well, leaving a table as empty as a file read into it.
    xfs.Clear();
    for (int i = 0; i < 3; ++i) {
        xfs.ResetScratch().IsStyleXF = 1;
        xfs.AppendScratch();
    }
    xfs.ResetScratch();
    xfs.AppendScratch();  // position 3 is the default XF
    // Position 3 equals TXFRecord{}, so DefaultIndex points at it and Count stays 4.
    xfs.FindDefault();
    EXPECT_EQ(xfs.DefaultIndex(), 3);
    EXPECT_EQ(xfs.Count(), 4);

    xfs.Clear();
    xfs.ResetScratch().Locked = 0;
    xfs.AppendScratch();
    // The only record is unlocked, so it differs from the default XF, and FindDefault appends one
    // at position 1.
    xfs.FindDefault();  // a file without the default XF: it is appended
    EXPECT_EQ(xfs.DefaultIndex(), 1);
    EXPECT_EQ(xfs.Item(1), TXFRecord{});
}

// Font, alignment, rotation and colours leave an XF plain; number format, wrap, fill pattern, the
// extra flag, indent, unlocking and a border style do not.
TEST(XFTable, PlainXF) {
    struct Case {
        const char* change;
        void (*apply)(TXFRecord&);
        bool plain;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"nothing", [](TXFRecord&) {}, true},
                                     {"font", [](TXFRecord& x) { x.FontIndex = 3; }, true},
                                     {"alignment",
                                      [](TXFRecord& x) {
                                          x.HAlign = 2;
                                          x.VAlign = 1;
                                          x.Rotation = 90;
                                      },
                                      true},
                                     {"colours",
                                      [](TXFRecord& x) {
                                          x.FillColor = 3;
                                          x.PatternColor = 4;
                                          x.BorderColor[0] = 5;
                                      },
                                      true},
                                     {"number format", [](TXFRecord& x) { x.FormatIndex = 1; }, false},
                                     {"wrap", [](TXFRecord& x) { x.WrapText = 1; }, false},
                                     {"fill", [](TXFRecord& x) { x.FillPattern = 1; }, false},
                                     {"extra flag", [](TXFRecord& x) { x.ExtraFlag = 1; }, false},
                                     {"indent", [](TXFRecord& x) { x.Indent = 1; }, false},
                                     {"unlocked", [](TXFRecord& x) { x.Locked = 0; }, false},
                                     {"bottom border", [](TXFRecord& x) { x.BorderStyle[3] = 1; }, false}}) {
        SCOPED_TRACE(c.change);
        TXFRecord xf;
        c.apply(xf);
        EXPECT_EQ(TVirtualXFTable::IsPlainXF(xf), c.plain);
    }
}

TEST(XFTable, IndentSetterClampsTo15) {
    TXFRecord xf;
    xf.SetIndent(7);
    EXPECT_EQ(xf.Indent, 7);
    xf.SetIndent(200);
    EXPECT_EQ(xf.Indent, 15);
}

// LoadScratch and Item apply the same range check as TVirtualDataTable::Get, with the same
// message.
TEST(XFTable, PositionsOutsideTheTableRaise) {
    TVirtualXFTable xfs;
    EXPECT_ERROR(xfs.LoadScratch(5), std::out_of_range, "record position 5 outside the table of 1 records");
    TVirtualFontTable fonts;
    EXPECT_ERROR(fonts.Item(1), std::out_of_range, "record position 1 outside the table of 1 records");
}

}  // namespace
