// FONT, XF, FORMAT, STYLE and PALETTE bodies byte for byte in both directions, the built-in XFs of a
// new workbook, and the font-index gap at 4.
#include <gtest/gtest.h>

#include "format_test_support.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"

namespace {

using xls::FormatRecordError;
using xls::TFontRecord;
using xls::TVirtualFontTable;
using xls::TVirtualXFTable;
using xls::TXFRecord;
using xls_test::Bytes;
using xls_test::hex;

// The body is 26 bytes: a 16-byte header up to the name flags, then 5 UTF-16 units of 2 bytes
// each. Colours are palette indexes here, and Bold is decided by the weight.
const Bytes kBoldItalicRedArial{
    0xC8, 0x00,                                              // height: 200 twentieths, 10 pt
    0x02, 0x00,                                              // options: italic
    0x0A, 0x00,                                              // colour index 10 (colour number 3, red)
    0xBC, 0x02,                                              // weight 700: bold
    0x01, 0x00,                                              // script: superscript
    0x02,                                                    // underline: double
    0x00,                                                    // family
    0x01,                                                    // character set
    0x00,                                                    // reserved
    0x05,                                                    // name length
    0x01,                                                    // name flags: UTF-16
    'A',  0x00, 'r', 0x00, 'i', 0x00, 'a', 0x00, 'l', 0x00,  // name
};

// Only fields that differ from a default TFontRecord are set, and the round trip shows that the
// defaults encode as 10 pt Arial with family 0 and character set 1. The record holds colour
// numbers (3 here) where the body holds indexes (10), and Underline with UnderlineStyle 2 gives
// the double byte 0x02.
TFontRecord bold_italic_red_arial() {
    TFontRecord font;
    font.Bold = 1;
    font.Italic = 1;
    font.Underline = 1;
    font.UnderlineStyle = 2;
    font.Script = 1;
    font.Color = 3;
    return font;
}

TEST(FontBody, BothDirections) {
    // Comparing hex makes a differing byte visible in the message. Encode and Decode must be exact
    // inverses on this body.
    EXPECT_EQ(hex(TVirtualFontTable::Encode(bold_italic_red_arial())), hex(kBoldItalicRedArial));
    EXPECT_EQ(TVirtualFontTable::Decode(kBoldItalicRedArial), bold_italic_red_arial());
}

// Each case patches bytes into the body of a default record at an offset, decodes it, checks one
// field, re-encodes and compares the same span with written. Where written differs from bytes, the
// value was normalised: weight 600 reads as not bold and is written as 400, and unknown underline
// 0x07 comes back as single 0x01. Heights round to whole points with halves going to even (210
// gives 10, 230 gives 12, 65535 gives 3277), and colour 0x7FFF reads as 57 and is written as index
// 64.
TEST(FontBody, FieldsAsFilesHoldThem) {
    struct Case {
        const char* what;
        std::size_t offset;
        Bytes bytes;
        void (*check)(const TFontRecord&);
        Bytes written;  // the same bytes after a round trip
    };
    for (const Case& c :
         std::initializer_list<Case>{{"weight 600 is not bold",
                                      6,
                                      {0x58, 0x02},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Bold, 0); },
                                      {0x90, 0x01}},
                                     {"double accounting underline",
                                      10,
                                      {0x22},
                                      [](const TFontRecord& f) {
                                          EXPECT_EQ(f.UnderlineStyle, 4);
                                          EXPECT_EQ(f.Underline, 1);
                                      },
                                      {0x22}},
                                     {"single accounting underline",
                                      10,
                                      {0x21},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.UnderlineStyle, 3); },
                                      {0x21}},
                                     {"unknown underline code stays single",
                                      10,
                                      {0x07},
                                      [](const TFontRecord& f) {
                                          EXPECT_EQ(f.UnderlineStyle, 0);
                                          EXPECT_EQ(f.Underline, 1);
                                      },
                                      {0x01}},
                                     {"strike-out",
                                      2,
                                      {0x08, 0x00},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.StrikeOut, 1); },
                                      {0x08, 0x00}},
                                     {"10.5 pt to even",
                                      0,
                                      {0xD2, 0x00},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Size, 10); },
                                      {0xC8, 0x00}},
                                     {"11.5 pt to even",
                                      0,
                                      {0xE6, 0x00},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Size, 12); },
                                      {0xF0, 0x00}},
                                     {"largest height",
                                      0,
                                      {0xFF, 0xFF},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Size, 3277); },
                                      {0x04, 0x00}},
                                     {"automatic colour 0x7FFF",
                                      4,
                                      {0xFF, 0x7F},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Color, 57); },
                                      {0x40, 0x00}},
                                     {"colour index 64",
                                      4,
                                      {0x40, 0x00},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Color, 57); },
                                      {0x40, 0x00}},
                                     {"subscript",
                                      8,
                                      {0x02, 0x00},
                                      [](const TFontRecord& f) { EXPECT_EQ(f.Script, 2); },
                                      {0x02, 0x00}}}) {
        SCOPED_TRACE(c.what);
        // A default record encodes to a full body with a name, so every patched offset lies inside
        // it.
        Bytes body = TVirtualFontTable::Encode(TFontRecord{});
        std::copy(c.bytes.begin(), c.bytes.end(), body.begin() + static_cast<std::ptrdiff_t>(c.offset));
        const TFontRecord font = TVirtualFontTable::Decode(body);
        c.check(font);
        const Bytes again = TVirtualFontTable::Encode(font);
        // Only the patched span is compared; bytes outside it are not checked.
        EXPECT_EQ(hex(Bytes(again.begin() + static_cast<std::ptrdiff_t>(c.offset),
                            again.begin() + static_cast<std::ptrdiff_t>(c.offset + c.written.size()))),
                  hex(c.written));
    }
}

