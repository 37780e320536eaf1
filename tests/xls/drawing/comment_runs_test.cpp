// Comment formatting runs read from a file become the model's rich-text run descriptor.
#include <gtest/gtest.h>

#include "drawing_test_util.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/drawing/comment_runs.hpp"

namespace {

using drawing_test::Bytes;
using drawing_test::cat;
using drawing_test::le16;

// An 8-byte formatting run: the character where it starts, the font index, then four zero bytes.
Bytes run(std::uint16_t character, std::uint16_t font) {
    return cat({le16(character), le16(font), Bytes(4, 0)});
}

// A table with fonts at positions 0..5, each distinct.
class CommentRuns : public ::testing::Test {
protected:
    // Fills the table with six fonts that differ only in size, 11 to 16, each built in the scratch
    // entry and then appended.
    CommentRuns() {
        for (std::uint16_t size = 11; fonts_.Count() < 6; ++size) {
            fonts_.ResetScratch().Size = size;
            fonts_.AppendScratch();
        }
    }
    // The descriptor text expected for characters first to last, counted from 1 and inclusive, in
    // the font at the given table position.
    std::string entry(std::int32_t first, std::int32_t last, std::int32_t position) const {
        return fonts_.FontToRunText(first, last, position);
    }
    xls::TVirtualFontTable fonts_;
};

// A run reaches up to the start of the next one. Run(0, 0) followed by run(6, …) covers characters
// 1 to 6. The run at 11, the text length, only closes the one before it.
TEST_F(CommentRuns, EachRunCoversTheCharactersUpToTheNext) {
    // "Hello world": font 0 for "Hello ", BIFF index 5 (position 4) for "wor", index 3 for "ld".
    const Bytes runs = cat({run(0, 0), run(6, 5), run(9, 3), run(11, 0)});
    EXPECT_EQ(xls::comment_runs_to_descriptor(runs, 11, fonts_),
              entry(1, 6, 0) + entry(7, 9, 4) + entry(10, 11, 3));
}

// Nothing is written for characters that no run covers, and the last run reaches the end of the
// text. With equal starts the later run wins. A start past the text is cut to the length, and an
// incomplete trailing run is skipped.
TEST_F(CommentRuns, RunsCoveringNothingAddNothing) {
    struct Case {
        const char* name;
        Bytes runs;
        std::size_t length;
        std::string expected;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"no runs", {}, 5, ""},
             {"closing run only", run(5, 0), 5, ""},
             {"last run reaches the text end", run(2, 1), 5, entry(3, 5, 1)},
             {"equal starts", cat({run(0, 1), run(0, 2), run(5, 0)}), 5, entry(1, 5, 2)},
             {"run past the text", cat({run(0, 1), run(9, 2)}), 5, entry(1, 5, 1)},
             {"a cut run is ignored", cat({run(0, 1), {0x03, 0x00}}), 5, entry(1, 5, 1)},
         }) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(xls::comment_runs_to_descriptor(c.runs, c.length, fonts_), c.expected);
    }
}

// Font 7 is beyond the six fonts in the table, so the call raises drawing error 15 instead of
// producing a descriptor.
TEST_F(CommentRuns, AFontOutsideTheTableIsADrawingError) {
    EXPECT_XLS_ERROR(xls::comment_runs_to_descriptor(cat({run(0, 7), run(2, 0)}), 2, fonts_), 15,
                     "Invalid data. Error in drawing stream.");
}

}  // namespace
