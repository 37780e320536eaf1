// The rich-text run descriptor of the "R" attribute: entries "first-last(style-list);" turned into
// fonts of the table, into the formatting runs of SST and TXO records, and into an autofit extent.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "platform/byte_order.hpp"
#include "xls/basics/code_page.hpp"
#include "xls/basics/trim.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formats/virtual_font_table.hpp"

namespace xls {
namespace {

// Takes the low 24 bits as six upper-case hex digits, filling from the right; higher bits are
// shifted out unused, so 0xFF0000 gives "FF0000".
std::string hex6(std::uint32_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    for (int i = 5; i >= 0; --i, value >>= 4) out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
    return out;
}

// The value of a key: the text after its first occurrence up to the next ";".
std::optional<std::string_view> key_value(std::string_view text, std::string_view key) {
    // This is a plain substring search, so the first place the key text appears wins.
    const std::size_t at = text.find(key);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view value = text.substr(at + key.size());
    // When no ";" follows, find gives npos and the value runs to the end of the text.
    return value.substr(0, value.find(';'));
}

// Applies a style list to a font; false when the list names no key, so the font is the base font.
bool apply_style_list(std::string_view style_list, TFontRecord& font) {
    // Parentheses are dropped wherever they appear, and a ";" is appended so that the last key's
    // value also ends at a ";".
    std::string text;
    for (char ch : style_list) {
        if (ch != '(' && ch != ')') text.push_back(ch);
    }
    text = std::string(trim(text)) + ";";
    bool found = false;
    if (auto value = key_value(text, "style:")) {
        found = true;
        // Matching ignores case, and each letter only sets its flag, so flags already set in the
        // base font stay set.
        const std::string letters = lower_case(trim(*value));
        if (letters.find('b') != std::string::npos) font.Bold = 1;
        if (letters.find('i') != std::string::npos) font.Italic = 1;
        if (letters.find('u') != std::string::npos) font.Underline = 1;
    }
    if (auto value = key_value(text, "script:")) {
        found = true;
        const std::string script = lower_case(trim(*value));
        // "super" is checked after "sub", so a value that contains both gives superscript (1).
        if (script.find("sub") != std::string::npos) font.Script = 2;
        if (script.find("super") != std::string::npos) font.Script = 1;
    }
    if (auto value = key_value(text, "color:")) {
        found = true;
        std::string hex = lower_case(trim(*value));
        // Without a "$" one is put in front, so "ff0000" and "$ff0000" are read alike.
        if (hex.empty() || hex.front() != '$') hex.insert(0, "$");
        const long long rgb = text_to_integer(hex);
        // The range check comes before narrowing to 32 bits; NearestColour then turns the RGB into
        // the one-byte colour number stored in Color.
        if (rgb < 0 || rgb > 0xFFFFFFFFll) throw EConvertError("'" + hex + "' is not a valid colour value");
        font.Color = NearestColour(static_cast<std::uint32_t>(rgb));
    }
    if (auto value = key_value(text, "size:")) {
        found = true;
        const long long size = text_to_integer(*value);
        if (size < 0 || size > 0xFFFF)
            throw EConvertError("'" + std::string(*value) + "' is not a valid font size");
        font.Size = static_cast<std::uint16_t>(size);
    }
    if (auto value = key_value(text, "font:")) {
        found = true;
        // SetName cuts a face longer than 100 units.
        font.SetName(to_utf16(trim(*value)));
    }
    // True when any key is present, even if its value changed nothing in the font.
    return found;
}

struct RunEntry {
    // Because first is 1-based and last is inclusive, last is also the 0-based index of the first
    // character after the run.
    std::int32_t first = 0;  // 1-based, inclusive
    std::int32_t last = 0;
    std::string style_list;
};

std::int32_t character_position(std::string_view text, std::int32_t lowest) {
    // The upper bound 0xFFFF keeps the position within the 16-bit character field of a run; lowest
    // is 1 for first and 0 for last.
    const long long value = text_to_integer(trim(text));
    if (value < lowest || value > 0xFFFF) {
        throw EConvertError("'" + std::string(trim(text)) + "' is not a valid character position");
    }
    return static_cast<std::int32_t>(value);
}

// Entries in descriptor order: each ends at the ")" of the first ");" still ahead.
std::vector<RunEntry> parse_descriptor(std::string_view descriptor) {
    std::vector<RunEntry> entries;
    // The appended ";" lets a final entry that ends in ")" without a ";" still be found.
    std::string text = std::string(trim(descriptor)) + ";";
    std::string_view rest = text;
    for (std::size_t end = rest.find(");"); end != std::string_view::npos; end = rest.find(");")) {
        const std::string_view entry = rest.substr(0, end + 1);
        const std::size_t open = entry.find('(');
        // For "3-7(style:b);" the range is "3-7" and the style list is "style:b)";
        // apply_style_list later drops the ")".
        const std::string_view range = entry.substr(0, open == std::string_view::npos ? end : open);
        const std::size_t dash = range.find('-');
        RunEntry run;
        run.first = character_position(range.substr(0, dash), 1);
        // An entry with no "-" passes empty text as its last position.
        run.last = character_position(
            dash == std::string_view::npos ? std::string_view{} : range.substr(dash + 1), 0);
        if (open != std::string_view::npos) run.style_list = std::string(entry.substr(open + 1));
        entries.push_back(std::move(run));
        // Skips past the ");" so the next search starts at the following entry.
        rest.remove_prefix(end + 2);
    }
    return entries;
}

// Each run is 8 bytes: the character (LE16) at byte 0 and the font index at byte 2. SST runs keep
// the first 4 bytes, and TXO runs keep all 8, the last four zero.
void push_run(std::vector<std::uint8_t>& out, std::int32_t character, std::int32_t font_position, bool txo) {
    std::array<std::uint8_t, 8> run{};
    platform::store_le16(run, static_cast<std::uint16_t>(character));
    platform::store_le16(std::span(run).subspan(2),
                         font_position_to_index(static_cast<std::uint16_t>(font_position)));
    out.insert(out.end(), run.begin(), run.begin() + (txo ? 8 : 4));
}

}  // namespace

std::string TVirtualFontTable::FontToRunText(std::int32_t first, std::int32_t last,
                                             std::int32_t position) const {
    // Keys are written in the order style, color, size, font, script. Style appears only when a
    // flag is set, and the colour has no "$", which apply_style_list adds when it reads the list
    // back.
    const TFontRecord font = Item(position);
    std::string list;
    std::string style;
    if (font.Bold) style += 'b';
    if (font.Italic) style += 'i';
    if (font.Underline) style += 'u';
    if (!style.empty()) list += "style:" + style + ";";
    list += "color:" + hex6(colour_to_rgb(font.Color)) + ";";
    list += "size:" + std::to_string(font.Size) + ";";
    list += "font:" + from_utf16(font.NameText()) + ";";
    if (font.Script == 1) list += "script:super;";
    if (font.Script == 2) list += "script:sub;";
    return std::to_string(first) + "-" + std::to_string(last) + "(" + list + ");";
}

std::int32_t TVirtualFontTable::RunTextToFont(std::string_view style_list, std::int32_t base) {
    // When the list names no key, base is returned and nothing is stored; otherwise the result is
    // the position StoreScratch gives.
    LoadScratch(base);
    return apply_style_list(style_list, scratch_) ? StoreScratch() : base;
}

std::vector<std::uint8_t> TVirtualFontTable::DescriptorToSSTRuns(std::string_view descriptor,
                                                                 std::int32_t base) {
    // [MS-XLS] 2.5.129: the runs of a string start at strictly increasing characters. An entry that
    // begins where another returns to the base font replaces that return; entries given out of order or
    // overlapping are put in character order, and of two entries starting at one character the later
    // wins.
    struct Run {
        std::int32_t character;
        bool starts_entry;
        std::int32_t font;
    };
    std::vector<Run> ordered;
    for (const RunEntry& entry : parse_descriptor(descriptor)) {
        // "3-7" adds a start at 0-based character 2 with the entry's font and a return to base at
        // character 7.
        ordered.push_back({entry.first - 1, true, RunTextToFont(entry.style_list, base)});
        ordered.push_back({entry.last, false, base});
    }
    std::stable_sort(ordered.begin(), ordered.end(), [](const Run& a, const Run& b) {
        // At one character, a return sorts before a start; stable_sort keeps descriptor order
        // among runs that compare equal.
        return a.character != b.character ? a.character < b.character : !a.starts_entry && b.starts_entry;
    });
    std::vector<std::uint8_t> runs;
    for (std::size_t i = 0; i < ordered.size(); ++i) {
        // Only the last run at each character is written. "1-3(..);4-6(..);" gives start 0, return
        // 3, start 3, return 6, and the return at 3 is skipped, leaving runs at 0, 3 and 6.
        if (i + 1 < ordered.size() && ordered[i + 1].character == ordered[i].character) continue;
        push_run(runs, ordered[i].character, ordered[i].font, false);
    }
    return runs;
}

std::vector<std::uint8_t> TVirtualFontTable::DescriptorToTXORuns(std::string_view descriptor,
                                                                 std::int32_t base) {
    std::vector<std::uint8_t> runs;
    std::optional<std::int32_t> held_back;  // the character where the previous entry returns to the base
    for (const RunEntry& entry : parse_descriptor(descriptor)) {
        const std::int32_t font = RunTextToFont(entry.style_list, base);
        // Entries stay in descriptor order, unsorted. A held return is dropped only when the next
        // entry starts exactly there.
        if (held_back && *held_back != entry.first - 1) push_run(runs, *held_back, base, true);
        push_run(runs, entry.first - 1, font, true);
        held_back = entry.last;
    }
    // The last entry's return to the base font is written after the loop.
    if (held_back) push_run(runs, *held_back, base, true);
    return runs;
}

namespace {

// The autofit's extent of a measured text: the cell's padding and the spacing of the host's own
// renderer, the estimate the autofit was tuned on; at least 12.
std::int32_t autofit_extent(double total_width, int max_height, std::size_t length, std::int32_t rotation) {
    const double characters = static_cast<double>(length);
    // For example, a width of 100 over 10 characters gives 100 * 0.6 / 10 + 100 * 1.035466 =
    // 109.55, which rounds to 110.
    const double width = std::nearbyint(total_width * 0.6 / characters + total_width * 1.035466);
    // A height of 14 gives 21.
    const double height = std::nearbyint(max_height * 1.5);
    double extent = width;
    // At 90 degrees only the height counts; at 45 degrees, a width of 110 and a height of 21 give
    // 0.7071 * 131 = 92.6, which rounds to 93.
    if (rotation == 90) {
        extent = height;
    } else if (rotation != 0) {
        const double r = rotation * std::numbers::pi / 180.0;
        extent = std::nearbyint(std::cos(r) * width + std::sin(r) * height);
    }
    return extent < 12 ? 12 : static_cast<std::int32_t>(extent);
}

}  // namespace

std::int32_t TVirtualFontTable::RichTextExtent(std::u16string_view text, std::int32_t rotation,
                                               std::string_view descriptor, std::int32_t base) const {
    // Empty text returns 0 here, before autofit_extent divides by the length.
    if (text.empty()) return 0;
    const TFontRecord base_font = Item(base);
    double total_width = 0;
    int max_height = 0;
    auto add_segment = [&](std::size_t from, std::size_t to, const TFontRecord& font) {
        // Bounds are clamped to the text, so entries past its end are measured only up to the end,
        // and empty or reversed segments are skipped.
        from = std::min(from, text.size());
        to = std::min(to, text.size());
        if (from >= to) return;
        const platform::TextExtent extent = measure_font(font, text.substr(from, to - from));
        total_width += extent.width;
        max_height = std::max(max_height, extent.height);
    };
    std::size_t done = 0;
    for (const RunEntry& entry : parse_descriptor(descriptor)) {
        // The gap before each entry is measured in the base font; a later entry that overlaps
        // starts at done, so no character is measured twice.
        const auto first = static_cast<std::size_t>(entry.first - 1);
        add_segment(done, first, base_font);
        TFontRecord font = base_font;
        // Each entry is styled from the base font alone; the return value is not needed because an
        // unchanged font is the base font.
        apply_style_list(entry.style_list, font);
        add_segment(std::max(first, done), static_cast<std::size_t>(entry.last), font);
        // done never moves back, even when entries come out of order.
        done = std::max(done, static_cast<std::size_t>(entry.last));
    }
    // The text after the last entry is measured in the base font.
    add_segment(done, text.size(), base_font);

    return autofit_extent(total_width, max_height, text.size(), rotation);
}

std::int32_t TVirtualFontTable::PlainTextExtent(std::u16string_view text, std::int32_t rotation,
                                                const platform::FontSpec& font) const {
    // Same guard as RichTextExtent: an empty text never reaches the division by its length.
    if (text.empty()) return 0;
    const platform::TextExtent extent = measure_spec(font, text);
    return autofit_extent(extent.width, extent.height, text.size(), rotation);
}

}  // namespace xls