// Name flag 0 marks one byte per character, which Decode widens to UTF-16. The colour index 8 in
// bytes 4..5 reads as colour number 1.
TEST(FontBody, CompressedNameIsWidened) {
    const Bytes body{0xC8, 0x00, 0x00, 0x00, 0x08, 0x00, 0x90, 0x01, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00,
                     0x05,  // name length
                     0x00,  // name flags: 8-bit characters
                     'A',  'r',  'i',  'a',  'l'};
    const TFontRecord font = TVirtualFontTable::Decode(body);
    EXPECT_EQ(font.NameText(), u"Arial");
    EXPECT_EQ(font.Color, 1);
}

// Each message names the first field the body cannot hold and the length needed to reach its end;
// for example, the name length at offset 14 needs 15 bytes. with_name drops one byte of the
// 26-byte body, so only the last unit of the name is missing.
TEST(FontBody, ShortBodiesRaise) {
    struct Case {
        Bytes body;
        const char* message;
    };
    Bytes with_name(kBoldItalicRedArial.begin(), kBoldItalicRedArial.end() - 1);
    for (const Case& c : std::initializer_list<Case>{
             {{}, "FONT record body of 0 bytes ends before its height (2 bytes needed)"},
             {{0xC8, 0x00, 0x02},
              "FONT record body of 3 bytes ends before its option flags (4 bytes needed)"},
             {Bytes(kBoldItalicRedArial.begin(), kBoldItalicRedArial.begin() + 14),
              "FONT record body of 14 bytes ends before its name length (15 bytes needed)"},
             {Bytes(kBoldItalicRedArial.begin(), kBoldItalicRedArial.begin() + 15),
              "FONT record body of 15 bytes ends before its string flags (16 bytes needed)"},
             {with_name, "FONT record body of 25 bytes ends before its name (26 bytes needed)"}}) {
        SCOPED_TRACE(c.message);
        // EXPECT_ERROR expects a FormatRecordError carrying this message.
        EXPECT_ERROR(TVirtualFontTable::Decode(c.body), FormatRecordError, c.message);
    }
}

