// The format properties of cells, rows and columns in the workbook's JSON form: an item's XF record and
// font as the properties that differ from a new workbook's default format, and back to an XF position.
#include <array>
#include <charconv>

#include "model_json_parts.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"

namespace xlstool::json_form {

namespace {

// Codes from 164 on are the workbook's own number formats ([MS-XLS] 2.4.126).
constexpr std::uint16_t kFirstCustomCode = 164;

// The order is the index order of the four-side arrays BorderStyle and BorderColor, for both
// writing and reading.
constexpr std::array<std::string_view, 4> kSides{"left", "right", "top", "bottom"};

// The sides whose value differs from the default; a side without a line has no colour worth keeping
// (the file does not keep it either).
OrderedJson sides_to_json(const std::array<std::uint8_t, 4>& values, std::uint8_t plain,
                          const std::array<std::uint8_t, 4>& styles) {
    // For border_style the caller passes the styles themselves, with plain 0. For border_color,
    // plain is the default colour, and a side is kept only when its line style is non-zero.
    OrderedJson sides = OrderedJson::object();
    for (std::size_t i = 0; i < kSides.size(); ++i)
        if (values[i] != plain && styles[i] != 0) sides[std::string(kSides[i])] = values[i];
    return sides;
}

// A colour number 1..58, or "#RRGGBB" for the nearest colour of the palette.
std::uint8_t colour_of(const Json& value, const std::string& path) {
    // An integer must lie in 1..kColourCount. A "#RRGGBB" text is mapped to the nearest palette
    // colour, so a colour written by number and read back keeps its number, but an RGB text may
    // land on a different one. fail ends the call, so no value is returned after it.
    if (is_integer(value)) {
        const auto number = value.GetInt64();
        if (number < 1 || number > xls::kColourCount) fail(path, "a colour number 1..58 expected");
        return static_cast<std::uint8_t>(number);
    }
    if (value.IsString()) {
        if (const auto rgb = rgb_of_text(string_of(value))) return xls::NearestColour(*rgb);
    }
    fail(path, "a colour number 1..58 or \"#RRGGBB\" expected");
}

std::uint8_t small_member(const Json& object, std::string_view key, const std::string& path,
                          std::int64_t high, std::uint8_t absent) {
    // The member must be an integer in 0..high. A missing key gives absent, so the default of the
    // record being filled is kept.
    return static_cast<std::uint8_t>(integer_member(object, key, path, 0, high, absent));
}

std::uint8_t flag_member(const Json& object, std::string_view key, const std::string& path,
                         std::uint8_t absent) {
    // A flag is read as a JSON boolean and stored as 1 or 0. A missing key keeps the record's
    // current value.
    return bool_member(object, key, path, absent != 0) ? 1 : 0;
}

void sides_of_json(const Json& format, std::string_view key, const std::string& path, bool colours,
                   std::array<std::uint8_t, 4>& values) {
    const Json* sides = member(format, key);
    // A missing object leaves all four values unchanged. A key other than the four sides is
    // rejected, and so is a side whose value is out of range.
    if (sides == nullptr) return;
    const std::string where = path + "." + std::string(key);
    check_keys(*sides, where, {"left", "right", "top", "bottom"});
    for (std::size_t i = 0; i < kSides.size(); ++i) {
        const Json* side = member(*sides, kSides[i]);
        if (side == nullptr) continue;
        const std::string side_path = where + "." + std::string(kSides[i]);
        if (colours) {
            values[i] = colour_of(*side, side_path);
        } else {
            // A line style must lie in 0..15, and an absent side keeps its old value.
            values[i] = small_member(*sides, kSides[i], where, 15, values[i]);
        }
    }
}

// The list position of the number format the properties name; added to the list when new.
std::uint16_t number_format_of_json(xls::TFormatStrings& formats, const Json& format,
                                    const std::string& path) {
    // There are four cases. With both keys, the existing code is reused when its text matches, and
    // otherwise the code gets this text. With only a code, that code must already exist. With only
    // a text, the same text is reused or added under a new code. With neither key, position 0 is
    // returned.
    const Json* code_value = member(format, "format_code");
    const Json* text_value = member(format, "number_format");
    if (text_value != nullptr && !text_value->IsString()) fail(path + ".number_format", "a text expected");
    const std::u16string text = text_value ? utf8_to_utf16(string_of(*text_value)) : std::u16string();
    if (code_value != nullptr) {
        const auto code =
            static_cast<std::uint16_t>(integer_member(format, "format_code", path, 0, 0xFFFF, 0));
        const std::int32_t position = formats.FindCode(code);
        if (text_value == nullptr) {
            if (position < 0)
                fail(path + ".format_code",
                     "no number format has code " + std::to_string(code) + "; give its number_format too");
            return static_cast<std::uint16_t>(position);
        }
        if (position >= 0 && formats.Item(position).FormatString == text)
            return static_cast<std::uint16_t>(position);
        return static_cast<std::uint16_t>(formats.AddOrReplace(code, text));
    }
    if (text_value == nullptr) return 0;
    // A new code is one above the highest code in the list, and at least 164. For example, with
    // custom codes 164 and 170 present, the new text gets 171.
    std::uint16_t next_code = kFirstCustomCode;
    for (std::int32_t i = 0; i < formats.Count(); ++i) {
        const xls::TNumberFormat entry = formats.Item(i);
        // A text already in the list is reused at its position, even when its code is below 164.
        if (entry.FormatString == text) return static_cast<std::uint16_t>(i);
        if (entry.Code >= next_code) next_code = static_cast<std::uint16_t>(entry.Code + 1);
    }
    return static_cast<std::uint16_t>(formats.AddOrReplace(next_code, text));
}

}  // namespace

// Writes the low byte first, so red comes first. For example, 0x0000FF becomes "#FF0000".
std::string rgb_text(std::uint32_t rgb) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text = "#";
    for (int shift : {0, 8, 16}) {  // the palette holds red in the low byte
        const std::uint32_t component = (rgb >> shift) & 0xFF;
        text.push_back(kDigits[component >> 4]);
        text.push_back(kDigits[component & 0x0F]);
    }
    return text;
}

