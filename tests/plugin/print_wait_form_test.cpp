// The progress window's layout arithmetic over the platform's text measuring.
#include <gtest/gtest.h>

#include "platform/ui.hpp"
#include "plugin/print_wait_form.hpp"

namespace {

TEST(PrintWaitForm, HeightFollowsTheTexts) {
    plugin::TPrintWaitForm form;
    const int line = form.MeasureText(form.STLabel(), "");
    ASSERT_GT(line, 0);  // an empty text measures one line
    // At creation: both texts empty, one line each.
    EXPECT_EQ(form.PWLabel().Height, line);
    EXPECT_EQ(form.ClientHeight(), line + 8 + 8 + line + 8 + 20);
    EXPECT_EQ(form.STLabel().Height, line);

    const std::string long_status =
        "Exporting the sheet of the KS-6 form with every position of the estimate and the acts of the year";
    const int long_height = form.MeasureText(form.STLabel(), long_status);
    ASSERT_GE(long_height, 2 * line);  // wrapped to the label's width
    form.SetStatus(long_status);
    EXPECT_EQ(form.ClientHeight(), long_height + line + 8 + 8 + 8 + 20);
    EXPECT_EQ(form.STLabel().Height, long_height);
    form.SetStatus("Done");
    EXPECT_EQ(form.ClientHeight(), line + line + 8 + 8 + 8 + 20);  // shorter again

    form.SetTitle("A title\nof two lines");
    EXPECT_EQ(form.PWLabel().Height, 2 * line);
    EXPECT_EQ(form.ClientHeight(), 2 * line + 8 + 8 + line + 8 + 20);
    EXPECT_EQ(form.STLabel().Top, 8 + 2 * line + 8);
    EXPECT_EQ(form.STLabel().Height, line);  // the status line keeps its height
}

TEST(PrintWaitForm, DesignCaptionUntilTheCommandSetsItsOwn) {
    plugin::TPrintWaitForm form;
    EXPECT_EQ(form.Caption(), "\xC8\xE4\xE5\xF2 \xEF\xE5\xF7\xE0\xF2\xFC...");  // "Идет печать..."
    form.SetCaption("other");
    EXPECT_EQ(form.Caption(), "other");
}

TEST(PrintWaitForm, LabelTextsStandInTheMiddleOfTheirBands) {
    struct Case {
        int band_top, band_height, text_height;
        platform::TextBox box;
    };
    for (const Case& c : std::initializer_list<Case>{{29, 13, 13, {29, 13}},   // a band of the text's height
                                                     {29, 40, 13, {42, 13}},   // room above and below
                                                     {29, 40, 14, {42, 14}},   // an odd spare pixel below
                                                     {29, 20, 26, {29, 20}},   // too tall: cut at the bottom
                                                     {29, 0, 13, {29, 0}}}) {  // no room at all
        SCOPED_TRACE(::testing::PrintToString(c.band_height) + " " + ::testing::PrintToString(c.text_height));
        EXPECT_EQ(platform::centre_vertically(c.band_top, c.band_height, c.text_height), c.box);
    }
}

TEST(PrintWaitForm, TabsAreExpandedWhenMeasured) {
    plugin::TPrintWaitForm form;
    const platform::TextExtent x = platform::TextMeasurer().measure(form.Font(), std::string_view("x"));
    const int width = form.STLabel().Width;
    const int line = form.MeasureText(form.STLabel(), "");
    // Enough tabs to pass the label's width only when each jumps to the next stop of 8 average characters.
    // Spaces before the tabs give the lines places to break: whether a tab is one is the system's choice
    // (Wine's DrawText breaks only at spaces).
    const int stops = width / (8 * x.width) + 1;
    std::string tabs;
    for (int i = 0; i <= stops; ++i) tabs += "a \t";
    tabs += "end";
    std::string spaces;
    for (int i = 0; i <= stops; ++i) spaces += "a  ";
    spaces += "end";
    EXPECT_GT(form.MeasureText(form.STLabel(), tabs), line);
    EXPECT_EQ(form.MeasureText(form.STLabel(), spaces), line);
}

TEST(PrintWaitForm, ProgressBarRangeAndSteps) {
    plugin::TPrintWaitForm form;
    plugin::TProgressBar& bar = form.PWProgress();
    bar.SetMin(0);
    bar.SetMax(20);
    bar.SetStep(1);
    bar.StepIt();
    bar.StepIt();
    EXPECT_EQ(form.Position(), 2);
    form.SetPosition(25);
    EXPECT_EQ(form.Position(), 20);
    bar.StepIt();  // past the maximum the bar starts again
    EXPECT_EQ(form.Position(), 1);
}

}  // namespace