// Font 5, format code 170, centred, wrapped, vertically centred, rotated 45 degrees, indent 3; a thin red
// left border, no right border, a medium top border in the automatic colour, a thick bottom border in
// colour number 1; pattern 3 in the automatic colour over yellow.
const Bytes kFormattedXF{
    0x05, 0x00,              // font index 5
    0xAA, 0x00,              // format code 170
    0x01, 0x00,              // locked; cell XF, parent 0
    0x1A, 0x2D,              // centred (2), wrap (bit 3), vertical centre (1 << 4); rotation 45
    0x03, 0x04,              // indent 3; the number-format attribute bit 10
    0x01, 0x52,              // border styles: left 1, right 0, top 2, bottom 5
    0x0A, 0x00,              // left colour index 10; right 0 (no line)
    0x40, 0x04, 0x00, 0x0C,  // top index 64, bottom index 8 (<< 7); fill pattern 3 (<< 26)
    0xC0, 0x06,              // foreground 64 (pattern colour), background 13 (<< 7, fill colour)
};

// Left colour 3 is index 10, top and pattern colour 57 are index 64, bottom 1 is index 8 and fill
// 6 is index 13. The right side has style 0, so its colour 58 is not written and the body holds 0
// there. FormatIndex is written as the code 170 as it stands; only xf_to_file below translates
// positions.
TXFRecord formatted_xf() {
    TXFRecord xf;
    xf.FontIndex = 5;
    xf.FormatIndex = 170;
    xf.HAlign = 2;
    xf.WrapText = 1;
    xf.VAlign = 1;
    xf.Rotation = 45;
    xf.Indent = 3;
    xf.BorderStyle = {1, 0, 2, 5};
    xf.BorderColor = {3, 58, 57, 1};
    xf.FillPattern = 3;
    xf.PatternColor = 57;
    xf.FillColor = 6;
    return xf;
}

// A side without a line reads back as colour 1 whatever was set. The decoded record therefore
// differs from formatted_xf only on the right border, and re-encoding it still yields the same
// bytes.
TEST(XFBody, BothDirections) {
    EXPECT_EQ(hex(TVirtualXFTable::Encode(formatted_xf())), hex(kFormattedXF));
    TXFRecord expected = formatted_xf();
    expected.BorderColor[xls::kBorderRight] = 1;  // a stored 0 reads as colour number 1
    const TXFRecord decoded = TVirtualXFTable::Decode(kFormattedXF);
    EXPECT_EQ(decoded, expected);
    EXPECT_EQ(hex(TVirtualXFTable::Encode(decoded)), hex(kFormattedXF));  // and is written back as 0
}

// With pattern 1, the solid fill, the roles swap compared with kFormattedXF: the stored foreground
// index 10 becomes FillColor 3 and the background index 64 becomes PatternColor 57. Re-encoding
// gives the same body, so Encode swaps them back for this pattern.
TEST(XFBody, SolidFillShowsTheForegroundAsFillColour) {
    Bytes body = TVirtualXFTable::Encode(TXFRecord{});
    body[17] = 0x04;  // fill pattern 1 (<< 26)
    body[18] = 0x0A;  // foreground index 10
    body[19] = 0x20;  // background index 64
    const TXFRecord xf = TVirtualXFTable::Decode(body);
    EXPECT_EQ(xf.FillPattern, 1);
    EXPECT_EQ(xf.FillColor, 3);
    EXPECT_EQ(xf.PatternColor, 57);
    EXPECT_EQ(hex(TVirtualXFTable::Encode(xf)), hex(body));
}

