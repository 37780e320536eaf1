// Tagged attribute strings: entries "marker tag marker value marker" with the exact get and set rules.
#include <gtest/gtest.h>

#include <string>

#include "xls/basics/attribute_string.hpp"

namespace {

using xls::get_attribute;
using xls::set_attribute;

// The marker kept as a std::string so it can be joined with + to tags and values, which is how
// every expected attribute string below is built.
const std::string M(xls::kAttributeMarker);

// Builds one entry as the tests expect it to be stored: marker, tag, marker, value, marker. For
// tag "L" and value "1" this gives M + "L" + M + "1" + M, which is 4 + 1 + 4 + 1 + 4 = 14 bytes.
std::string entry(const std::string& tag, const std::string& value) {
    return M + tag + M + value + M;
}

TEST(AttributeString, MarkerIsFourBytes) {
    // The explicit length 4 is needed because the marker holds a zero byte, and a plain C string
    // literal would end there.
    EXPECT_EQ(M, std::string("\xFF\x00\xFF\x63", 4));
}

TEST(AttributeString, GetFindsTheValueUpToTheNextMarker) {
    const std::string attributes = entry("F", "=A1+1") + entry("H", "http://x") + entry("L", "1");
    EXPECT_EQ(get_attribute(attributes, "F"), "=A1+1");
    EXPECT_EQ(get_attribute(attributes, "H"), "http://x");
    EXPECT_EQ(get_attribute(attributes, "L"), "1");
    EXPECT_EQ(get_attribute(attributes, "R"), "");
    EXPECT_EQ(get_attribute("", "F"), "");
    EXPECT_EQ(get_attribute(M + "F" + M + "open", "F"), "");  // no closing marker
    // Values may hold any bytes, zeros and 0xFF included.
    const std::string binary("\x00\xFF\x01", 3);
    // The explicit length keeps the leading zero byte, so the value must come back with all 3
    // bytes.
    EXPECT_EQ(get_attribute(entry("R", binary), "R"), binary);
}

// F, set again after H, still comes before H, so a second set of a tag replaces its value where it
// stands and does not move it to the end.
TEST(AttributeString, SettingATagTwiceKeepsOneEntryAtTheFirstPlace) {
    std::string attributes;
    set_attribute(attributes, "F", "=1");
    set_attribute(attributes, "H", "link");
    set_attribute(attributes, "F", "=2+2");
    EXPECT_EQ(attributes, entry("F", "=2+2") + entry("H", "link"));
    EXPECT_EQ(get_attribute(attributes, "F"), "=2+2");
}

TEST(AttributeString, SetRules) {
    struct Case {
        const char* name;
        std::string before;
        std::string tag, value;
        std::string after;
    };
    // Each case starts from its own copy of before. In the last case an entry has no closing
    // marker, and the expected result is an empty string, not just that one entry dropped.
    for (const Case& c : std::initializer_list<Case>{
             {"append to empty", "", "F", "=1", entry("F", "=1")},
             {"append after others", entry("H", "h"), "F", "=1", entry("H", "h") + entry("F", "=1")},
             {"replace in the middle", entry("H", "h") + entry("F", "=1") + entry("L", "2"), "F", "=22",
              entry("H", "h") + entry("F", "=22") + entry("L", "2")},
             {"empty value removes", entry("H", "h") + entry("F", "=1") + entry("L", "2"), "F", "",
              entry("H", "h") + entry("L", "2")},
             {"empty value for an absent tag adds nothing", entry("H", "h"), "F", "", entry("H", "h")},
             {"an unclosed entry empties everything", entry("H", "h") + M + "F" + M + "=1", "F", "=2", ""},
         }) {
        // All cases share one loop, so the case name is added to any failure message.
        SCOPED_TRACE(c.name);
        std::string attributes = c.before;
        set_attribute(attributes, c.tag, c.value);
        EXPECT_EQ(attributes, c.after);
    }
}

}  // namespace