std::optional<std::uint32_t> rgb_of_text(std::string_view text) {
    std::uint32_t rgb = 0;
    if (text.size() != 7 || text[0] != '#') return std::nullopt;
    const auto [end, error] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    if (error != std::errc{} || end != text.data() + 7) return std::nullopt;
    // Swaps the first and third bytes back into palette order. For example, "#FF0000" parses to
    // 0xFF0000 and returns 0x0000FF, the inverse of rgb_text.
    return ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
}

OrderedJson format_to_json(xls::TWorkbook& workbook, const xls::TXFRecord& xf, const xls::TFontRecord& font,
                           bool merged_cell) {
    // Each property is compared with a default-constructed XF or font record, so only differences
    // are written. The boolean font and XF flags are written only as true.
    const xls::TXFRecord plain;
    const xls::TFontRecord plain_font;
    OrderedJson format = OrderedJson::object();
    // A non-zero format position writes both the text and the code, so the reader can rebuild that
    // exact entry.
    if (xf.FormatIndex != 0) {
        const xls::TNumberFormat number_format = workbook.NumberFormats().Item(xf.FormatIndex);
        format["number_format"] = utf16_to_utf8(number_format.FormatString);
        format["format_code"] = number_format.Code;
    }
    if (font.NameText() != plain_font.NameText()) format["font_name"] = utf16_to_utf8(font.NameText());
    if (font.Size != plain_font.Size) format["font_size"] = font.Size;
    if (font.Color != plain_font.Color) format["font_color"] = font.Color;
    if (font.Bold != 0) format["bold"] = true;
    if (font.Italic != 0) format["italic"] = true;
    if (font.Underline != 0) format["underline"] = true;
    if (font.UnderlineStyle != 0) format["underline_style"] = font.UnderlineStyle;
    if (font.StrikeOut != 0) format["strike_out"] = true;
    if (font.Script != 0) format["script"] = font.Script;
    if (xf.HAlign != plain.HAlign) format["h_align"] = xf.HAlign;
    if (xf.VAlign != plain.VAlign) format["v_align"] = xf.VAlign;
    if (xf.WrapText != 0) format["wrap_text"] = true;
    if (xf.Rotation != plain.Rotation) format["rotation"] = xf.Rotation;
    if (xf.Indent != plain.Indent) format["indent"] = xf.Indent;
    if (xf.FillPattern != plain.FillPattern) format["fill_pattern"] = xf.FillPattern;
    if (xf.FillColor != plain.FillColor) format["fill_color"] = xf.FillColor;
    if (xf.PatternColor != plain.PatternColor) format["pattern_color"] = xf.PatternColor;
    if (OrderedJson sides = sides_to_json(xf.BorderStyle, 0, xf.BorderStyle); !sides.empty())
        format["border_style"] = std::move(sides);
    if (OrderedJson sides = sides_to_json(xf.BorderColor, plain.BorderColor[0], xf.BorderStyle);
        !sides.empty())
        format["border_color"] = std::move(sides);
    // Locked is written when it differs from the default, so it may appear as false.
    if (xf.Locked != plain.Locked) format["locked"] = xf.Locked != 0;
    if (xf.FormulaHidden != 0) format["formula_hidden"] = true;
    if (xf.ShrinkToFit != 0) format["shrink_to_fit"] = true;
    // extra_flag is written only when it disagrees with the merge flag. format_of_json takes the
    // merge flag as its default, so the two sides match.
    if ((xf.ExtraFlag != 0) != merged_cell) format["extra_flag"] = xf.ExtraFlag != 0;
    return format;
}