// ExtraFlag changes the written bytes, but Decode leaves it 0, so a record written with it set
// does not compare equal after a round trip. IsStyleXF and Locked = 0 do come back.
TEST(XFBody, StyleXFAndExtraFlag) {
    TXFRecord xf;
    xf.IsStyleXF = 1;
    xf.Locked = 0;
    xf.ExtraFlag = 1;
    const Bytes body = TVirtualXFTable::Encode(xf);
    EXPECT_EQ(hex(Bytes(body.begin() + 4, body.begin() + 10)), "F4 FF 20 00 20 04");
    const TXFRecord decoded = TVirtualXFTable::Decode(body);
    EXPECT_EQ(decoded.IsStyleXF, 1);
    EXPECT_EQ(decoded.Locked, 0);
    EXPECT_EQ(decoded.ExtraFlag, 0);  // never set by reading
}

// Decode needs at least 19 bytes. A 19-byte body lacks the last byte, so background index 13
// (0x0680 >> 7) keeps only its low bit, 1, held in byte 18, and FillColor is whatever index 1 maps
// to.
TEST(XFBody, BadRecordsRaise) {
    EXPECT_ERROR(TVirtualXFTable::Decode(Bytes(18)), FormatRecordError,
                 "XF record body of 18 bytes is shorter than 19 bytes");
    Bytes nineteen(kFormattedXF.begin(), kFormattedXF.end() - 1);  // the background's high bits read as 0
    EXPECT_EQ(TVirtualXFTable::Decode(nineteen).FillColor, xls::index_to_colour(0x0680 >> 7 & 0x01));

    // Encode rejects a fill, pattern or border colour outside 1..58 and names the field in the
    // message. The bottom case first gives that side a line, because a side without one writes no
    // colour at all.
    struct Case {
        void (*change)(TXFRecord&);
        const char* message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {[](TXFRecord& x) { x.FillColor = 0; },
              "Invalid cell property value. fill colour number 0 outside 1..58"},
             {[](TXFRecord& x) { x.PatternColor = 59; },
              "Invalid cell property value. pattern colour number 59 outside 1..58"},
             {[](TXFRecord& x) {
                  x.BorderStyle[3] = 1;
                  x.BorderColor[3] = 200;
              },
              "Invalid cell property value. bottom border colour number 200 outside 1..58"}}) {
        SCOPED_TRACE(c.message);
        TXFRecord xf;
        c.change(xf);
        EXPECT_XLS_ERROR(TVirtualXFTable::Encode(xf), 4, c.message);
    }
    TXFRecord no_line;
    no_line.BorderColor[0] = 0;  // a side without a line writes no colour at all
    // Byte 12 holds the left colour index; with no line it stays 0 even though colour 0 is outside
    // 1..58.
    EXPECT_EQ(TVirtualXFTable::Encode(no_line)[12], 0);
}

// There are 21 bodies: 15 identical style XFs, then one cell XF at 15, then five style XFs with
// font index 1 and the codes 0x2C, 0x2A, 0x09, 0x2B and 0x29 in their first four bytes.
TEST(XFBody, BuiltInXFsOfANewWorkbook) {
    const auto bodies = xls::built_in_xf_bodies();
    ASSERT_EQ(bodies.size(), 21u);
    const char* style = "00 00 00 00 F5 FF 20 00 00 00 00 00 00 00 00 00 00 00 C0 20";
    for (std::size_t i = 0; i < 15; ++i) EXPECT_EQ(hex(bodies[i]), style) << i;
    EXPECT_EQ(hex(bodies[15]), "00 00 00 00 01 00 20 00 00 00 00 00 00 00 00 00 00 00 C0 20");
    const char* expected[] = {"01 00 2C 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
                              "01 00 2A 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
                              "01 00 09 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
                              "01 00 2B 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20",
                              "01 00 29 00 F5 FF 20 00 00 F8 00 00 00 00 00 00 00 00 C0 20"};
    for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(hex(bodies[16 + i]), expected[i]) << 16 + i;
    TXFRecord cell;  // bottom aligned, automatic colours, locked; stored 0 border colours read as 1
    cell.BorderColor = {1, 1, 1, 1};
    EXPECT_EQ(TVirtualXFTable::Decode(bodies[15]), cell);
}

