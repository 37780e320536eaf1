// TVirtualFontTable: the table, its Scratch, the FONT body and measuring text in a font.
#include "xls/formats/virtual_font_table.hpp"

#include <array>
#include <cmath>
#include <string>

#include "platform/byte_order.hpp"
#include "xls/formats/format_error.hpp"
#include "xls/formats/palette.hpp"

namespace xls {
namespace {

// Underline codes of [MS-XLS] 2.4.122 indexed by UnderlineStyle.
constexpr std::array<std::uint8_t, 5> kUnderlineCodes{0x00, 0x01, 0x02, 0x21, 0x22};
// A FONT body holds 16 bytes of fixed fields, and the name's characters follow from offset 16.
constexpr std::size_t kFontFixedPart = 16;

// A style outside 0..4 counts as 0. Style 0 with the Underline flag set writes the
// single-underline code 0x01.
std::uint8_t underline_code(const TFontRecord& font) {
    const std::uint8_t style = font.UnderlineStyle < kUnderlineCodes.size() ? font.UnderlineStyle : 0;
    if (style == 0 && font.Underline) return kUnderlineCodes[1];
    return kUnderlineCodes[style];
}

// Unknown codes give style 0, but Decode still sets Underline for any non-zero code.
std::uint8_t underline_style(std::uint8_t code) {
    for (std::size_t style = 0; style < kUnderlineCodes.size(); ++style) {
        if (kUnderlineCodes[style] == code) return static_cast<std::uint8_t>(style);
    }
    return 0;
}

// Each call checks the whole prefix up to the end of one field, so the message names the first
// field the body lacks.
void need(std::span<const std::uint8_t> body, std::size_t size, const char* field) {
    if (body.size() < size) {
        throw FormatRecordError("FONT record body of " + std::to_string(body.size()) +
                                " bytes ends before its " + field + " (" + std::to_string(size) +
                                " bytes needed)");
    }
}

}  // namespace

// The table is empty at this point, so the default TFontRecord lands at position 0.
TVirtualFontTable::TVirtualFontTable() {
    ResetScratch();
    StoreScratch();
}

TVirtualFontTable::~TVirtualFontTable() = default;

TFontRecord TVirtualFontTable::Item(std::int32_t position) const {
    return TFontRecord::FromBytes(data_.Get(position));
}

// Get throws before the Scratch is touched, so a bad position leaves the Scratch as it was.
TFontRecord& TVirtualFontTable::LoadScratch(std::int32_t position) {
    scratch_key_ = data_.Get(position);
    scratch_ = TFontRecord::FromBytes(scratch_key_);
    return scratch_;
}

// Equal bytes give the existing position. Editing a loaded Scratch and storing it therefore never
// changes the record it was loaded from.
std::int32_t TVirtualFontTable::StoreScratch() {
    return data_.FindOrAdd(scratch_.Bytes());
}

std::int32_t TVirtualFontTable::AppendScratch() {
    return data_.Add(scratch_.Bytes());
}

TFontRecord& TVirtualFontTable::ResetScratch() {
    scratch_ = TFontRecord{};
    scratch_key_.clear();
    return scratch_;
}

// Unlike the constructor, Clear adds no default font, so Count() is 0 afterwards.
void TVirtualFontTable::Clear() {
    data_.Clear();
    ResetScratch();
}

std::vector<std::uint8_t> TVirtualFontTable::Encode(const TFontRecord& font) {
    const std::u16string name = font.NameText();
    // 16 bytes plus two for each UTF-16 unit: a five-unit name gives 26 bytes.
    std::vector<std::uint8_t> body(kFontFixedPart + 2 * name.size());
    const std::span<std::uint8_t> out(body);
    // Points become twentieths of a point: size 10 stores 200.
    platform::store_le16(out.subspan(0), static_cast<std::uint16_t>(font.Size * 20u));
    platform::store_le16(out.subspan(2), static_cast<std::uint16_t>((font.Italic ? 0x0002 : 0) |
                                                                    (font.StrikeOut ? 0x0008 : 0)));
    // Colour number n is written as BIFF index n + 7, so 57 becomes 64.
    platform::store_le16(out.subspan(4), colour_to_index(font.Color));
    platform::store_le16(out.subspan(6), font.Bold ? 700 : 400);
    platform::store_le16(out.subspan(8), font.Script);
    body[10] = underline_code(font);
    body[11] = 0;  // family
    body[12] = 1;  // character set: DEFAULT_CHARSET
    body[13] = 0;
    body[14] = static_cast<std::uint8_t>(name.size());
    body[15] = 1;  // uncompressed UTF-16
    for (std::size_t i = 0; i < name.size(); ++i) platform::store_le16(out.subspan(16 + 2 * i), name[i]);
    return body;
}

TFontRecord TVirtualFontTable::Decode(std::span<const std::uint8_t> body) {
    TFontRecord font;
    need(body, 2, "height");
    // Twentieths of a point, to the nearest point with halves to even; 65535 / 20 always fits 16 bits.
    const double points = std::nearbyint(platform::load_le16(body) / 20.0);
    font.Size = static_cast<std::uint16_t>(points);
    need(body, 4, "option flags");
    const std::uint16_t flags = platform::load_le16(body.subspan(2));
    font.Italic = (flags & 0x0002) ? 1 : 0;
    font.StrikeOut = (flags & 0x0008) ? 1 : 0;
    need(body, 6, "colour index");
    font.Color = index_to_colour(platform::load_le16(body.subspan(4)));
    need(body, 8, "weight");
    // Only a weight of exactly 700 reads as bold.
    font.Bold = platform::load_le16(body.subspan(6)) == 700 ? 1 : 0;
    need(body, 10, "script");
    font.Script = body[8];
    need(body, 11, "underline");
    font.UnderlineStyle = underline_style(body[10]);
    font.Underline = body[10] != 0 ? 1 : 0;
    need(body, 15, "name length");
    const std::size_t length = body[14];
    need(body, 16, "string flags");
    // Bit 0 of the string flags selects two-byte units; otherwise each byte is widened to one
    // unit.
    const bool wide = (body[15] & 0x01) != 0;
    // A five-character name needs 26 bytes when wide and 21 when not.
    need(body, kFontFixedPart + length * (wide ? 2 : 1), "name");
    std::u16string name(length, u'\0');
    for (std::size_t i = 0; i < length; ++i) {
        name[i] = wide ? static_cast<char16_t>(platform::load_le16(body.subspan(16 + 2 * i))) : body[16 + i];
    }
    font.SetName(name);
    return font;
}

// An empty text returns before Item, so its position is not checked. For any other text, Item
// raises std::out_of_range for a bad position.
platform::TextExtent TVirtualFontTable::MeasureText(std::u16string_view text, std::int32_t position) const {
    if (text.empty()) return {};
    return measure_font(Item(position), text);
}

platform::FontSpec TVirtualFontTable::SpecOf(const TFontRecord& font) {
    platform::FontSpec spec;
    spec.face = font.NameText();
    // Points become pixels at the screen's resolution: at 96 pixels per inch, size 10 gives 13.33,
    // stored as 13.
    spec.em_height = static_cast<int>(std::nearbyint(platform::screen_pixels_per_inch() * font.Size / 72.0));
    spec.weight = font.Bold ? 700 : 400;
    spec.italic = font.Italic != 0;
    spec.underline = font.Underline != 0;
    spec.strike_out = font.StrikeOut != 0;
    return spec;
}

platform::TextExtent TVirtualFontTable::measure_font(const TFontRecord& font,
                                                     std::u16string_view text) const {
    if (text.empty()) return {};
    return measure_spec(SpecOf(font), text);
}

platform::TextExtent TVirtualFontTable::measure_spec(const platform::FontSpec& font,
                                                     std::u16string_view text) const {
    if (text.empty()) return {};
    // Created on the first non-empty measurement. The member is mutable so that these const
    // methods can create it.
    if (!measurer_) measurer_ = std::make_unique<platform::TextMeasurer>();
    return measurer_->measure(font, text);
}

}  // namespace xls
