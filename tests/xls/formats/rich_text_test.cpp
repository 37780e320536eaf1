// The rich-text run descriptor: font entries as text, style lists to fonts, the formatting runs of
// SST and TXO records, and the autofit extent of a rich text.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "format_test_support.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/virtual_font_table.hpp"

namespace {

using xls::EConvertError;
using xls::TVirtualFontTable;
using xls_test::Bytes;
using xls_test::hex;

TEST(RunDescriptor, FontToRunText) {
    TVirtualFontTable fonts;
    EXPECT_EQ(fonts.FontToRunText(1, 2, 0), "1-2(color:000000;size:10;font:Arial;);");
    auto& bold_red = fonts.LoadScratch(0);
    bold_red.Bold = 1;
    bold_red.Color = 3;
    EXPECT_EQ(fonts.FontToRunText(3, 5, fonts.StoreScratch()),
              "3-5(style:b;color:0000FF;size:10;font:Arial;);");
    auto& other = fonts.ResetScratch();
    other.Italic = other.Underline = other.Bold = 1;
    other.Script = 2;
    other.Size = 12;
    other.Color = 5;  // blue: 0xFF in the high byte of the palette's order
    other.SetName(u"Times New Roman");
    EXPECT_EQ(fonts.FontToRunText(10, 12, fonts.StoreScratch()),
              "10-12(style:biu;color:FF0000;size:12;font:Times New Roman;script:sub;);");
}

TEST(RunDescriptor, RunTextToFont) {
    TVirtualFontTable fonts;
    EXPECT_EQ(fonts.RunTextToFont("style:b;", 0), 1);
    EXPECT_EQ(fonts.RunTextToFont("(style:B;)", 0), 1);  // values are lower-cased
    EXPECT_EQ(fonts.RunTextToFont("", 0), 0);            // no key: the base itself
    EXPECT_EQ(fonts.RunTextToFont("STYLE:b;", 0), 0);    // keys are case-sensitive
    EXPECT_EQ(fonts.RunTextToFont("style:;", 0), 0);     // a key with nothing to set finds the base
    const std::int32_t mixed =
        fonts.RunTextToFont("(color:$0000FF;size:12;font: Times New Roman ;script:sub)", 1);
    const auto font = fonts.Item(mixed);
    EXPECT_EQ(font.Bold, 1);  // from the base
    EXPECT_EQ(font.Color, 3);
    EXPECT_EQ(font.Size, 12);
    EXPECT_EQ(font.NameText(), u"Times New Roman");
    EXPECT_EQ(font.Script, 2);
    EXPECT_EQ(fonts.Item(fonts.RunTextToFont("color:FF0000;script:super;", 0)).Color, 5);  // blue
    EXPECT_EQ(fonts.Item(fonts.RunTextToFont("script:super;", 0)).Script, 1);
    EXPECT_EQ(fonts.Count(), 5);
}

TEST(RunDescriptor, StringTableRuns) {
    TVirtualFontTable fonts;
    const Bytes runs = fonts.DescriptorToSSTRuns(" 2-4(style:b;); ", 0);
    EXPECT_EQ(hex(runs), hex(Bytes{
                             0x01, 0x00, 0x01, 0x00,  // from character 1: bold font 1
                             0x04, 0x00, 0x00, 0x00,  // from character 4: the base font
                         }));
    EXPECT_EQ(fonts.Count(), 2);
    EXPECT_EQ(fonts.Item(1).Bold, 1);
    EXPECT_TRUE(fonts.DescriptorToSSTRuns("", 0).empty());
}

TEST(RunDescriptor, RunsWriteTheFontIndexGap) {
    TVirtualFontTable fonts;
    for (std::uint16_t size : std::initializer_list<std::uint16_t>{11, 12, 13, 14}) {  // positions 1..4
        fonts.ResetScratch().Size = size;
        fonts.StoreScratch();
    }
    EXPECT_EQ(hex(fonts.DescriptorToSSTRuns("1-1(size:14;);2-2(size:13;);", 4)),
              "00 00 05 00 01 00 03 00 02 00 05 00");
}

// Run positions strictly increase: an entry that starts where the previous one ends replaces its return
// to the base font, and entries out of order or overlapping are put in character order.
TEST(RunDescriptor, StringTableRunsStartAtIncreasingCharacters) {
    struct Case {
        const char* descriptor;
        const char* runs;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"1-3(style:i;);4-6(style:b;);", "00 00 01 00 03 00 02 00 06 00 00 00"},
             {"4-6(style:b;);1-3(style:i;);", "00 00 01 00 03 00 02 00 06 00 00 00"},
             {"1-5(style:i;);3-4(style:b;);", "00 00 01 00 02 00 02 00 04 00 00 00 05 00 00 00"},
             {"2-2(style:i;);2-2(style:b;);", "01 00 02 00 02 00 00 00"},
             {"1-2(style:i;);5-6(style:b;);", "00 00 01 00 02 00 00 00 04 00 02 00 06 00 00 00"}}) {
        SCOPED_TRACE(c.descriptor);
        TVirtualFontTable fonts;
        fonts.RunTextToFont("style:i;", 0);  // italic is position 1, bold position 2
        fonts.RunTextToFont("style:b;", 0);
        EXPECT_EQ(hex(fonts.DescriptorToSSTRuns(c.descriptor, 0)), c.runs);
    }
}