// style_bodies yields six four-byte bodies in a fixed order, and any change of order or content
// fails this comparison.
TEST(StyleBodies, SixBuiltInStylesInOrder) {
    std::vector<std::string> got;
    for (const auto& body : xls::style_bodies()) got.push_back(hex(Bytes(body.begin(), body.end())));
    EXPECT_EQ(got, (std::vector<std::string>{"10 80 04 FF", "11 80 07 FF", "00 80 00 FF", "12 80 05 FF",
                                             "13 80 03 FF", "14 80 06 FF"}));
}

// Positions 0..3 equal the file indexes; from position 4 on the index is one higher (4 gives 5,
// 200 gives 201), so file index 4 never appears. font_index_to_position undoes the mapping in
// every case.
TEST(FontIndexGap, PositionsAndFileIndexes) {
    struct Case {
        std::uint16_t position;
        std::uint16_t index;
    };
    for (const Case& c : std::initializer_list<Case>{{0, 0}, {3, 3}, {4, 5}, {5, 6}, {200, 201}}) {
        EXPECT_EQ(xls::font_position_to_index(c.position), c.index);
        EXPECT_EQ(xls::font_index_to_position(c.index), c.position);
    }
}

// xf_to_file turns list positions into file values: font position 4 becomes index 5, and format
// position 36 from AddOrReplace becomes code 170 (AA 00). xf_from_file reverses both with the same
// TFormatStrings. Code 60, which has no entry, gives position 0, and built-in code 4 maps to its
// position 26.
TEST(FileXF, FontIndexAndFormatCodeAreTranslated) {
    xls::TFormatStrings formats;
    const std::int32_t custom = formats.AddOrReplace(170, u"0.000");
    TXFRecord xf;
    xf.FontIndex = 4;
    xf.FormatIndex = static_cast<std::uint16_t>(custom);
    xf.BorderColor = {1, 1, 1, 1};  // what sides without a line read as
    const Bytes body = xls::xf_to_file(xf, formats);
    EXPECT_EQ(hex(Bytes(body.begin(), body.begin() + 4)), "05 00 AA 00");
    EXPECT_EQ(xls::xf_from_file(body, formats), xf);

    Bytes unknown_code = body;
    unknown_code[2] = 60;  // code 60: no FORMAT record defines it
    unknown_code[3] = 0;
    EXPECT_EQ(xls::xf_from_file(unknown_code, formats).FormatIndex, 0);
    Bytes code_4 = body;
    code_4[2] = 4;
    EXPECT_EQ(xls::xf_from_file(code_4, formats).FormatIndex, 26);
}

// The body holds the code, the character count, a flags byte and the characters: 5 + 2 × 5 = 15
// bytes with flag 1 for UTF-16.
TEST(FormatBody, BothDirections) {
    const Bytes body{
        0xAA, 0x00,  // code 170
        0x05, 0x00,  // 5 characters
        0x01,        // UTF-16
        '0',  0x00, '.', 0x00, '0', 0x00, '0', 0x00, '0', 0x00,
    };
    const xls::TNumberFormat format{170, u"0.000"};
    EXPECT_EQ(hex(xls::encode_format_body(format)), hex(body));
    EXPECT_EQ(xls::decode_format_body(body), format);
}

// The count is in characters, 8 here, one byte each because the flag is 0.
TEST(FormatBody, EightBitStringsUseTheLibraryCodePage) {
    const Bytes body{0xA4, 0x00, 0x08, 0x00,
                     0x00,                                            // 8-bit characters
                     '0',  '.',  '0',  '0',  ' ', 0xF0, 0xF3, 0xE1};  // "руб" in code page 1251
    EXPECT_EQ(xls::decode_format_body(body), (xls::TNumberFormat{164, u"0.00 руб"}));
}

