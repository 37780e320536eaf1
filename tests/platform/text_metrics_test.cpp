// Text measuring with the installed fonts: Arial, Times New Roman and Courier New are measured with
// their metric stand-ins, unknown faces with the system's default face, at the screen density.
#include <gtest/gtest.h>

#include "platform/code_page.hpp"
#include "platform/text_metrics.hpp"

namespace {

using platform::FontSpec;
using platform::TextMeasurer;

// Restores the default density when the scope ends, so a failed expectation that leaves the test
// early cannot pass a changed density to later tests.
struct DensityGuard {
    DensityGuard() = default;
    DensityGuard(const DensityGuard&) = delete;
    DensityGuard& operator=(const DensityGuard&) = delete;
    ~DensityGuard() { platform::reset_screen_pixels_per_inch(); }
};

// The em height is 10 pt × 96 / 72 = 13.3 pixels, kept as 13.
FontSpec arial_10pt() {
    FontSpec font;
    font.face = u"Arial";
    font.em_height = 13;  // 10 pt at 96 dots per inch
    return font;
}

TEST(ScreenDensity, DefaultsTo96AndCanBeSet) {
    DensityGuard guard;
    EXPECT_EQ(platform::screen_pixels_per_inch(), 96);
    platform::set_screen_pixels_per_inch(120);
    EXPECT_EQ(platform::screen_pixels_per_inch(), 120);
    // Resetting brings the value back to 96 however it was set before.
    platform::reset_screen_pixels_per_inch();
    EXPECT_EQ(platform::screen_pixels_per_inch(), 96);
}

TEST(TextMetrics, Arial10PointHelloWorld) {
    TextMeasurer measurer;
    const platform::TextExtent extent = measurer.measure(arial_10pt(), std::u16string_view(u"Hello world"));
    // About 60 x 15 pixels on a Windows screen; the hinted stand-in stays within a few pixels of it.
    EXPECT_GE(extent.width, 56);
    EXPECT_LE(extent.width, 68);
    EXPECT_GE(extent.height, 14);
    EXPECT_LE(extent.height, 17);
    // An empty text measures as zero by zero, not as the height of one line.
    EXPECT_EQ(measurer.measure(arial_10pt(), std::u16string_view()), (platform::TextExtent{0, 0}));
}

TEST(TextMetrics, StyleSizeAndTextChangeTheExtent) {
    TextMeasurer measurer;
    const std::u16string_view text = u"Сметная стоимость";
    const platform::TextExtent regular = measurer.measure(arial_10pt(), text);
    FontSpec bold = arial_10pt();
    bold.weight = 700;
    // Weight 700 is bold. Its wider glyphs must give a wider extent for the same text.
    EXPECT_GT(measurer.measure(bold, text).width, regular.width);
    FontSpec large = arial_10pt();
    large.em_height = 26;
    const platform::TextExtent doubled = measurer.measure(large, text);
    // Doubling the em height from 13 to 26 must double the width within a tenth. A regular width
    // of 120 allows 228 to 252.
    EXPECT_NEAR(doubled.width, 2 * regular.width, regular.width / 10);
    EXPECT_GT(doubled.height, regular.height);
    FontSpec decorated = arial_10pt();
    decorated.underline = decorated.strike_out = true;
    EXPECT_EQ(measurer.measure(decorated, text), regular);  // lines do not change the extent
    // In a proportional face four narrow letters measure narrower than four wide ones.
    EXPECT_LT(measurer.measure(arial_10pt(), std::u16string_view(u"iiii")).width,
              measurer.measure(arial_10pt(), std::u16string_view(u"WWWW")).width);
}

TEST(TextMetrics, ByteStringsAreTextInTheAnsiCodePage) {
    TextMeasurer measurer;
    const std::u16string text = u"Акт КС-6";
    // The bytes are the text encoded in the ANSI code page. The string_view overload must decode
    // them through the same code page to give the extent of the UTF-16 original.
    const std::string bytes = platform::from_utf16(platform::ansi_code_page(), text);
    EXPECT_EQ(measurer.measure(arial_10pt(), std::string_view(bytes)), measurer.measure(arial_10pt(), text));
}

TEST(TextMetrics, MetricStandInsForTheWindowsFaces) {
    TextMeasurer measurer;
    struct Case {
        std::u16string face;
        std::u16string installed;
    };
    // Each Windows face name must resolve to the installed face given beside it.
    for (const Case& c : std::initializer_list<Case>{{u"Arial", u"Liberation Sans"},
                                                     {u"Times New Roman", u"Liberation Serif"},
                                                     {u"Courier New", u"Liberation Mono"}}) {
        SCOPED_TRACE(platform::utf16_to_utf8(c.face));
        FontSpec font = arial_10pt();
        font.face = c.face;
        EXPECT_EQ(measurer.resolved_face(font), c.installed);
    }
    FontSpec courier = arial_10pt();
    courier.face = u"Courier New";
    // The monospaced face of Courier New gives equal widths where Arial's differ.
    EXPECT_EQ(measurer.measure(courier, std::u16string_view(u"iiii")).width,
              measurer.measure(courier, std::u16string_view(u"WWWW")).width);
}

TEST(TextMetrics, UnknownFaceFallsBackToTheDefaultFace) {
    TextMeasurer measurer;
    FontSpec unknown = arial_10pt();
    unknown.face = u"No Such Face 4711";
    FontSpec unnamed = arial_10pt();
    unnamed.face.clear();
    const std::u16string fallback = measurer.resolved_face(unknown);
    EXPECT_FALSE(fallback.empty());
    EXPECT_NE(fallback, u"No Such Face 4711");
    // An empty face name and a face that is not installed resolve to the same default face.
    EXPECT_EQ(fallback, measurer.resolved_face(unnamed));
    const platform::TextExtent extent = measurer.measure(unknown, std::u16string_view(u"Hello world"));
    // These are only lower bounds, because the default face differs between systems.
    EXPECT_GT(extent.width, 40);
    EXPECT_GT(extent.height, 10);
}

}  // namespace