TEST(RunDescriptor, TextObjectRunsDropTheReturnToTheBaseBetweenAdjacentEntries) {
    TVirtualFontTable fonts;
    EXPECT_EQ(hex(fonts.DescriptorToTXORuns("1-3(style:i;);4-6(style:b;);", 0)),
              hex(Bytes{
                  0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00,  // 0: italic (font 1)
                  0x03, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,  // 3: bold (font 2)
                  0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // 6: the base font
              }));
    EXPECT_EQ(
        hex(fonts.DescriptorToTXORuns("1-2(style:i;);5-6(style:b;);", 0)),
        "00 00 01 00 00 00 00 00 02 00 00 00 00 00 00 00 04 00 02 00 00 00 00 00 06 00 00 00 00 00 00 00");
}

TEST(RunDescriptor, NonNumericTextRaises) {
    struct Case {
        const char* descriptor;
        const char* message;
    };
    for (const Case& c :
         std::initializer_list<Case>{{"a-3(style:b;);", "'a' is not a valid integer value"},
                                     {"1-(style:b;);", "'' is not a valid integer value"},
                                     {"1-3(size:big;);", "'big' is not a valid integer value"},
                                     {"1-3(color:zz;);", "'$zz' is not a valid integer value"},
                                     {"0-3(style:b;);", "'0' is not a valid character position"},
                                     {"1-70000(style:b;);", "'70000' is not a valid character position"},
                                     {"1-3(size:70000;);", "'70000' is not a valid font size"}}) {
        SCOPED_TRACE(c.descriptor);
        TVirtualFontTable fonts;
        EXPECT_ERROR(fonts.DescriptorToSSTRuns(c.descriptor, 0), EConvertError, c.message);
        EXPECT_ERROR(fonts.DescriptorToTXORuns(c.descriptor, 0), EConvertError, c.message);
    }
}

TEST(RichTextExtent, EstimatesFromTheMeasuredSegments) {
    xls_test::DensityGuard guard;
    TVirtualFontTable fonts;
    EXPECT_EQ(fonts.MeasureText(u"", 0), (platform::TextExtent{0, 0}));
    EXPECT_EQ(fonts.RichTextExtent(u"", 0, "", 0), 0);
    EXPECT_GE(fonts.RichTextExtent(u"i", 0, "", 0), 12);

    const platform::TextExtent hello = fonts.MeasureText(u"Hello", 0);
    ASSERT_GT(hello.width, 0);
    EXPECT_EQ(fonts.RichTextExtent(u"Hello", 0, "", 0),
              std::lround(std::nearbyint(hello.width * 0.6 / 5 + hello.width * 1.035466)));
    EXPECT_EQ(fonts.RichTextExtent(u"Hello", 90, "", 0), std::lround(std::nearbyint(hello.height * 1.5)));
    const double w = std::nearbyint(hello.width * 0.6 / 5 + hello.width * 1.035466);
    const double h = std::nearbyint(hello.height * 1.5);
    EXPECT_EQ(
        fonts.RichTextExtent(u"Hello", 45, "", 0),
        std::lround(std::nearbyint(std::cos(std::numbers::pi / 4) * w + std::sin(std::numbers::pi / 4) * h)));

    // "He" in the base font, "ll" in bold, "o" in the base font again; no font is added by measuring.
    fonts.LoadScratch(0).Bold = 1;
    const std::int32_t bold = fonts.StoreScratch();
    const double segments = fonts.MeasureText(u"He", 0).width + fonts.MeasureText(u"ll", bold).width +
                            fonts.MeasureText(u"o", 0).width;
    TVirtualFontTable plain;
    EXPECT_EQ(plain.RichTextExtent(u"Hello", 0, "3-4(style:b;);", 0),
              std::lround(std::nearbyint(segments * 0.6 / 5 + segments * 1.035466)));
    EXPECT_EQ(plain.Count(), 1);

    platform::set_screen_pixels_per_inch(192);  // the font height follows the screen density
    EXPECT_GT(fonts.MeasureText(u"Hello", 0).width, hello.width * 3 / 2);
}

}  // namespace