// A body must hold its 5-byte header and then count × 2 bytes when UTF-16, so two characters need
// 9. Encoding writes UTF-16 even for an all-ASCII string, so the longest string is (65535 − 5) / 2
// = 32765 characters, and 32766 would take 65537.
TEST(FormatBody, BadBodiesRaise) {
    EXPECT_ERROR(xls::decode_format_body(Bytes{0xA4, 0x00, 0x01, 0x00}), FormatRecordError,
                 "FORMAT record body of 4 bytes is shorter than its 5-byte header");
    EXPECT_ERROR(xls::decode_format_body(Bytes{0xA4, 0x00, 0x02, 0x00, 0x01, '0', 0x00, '0'}),
                 FormatRecordError,
                 "FORMAT record body of 8 bytes ends before its 2-character string (9 bytes needed)");
    EXPECT_ERROR(xls::encode_format_body({164, std::u16string(32766, u'0')}), FormatRecordError,
                 "FORMAT record body for code 164 would take 65537 bytes, more than 65535");
    EXPECT_EQ(xls::encode_format_body({164, std::u16string(32765, u'0')}).size(), 65535u);
}

// The body is a 2-byte count, 56 (0x38), then 56 entries of 4 bytes for colour numbers 1..56, each
// value low byte first: red 0x0000FF is FF 00 00 00 in entry 3 at bytes 10..13. Numbers 57 and 58
// are not written.
TEST(PaletteBody, WritesTheSharedPalette) {
    xls_test::PaletteGuard guard;
    const Bytes body = xls::encode_palette_body();
    ASSERT_EQ(body.size(), 2u + 56 * 4);
    EXPECT_EQ(hex(Bytes(body.begin(), body.begin() + 14)), "38 00 00 00 00 00 FF FF FF 00 FF 00 00 00");
    EXPECT_EQ(hex(Bytes(body.end() - 4, body.end())), "33 33 33 00");
    // Changes to the shared palette show up in the next body written.
    xls::set_palette_entry(3, 0x00123456);
    const Bytes changed = xls::encode_palette_body();
    EXPECT_EQ(hex(Bytes(changed.begin() + 10, changed.begin() + 14)), "56 34 12 00");
}

// The count sets how many entries are replaced, starting at colour 1, so entry 3 keeps its default
// red. Each value is read low byte first.
TEST(PaletteBody, ReadingReplacesSharedEntries) {
    xls_test::PaletteGuard guard;
    xls::apply_palette_body(Bytes{0x02, 0x00,                // two colours
                                  0x11, 0x22, 0x33, 0x00,    // entry 1
                                  0x44, 0x55, 0x66, 0x00});  // entry 2
    EXPECT_EQ(xls::colour_to_rgb(1), 0x332211u);
    EXPECT_EQ(xls::colour_to_rgb(2), 0x665544u);
    EXPECT_EQ(xls::colour_to_rgb(3), 0x0000FFu);

    Bytes sixty{60, 0x00};
    for (std::uint8_t k = 1; k <= 60; ++k) sixty.insert(sixty.end(), {k, 0, 0, 0});
    // Entries 1..58 take the values k, 57 and 58 included, although a written body only holds 56.
    xls::apply_palette_body(sixty);  // values beyond 58 are skipped
    EXPECT_EQ(xls::colour_to_rgb(58), 58u);
    EXPECT_EQ(xls::colour_to_rgb(57), 57u);

    // The palette is reset first so the failed read can be judged against the defaults. Colour 1
    // stays 0 instead of 0x332211, so a short body changes no entry. Two colours need 2 + 2 × 4 =
    // 10 bytes.
    xls::reset_palette();
    EXPECT_ERROR(xls::apply_palette_body(Bytes{0x02, 0x00, 0x11, 0x22, 0x33, 0x00}), FormatRecordError,
                 "PALETTE record body of 6 bytes ends before its 2 colours (10 bytes needed)");
    EXPECT_EQ(xls::colour_to_rgb(1), 0u);  // nothing applied
    EXPECT_ERROR(xls::apply_palette_body(Bytes{0x02}), FormatRecordError,
                 "PALETTE record body of 1 bytes has no colour count");
}

}  // namespace
