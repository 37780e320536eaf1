// The format setters of TCustomXLSItem: each derives the item's new XF (or font) by copy-on-write on
// the workbook's tables, so equal formats share one position.
#include "xls/model/xls_item.hpp"

#include "xls/basics/xls_error.hpp"
#include "xls/formats/palette.hpp"
#include "xls/formats/virtual_font_table.hpp"
#include "xls/formats/virtual_xf_table.hpp"
#include "xls/model/xls_items.hpp"

namespace xls {

namespace {

// The value is converted to the field's type before comparing, so a call passing 1 to a one-bit
// field compares as that field type. It returns whether the field changed, which lets change_xf
// and change_font skip storing a record.
template <class T, class V>
bool assign(T& field, V value) {
    const T converted = static_cast<T>(value);
    if (field == converted) return false;
    field = converted;
    return true;
}

// Raises EXLSError 4 for a value above the field's largest code: a wider value would spill into the
// neighbouring bits of the XF or FONT body.
void check_property(unsigned value, unsigned largest) {
    // An example: SetHAlign with 8 exceeds the largest code 7 and throws before anything changes.
    if (value > largest) throw EXLSError(kErrorInvalidProperty);
}

void check_colour(std::uint8_t colour) {
    // Colours are palette positions from 1 to kColourCount; 0 and anything above the count are
    // rejected.
    if (colour < 1 || colour > kColourCount) throw EXLSError(kErrorInvalidProperty);
}

void check_side(std::uint8_t side, bool all_allowed) {
    // Getters pass false, so the all-sides value is accepted only by the setters; getters index
    // BorderColor or BorderStyle directly with side.
    const std::uint8_t largest = all_allowed ? kBorderAll : std::uint8_t{kBorderBottom};
    if (side > largest) throw EXLSError(kErrorInvalidProperty);
}

// The sides one setter call changes: one side, or all four for side 4.
struct SideSpan {
    std::uint8_t first;
    std::uint8_t last;
};
SideSpan sides_of(std::uint8_t side) {
    // The setters' loops walk this span as array indices, from kBorderLeft through kBorderBottom.
    return side == kBorderAll ? SideSpan{kBorderLeft, kBorderBottom} : SideSpan{side, side};
}

std::uint8_t nearest(std::uint32_t rgb) {
    // An RGB value is first resolved if it names a system colour, then mapped to the nearest
    // palette position. The result still goes through the indexed setter's checks.
    return NearestColour(resolve_system_colour(rgb));
}

}  // namespace

TCustomXLSItem::TCustomXLSItem(TCustomXLSItems& owner, std::uint32_t key)
    : owner_(&owner),
      xf_index_(static_cast<std::uint32_t>(owner.Context().XFs->DefaultIndex())),
      key_(key & kKeyMask) {}

TFormatContext& TCustomXLSItem::Context() const {
    return owner_->Context();
}

void TCustomXLSItem::Notify() {
    owner_->Notify(*this);
}

void TCustomXLSItem::SetXFIndex(std::uint32_t index) {
    // Setting the current index again neither stores anything nor notifies.
    if (index == xf_index_) return;
    xf_index_ = index;
    Notify();
}

TXFRecord TCustomXLSItem::XF() const {
    return Context().XFs->Item(static_cast<std::int32_t>(xf_index_));
}

TFontRecord TCustomXLSItem::Font() const {
    return Context().Fonts->Item(XF().FontIndex);
}

std::uint8_t TCustomXLSItem::BorderColor(std::uint8_t side) const {
    check_side(side, false);
    return XF().BorderColor[side];
}

std::uint8_t TCustomXLSItem::BorderStyle(std::uint8_t side) const {
    check_side(side, false);
    return XF().BorderStyle[side];
}

template <class Change>
bool TCustomXLSItem::change_xf(Change change) {
    TVirtualXFTable& xfs = *Context().XFs;
    // The current XF is copied into the table's scratch record and edited there. If change reports
    // no difference, nothing is stored and the index stays. Otherwise StoreScratch returns the
    // position for that content, shared with any equal XF. change_xf never notifies; each caller
    // decides that.
    TXFRecord& scratch = xfs.LoadScratch(static_cast<std::int32_t>(xf_index_));
    if (!change(scratch)) return false;
    xf_index_ = static_cast<std::uint32_t>(xfs.StoreScratch());
    return true;
}

template <class Change>
void TCustomXLSItem::change_font(Change change) {
    TVirtualFontTable& fonts = *Context().Fonts;
    // The font is edited in the font table's scratch record, starting from the font of the item's
    // current XF.
    TFontRecord& scratch = fonts.LoadScratch(XF().FontIndex);
    if (!change(scratch)) return;
    const auto position = static_cast<std::uint16_t>(fonts.StoreScratch());
    // The font is stored first, because the XF needs its position. The item is notified whenever
    // the font changed, even if the XF's FontIndex stays the same.
    change_xf([&](TXFRecord& xf) { return assign(xf.FontIndex, position); });
    Notify();
}

void TCustomXLSItem::SetFillColor(std::uint8_t colour) {
    check_colour(colour);
    // The item is notified only when the XF changed and the new colour is not
    // kAutomaticBackground. Switching to that colour still updates the XF, but without notifying.
    if (change_xf([&](TXFRecord& xf) { return assign(xf.FillColor, colour); }) &&
        colour != kAutomaticBackground)
        Notify();
}

void TCustomXLSItem::SetPatternColor(std::uint8_t colour) {
    check_colour(colour);
    if (change_xf([&](TXFRecord& xf) { return assign(xf.PatternColor, colour); }) &&
        colour != kAutomaticForeground)
        Notify();
}

void TCustomXLSItem::SetFillColorRGB(std::uint32_t rgb) {
    SetFillColor(nearest(rgb));
}

void TCustomXLSItem::SetPatternColorRGB(std::uint32_t rgb) {
    SetPatternColor(nearest(rgb));
}

void TCustomXLSItem::SetFillPattern(std::uint8_t pattern) {
    check_property(pattern, 63);
    // Patterns range from 0 to 63. The XF changes for any new value, but only a non-zero pattern
    // notifies.
    if (change_xf([&](TXFRecord& xf) { return assign(xf.FillPattern, pattern); }) && pattern != 0) Notify();
}

void TCustomXLSItem::SetHAlign(std::uint8_t alignment) {
    check_property(alignment, 7);
    if (change_xf([&](TXFRecord& xf) { return assign(xf.HAlign, alignment); }) && alignment != 0) Notify();
}

void TCustomXLSItem::SetVAlign(std::uint8_t alignment) {
    check_property(alignment, 7);
    if (change_xf([&](TXFRecord& xf) { return assign(xf.VAlign, alignment); }) && alignment != 0) Notify();
}

void TCustomXLSItem::SetExtraFlag(bool flag) {
    // The bool is stored as 1 or 0 in the field's own type. Only a change to true notifies.
    if (change_xf([&](TXFRecord& xf) { return assign(xf.ExtraFlag, flag ? 1 : 0); }) && flag) Notify();
}

void TCustomXLSItem::SetWrapText(bool wrap) {
    if (change_xf([&](TXFRecord& xf) { return assign(xf.WrapText, wrap ? 1 : 0); }) && wrap) Notify();
}

void TCustomXLSItem::SetRotation(std::uint8_t rotation) {
    if (change_xf([&](TXFRecord& xf) { return assign(xf.Rotation, rotation); }) && rotation != 0) Notify();
}

void TCustomXLSItem::SetIndent(std::uint8_t indent) {
    // An indent above kMaxIndent is clamped rather than rejected; a larger value stores
    // kMaxIndent.
    const std::uint8_t clamped = indent > kMaxIndent ? kMaxIndent : indent;
    if (change_xf([&](TXFRecord& xf) { return assign(xf.Indent, clamped); }) && clamped != 0) Notify();
}

void TCustomXLSItem::SetLocked(bool locked) {
    // The test is reversed here: the item is notified when it becomes unlocked, not when it
    // becomes locked.
    if (change_xf([&](TXFRecord& xf) { return assign(xf.Locked, locked ? 1 : 0); }) && !locked) Notify();
}

void TCustomXLSItem::SetFormulaHidden(bool hidden) {
    if (change_xf([&](TXFRecord& xf) { return assign(xf.FormulaHidden, hidden ? 1 : 0); }) && hidden)
        Notify();
}

void TCustomXLSItem::SetBorderColor(std::uint8_t side, std::uint8_t colour) {
    check_side(side, true);
    check_colour(colour);
    const SideSpan span = sides_of(side);
    const bool changed = change_xf([&](TXFRecord& xf) {
        bool any = false;
        // assign comes before `|| any` so every side in the span is written. With `any ||
        // assign(...)`, short-circuiting would skip the remaining sides once one had changed.
        for (unsigned s = span.first; s <= span.last; ++s) any = assign(xf.BorderColor[s], colour) || any;
        return any;
    });
    if (changed) Notify();
}

void TCustomXLSItem::SetBorderColorRGB(std::uint8_t side, std::uint32_t rgb) {
    SetBorderColor(side, nearest(rgb));
}

void TCustomXLSItem::SetBorderStyle(std::uint8_t side, std::uint8_t style) {
    check_side(side, true);
    // Border styles range from 0 to 15. Side 4 sets all four sides in one XF change.
    check_property(style, 15);
    const SideSpan span = sides_of(side);
    const bool changed = change_xf([&](TXFRecord& xf) {
        bool any = false;
        for (unsigned s = span.first; s <= span.last; ++s) any = assign(xf.BorderStyle[s], style) || any;
        return any;
    });
    if (changed) Notify();
}

void TCustomXLSItem::SetFormatIndex(std::uint16_t position) {
    // Any change of number format notifies, including a change to position 0.
    if (change_xf([&](TXFRecord& xf) { return assign(xf.FormatIndex, position); })) Notify();
}

void TCustomXLSItem::SetBold(bool bold) {
    change_font([&](TFontRecord& font) { return assign(font.Bold, bold ? 1 : 0); });
}

void TCustomXLSItem::SetItalic(bool italic) {
    change_font([&](TFontRecord& font) { return assign(font.Italic, italic ? 1 : 0); });
}

void TCustomXLSItem::SetUnderline(bool underline) {
    change_font([&](TFontRecord& font) { return assign(font.Underline, underline ? 1 : 0); });
}

void TCustomXLSItem::SetStrikeOut(bool strike_out) {
    change_font([&](TFontRecord& font) { return assign(font.StrikeOut, strike_out ? 1 : 0); });
}

void TCustomXLSItem::SetUnderlineStyle(std::uint8_t style) {
    // Underline styles range from 0 to 4, and scripts from 0 to 2.
    check_property(style, 4);
    change_font([&](TFontRecord& font) { return assign(font.UnderlineStyle, style); });
}

void TCustomXLSItem::SetScript(std::uint8_t script) {
    check_property(script, 2);
    change_font([&](TFontRecord& font) { return assign(font.Script, script); });
}

void TCustomXLSItem::SetFontName(std::u16string_view name) {
    change_font([&](TFontRecord& font) {
        // The name is applied to a copy and the whole record is compared, since SetName may store
        // the name in another form. A name equal to the current one stores nothing.
        TFontRecord renamed = font;
        renamed.SetName(name);
        if (renamed == font) return false;
        font = renamed;
        return true;
    });
}

void TCustomXLSItem::SetFontColor(std::uint8_t colour) {
    check_colour(colour);
    change_font([&](TFontRecord& font) { return assign(font.Color, colour); });
}

void TCustomXLSItem::SetFontColorRGB(std::uint32_t rgb) {
    SetFontColor(nearest(rgb));
}

void TCustomXLSItem::SetFontSize(std::uint16_t points) {
    // The size is stored without a range check.
    change_font([&](TFontRecord& font) { return assign(font.Size, points); });
}

}  // namespace xls