std::uint32_t format_of_json(xls::TWorkbook& workbook, const Json& format, bool merged_cell,
                             const std::string& path) {
    // Any key other than these 25 is rejected. Absent keys keep the defaults of a fresh
    // TFontRecord and TXFRecord, mirroring format_to_json.
    check_keys(format, path,
               {"number_format", "format_code",  "font_name",  "font_size",       "font_color",
                "bold",          "italic",       "underline",  "underline_style", "strike_out",
                "script",        "h_align",      "v_align",    "wrap_text",       "rotation",
                "indent",        "fill_pattern", "fill_color", "pattern_color",   "border_style",
                "border_color",  "locked",       "extra_flag", "shrink_to_fit",   "formula_hidden"});
    xls::TFontRecord font;
    if (const Json* name = member(format, "font_name")) {
        if (!name->IsString() || string_of(*name).empty()) fail(path + ".font_name", "a font name expected");
        const std::u16string face = utf8_to_utf16(string_of(*name));
        // The name must be shorter than kFontNameCapacity UTF-16 units, and it may not be empty.
        if (face.size() >= xls::kFontNameCapacity)
            fail(path + ".font_name", "a font name of 1..99 characters expected");
        font.SetName(face);
    }
    // The font size must lie in 1..409.
    font.Size = static_cast<std::uint16_t>(integer_member(format, "font_size", path, 1, 409, font.Size));
    if (const Json* colour = member(format, "font_color"))
        font.Color = colour_of(*colour, path + ".font_color");
    font.Bold = flag_member(format, "bold", path, font.Bold);
    font.Italic = flag_member(format, "italic", path, font.Italic);
    font.Underline = flag_member(format, "underline", path, font.Underline);
    font.UnderlineStyle = small_member(format, "underline_style", path, 4, font.UnderlineStyle);
    font.StrikeOut = flag_member(format, "strike_out", path, font.StrikeOut);
    font.Script = small_member(format, "script", path, 2, font.Script);

    xls::TXFRecord xf;
    xf.FormatIndex = number_format_of_json(workbook.NumberFormats(), format, path);
    xf.HAlign = small_member(format, "h_align", path, 7, xf.HAlign);
    xf.VAlign = small_member(format, "v_align", path, 7, xf.VAlign);
    xf.WrapText = flag_member(format, "wrap_text", path, xf.WrapText);
    xf.Rotation = small_member(format, "rotation", path, 255, xf.Rotation);
    xf.Indent = small_member(format, "indent", path, xls::kMaxIndent, xf.Indent);
    xf.FillPattern = small_member(format, "fill_pattern", path, 63, xf.FillPattern);
    if (const Json* colour = member(format, "fill_color"))
        xf.FillColor = colour_of(*colour, path + ".fill_color");
    if (const Json* colour = member(format, "pattern_color"))
        xf.PatternColor = colour_of(*colour, path + ".pattern_color");
    sides_of_json(format, "border_style", path, false, xf.BorderStyle);
    sides_of_json(format, "border_color", path, true, xf.BorderColor);
    xf.Locked = flag_member(format, "locked", path, xf.Locked);
    xf.FormulaHidden = flag_member(format, "formula_hidden", path, xf.FormulaHidden);
    xf.ShrinkToFit = flag_member(format, "shrink_to_fit", path, xf.ShrinkToFit);
    xf.ExtraFlag = flag_member(format, "extra_flag", path, merged_cell ? 1 : 0);

    // The font is stored first, because the XF record needs its position. Each record is written
    // over a reset scratch entry and then stored, and the returned XF position is what the cell
    // refers to.
    xls::TVirtualFontTable& fonts = workbook.Fonts();
    fonts.ResetScratch() = font;
    xf.FontIndex = static_cast<std::uint16_t>(fonts.StoreScratch());
    xls::TVirtualXFTable& xfs = workbook.XFs();
    xfs.ResetScratch() = xf;
    return static_cast<std::uint32_t>(xfs.StoreScratch());
}

}  // namespace xlstool::json_form
