// A spreadsheet number format read into its sections and tokens: what the classification of formats
// and the display text both work from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

enum class FormatTokenKind {
    Literal,       // text shown as it is: quoted, escaped, a currency tag's symbol, plain characters
    Digit,         // "0", "#" or "?"
    DecimalPoint,  // "."
    Comma,         // ",": thousands grouping between digits, scaling by 1000 after them
    Percent,       // "%"
    Exponent,      // "E+", "E-", "e+", "e-"
    Slash,         // "/": a fraction bar, or the date separator
    Text,          // "@": the text of a string value
    General,       // "General"
    DateElement,   // a run of one of the letters y m d h s (either case)
    Elapsed,       // "[h]", "[mm]", "[sss]": hours, minutes or seconds in total
    AmPm,          // "AM/PM" or "A/P" (either case)
};

struct FormatToken {
    FormatTokenKind kind;
    std::u16string text;  // Literal: the text; AmPm: the letters as written
    char16_t symbol = 0;  // Digit: '0' '#' '?'; DateElement and Elapsed: the lower-case letter;
                          // Exponent: '+' or '-'; Literal: the character when written plainly
    int count = 1;        // DateElement and Elapsed: number of letters
    bool plain = false;   // Literal: one character written without quotes or escape
};

enum class ConditionKind { None, Less, LessEqual, Greater, GreaterEqual, Equal, NotEqual };

struct FormatCondition {
    ConditionKind kind = ConditionKind::None;
    double value = 0;
    bool Holds(double x) const;
};

enum class SectionKind { Literal, Number, Fraction, General, Text, Date };

// "[$-F800]" and "[$-F400]" stand for the system's long date and long time: the user's pattern in place
// of the section's own.
enum class SystemPattern { None, LongDate, LongTime };

struct FormatSection {
    std::vector<FormatToken> tokens;
    FormatCondition condition;
    SectionKind kind = SectionKind::Literal;
    std::uint16_t language = 0;  // the language of a "[$-409]" tag (its low 16 bits); 0 without one
    SystemPattern system_pattern = SystemPattern::None;
};

// Splits at ";" outside quotes (double quotation marks or apostrophes), brackets and escapes. Brackets:
// "[$sym-lcid]" shows sym and "[$-lcid]" nothing, either giving the section its language or a system
// pattern; colours and other tags show nothing; "[<100]" and the like are conditions; "[h]", "[mm]",
// "[ss]" with any count of letters are elapsed times. "_x" is one space (the width of x); "*x" fills and
// shows nothing. `spaced_symbol` is the locale's currency symbol written as spacing ("_р_."), one space.
std::vector<FormatSection> parse_format(std::u16string_view format, std::u16string_view spaced_symbol = {});

// The tokens of a Windows date or time picture ("d MMMM yyyy 'г.'", "h:mm:ss tt"): "M" months, "m"
// minutes, "H" and "h" hours, "tt" the AM/PM designator, quoted text literal, "g" (the era) nothing.
std::vector<FormatToken> picture_tokens(std::u16string_view picture);

}  // namespace xls
