// Row and column records: sizes in two units, hidden flag, outline level, and the format setters that
// reach every registered cell of the row or column.
#include "xls/model/row_col.hpp"

#include "xls/basics/xls_error.hpp"
#include "xls/formats/virtual_xf_table.hpp"
#include "xls/model/cells.hpp"
#include "xls/model/row_cols.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/size_units.hpp"

namespace xls {

namespace {

// Outline levels run 0..7: SetOutlineLevel raises above this, and Group stops here.
constexpr std::uint8_t kMaxOutlineLevel = 7;

}  // namespace

// The record starts with the default size in pixels and in its own unit, which each subclass
// derives from the same pixel constant, so the two agree.
TCustomRowCol::TCustomRowCol(TCustomRowCols& owner, std::uint16_t index, std::int32_t default_px,
                             double default_size)
    : TCustomXLSItem(owner, index), size_(default_size), size_px_(default_px) {}

TCustomRowCols& TCustomRowCol::Collection() const {
    // The cast relies on each owner given to the constructor being a TCustomRowCols.
    return static_cast<TCustomRowCols&>(Owner());
}

void TCustomRowCol::SetOutlineLevel(std::uint8_t level) {
    // A level above 7 raises before anything changes; setting the current level again sends no
    // notification.
    if (level > kMaxOutlineLevel) throw EXLSError(kErrorInvalidProperty);
    if (level == outline_level_) return;
    outline_level_ = level;
    Notify();
}

void TCustomRowCol::Group() {
    // Group raises the level one step but stops at 7 without raising an error, and it notifies
    // even when the level stayed the same.
    if (outline_level_ < kMaxOutlineLevel) ++outline_level_;
    Notify();
}

void TCustomRowCol::SetCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    Notify();
}

void TCustomRowCol::SetHidden(bool hidden) {
    // A false value must show a hidden record again: row and column moves and copies hand the hidden
    // flag on through here.
    if (!hidden && !hidden_) return;
    // Only showing a record that is already shown returns early; hiding always assigns and
    // notifies, even when the record was hidden already.
    hidden_ = hidden;
    Notify();
}

// Back to the default pixel size, with the size in the record's unit derived through the subclass;
// outline level and collapsed flag are left as they were, and Reset calls no Notify of its own.
void TCustomRowCol::Reset() {
    size_px_ = default_px();
    size_ = px_to_size(size_px_);
    hidden_ = false;
    custom_size_ = false;
    set_xf_index(static_cast<std::uint32_t>(Context().XFs->DefaultIndex()));
}

void TCustomRowCol::AssignFrom(const TCustomRowCol& source) {
    if (&source == this) return;
    // set_size changes nothing when both units match the record's own, so a copy between records
    // of equal size leaves the target's custom flag as it was.
    set_size(source.size_, source.size_px_);
    SetHidden(source.hidden_);
    set_xf_index(source.XFIndex());
    // This final Notify runs even when nothing changed, after any that set_size and SetHidden
    // sent.
    Notify();
}

// Both units are compared, so a change in either one is stored, marked custom and notified.
void TCustomRowCol::set_size(double size, std::int32_t size_px) {
    if (size == size_ && size_px == size_px_) return;
    size_ = size;
    size_px_ = size_px;
    custom_size_ = true;
    Notify();
}

// Each format setter first sets the property on the record itself, then on each cell that the
// sheet's cell list visits for this row or column, so cells that already exist follow the change.
void TCustomRowCol::SetFillColor(std::uint8_t colour) {
    TCustomXLSItem::SetFillColor(colour);
    for_each_cell([&](TCell& cell) { cell.SetFillColor(colour); });
}

void TCustomRowCol::SetPatternColor(std::uint8_t colour) {
    TCustomXLSItem::SetPatternColor(colour);
    for_each_cell([&](TCell& cell) { cell.SetPatternColor(colour); });
}

void TCustomRowCol::SetFillPattern(std::uint8_t pattern) {
    TCustomXLSItem::SetFillPattern(pattern);
    for_each_cell([&](TCell& cell) { cell.SetFillPattern(pattern); });
}

void TCustomRowCol::SetHAlign(std::uint8_t alignment) {
    TCustomXLSItem::SetHAlign(alignment);
    for_each_cell([&](TCell& cell) { cell.SetHAlign(alignment); });
}

void TCustomRowCol::SetVAlign(std::uint8_t alignment) {
    TCustomXLSItem::SetVAlign(alignment);
    for_each_cell([&](TCell& cell) { cell.SetVAlign(alignment); });
}

void TCustomRowCol::SetWrapText(bool wrap) {
    TCustomXLSItem::SetWrapText(wrap);
    for_each_cell([&](TCell& cell) { cell.SetWrapText(wrap); });
}

void TCustomRowCol::SetRotation(std::uint8_t rotation) {
    TCustomXLSItem::SetRotation(rotation);
    for_each_cell([&](TCell& cell) { cell.SetRotation(rotation); });
}

void TCustomRowCol::SetIndent(std::uint8_t indent) {
    TCustomXLSItem::SetIndent(indent);
    for_each_cell([&](TCell& cell) { cell.SetIndent(indent); });
}

void TCustomRowCol::SetBorderColor(std::uint8_t side, std::uint8_t colour) {
    TCustomXLSItem::SetBorderColor(side, colour);
    for_each_cell([&](TCell& cell) { cell.SetBorderColor(side, colour); });
}

void TCustomRowCol::SetBorderStyle(std::uint8_t side, std::uint8_t style) {
    TCustomXLSItem::SetBorderStyle(side, style);
    for_each_cell([&](TCell& cell) { cell.SetBorderStyle(side, style); });
}

// As above, the record's format index is set first, then the same position on each visited cell.
void TCustomRowCol::SetFormatIndex(std::uint16_t position) {
    TCustomXLSItem::SetFormatIndex(position);
    for_each_cell([&](TCell& cell) { cell.SetFormatIndex(position); });
}

void TCustomRowCol::SetBold(bool bold) {
    TCustomXLSItem::SetBold(bold);
    for_each_cell([&](TCell& cell) { cell.SetBold(bold); });
}

void TCustomRowCol::SetItalic(bool italic) {
    TCustomXLSItem::SetItalic(italic);
    for_each_cell([&](TCell& cell) { cell.SetItalic(italic); });
}

void TCustomRowCol::SetUnderline(bool underline) {
    TCustomXLSItem::SetUnderline(underline);
    for_each_cell([&](TCell& cell) { cell.SetUnderline(underline); });
}

void TCustomRowCol::SetStrikeOut(bool strike_out) {
    TCustomXLSItem::SetStrikeOut(strike_out);
    for_each_cell([&](TCell& cell) { cell.SetStrikeOut(strike_out); });
}

void TCustomRowCol::SetUnderlineStyle(std::uint8_t style) {
    TCustomXLSItem::SetUnderlineStyle(style);
    for_each_cell([&](TCell& cell) { cell.SetUnderlineStyle(style); });
}

void TCustomRowCol::SetScript(std::uint8_t script) {
    TCustomXLSItem::SetScript(script);
    for_each_cell([&](TCell& cell) { cell.SetScript(script); });
}

void TCustomRowCol::SetFontName(std::u16string_view name) {
    TCustomXLSItem::SetFontName(name);
    for_each_cell([&](TCell& cell) { cell.SetFontName(name); });
}

void TCustomRowCol::SetFontColor(std::uint8_t colour) {
    TCustomXLSItem::SetFontColor(colour);
    for_each_cell([&](TCell& cell) { cell.SetFontColor(colour); });
}

void TCustomRowCol::SetFontSize(std::uint16_t points) {
    TCustomXLSItem::SetFontSize(points);
    for_each_cell([&](TCell& cell) { cell.SetFontSize(points); });
}

// The default height in points is converted from the default pixel height, so both units start
// from one value.
TRow::TRow(TRows& owner, std::uint16_t index)
    : TCustomRowCol(owner, index, size_constants().default_row_px,
                    row_px_to_points(size_constants().default_row_px)) {}

void TRow::SetHeight(double points) {
    // The points are stored as given, next to the pixel height converted from them.
    set_size(points, row_points_to_px(points));
}

void TRow::for_each_cell(const std::function<void(TCell&)>& visit) const {
    // A row passes its index whole, while a column narrows its index to a byte first.
    Owner().Sheet().Cells().ForEachInRow(Index(), visit);
}

// Reset starts from this pixel default, the same one the constructor uses.
std::int32_t TRow::default_px() const {
    return size_constants().default_row_px;
}

double TRow::px_to_size(std::int32_t pixels) const {
    return row_px_to_points(pixels);
}

TColumn::TColumn(TColumns& owner, std::uint8_t index)
    : TCustomRowCol(owner, index, size_constants().default_column_px,
                    column_px_to_chars(size_constants().default_column_px)) {}

// The width in characters is stored as given, with pixels converted from it.
void TColumn::SetWidth(double characters) {
    set_size(characters, column_chars_to_px(characters));
}

// The inverse of SetWidth: the pixel count is stored as given and the character width is converted
// from it.
void TColumn::SetWidthPx(std::int32_t pixels) {
    set_size(column_px_to_chars(pixels), pixels);
}

void TColumn::for_each_cell(const std::function<void(TCell&)>& visit) const {
    // The index is narrowed to a byte, the same type the constructor takes for a column's index.
    Owner().Sheet().Cells().ForEachInColumn(static_cast<std::uint8_t>(Index()), visit);
}

std::int32_t TColumn::default_px() const {
    return size_constants().default_column_px;
}

// Reset uses this conversion to turn the default pixel width back into characters.
double TColumn::px_to_size(std::int32_t pixels) const {
    return column_px_to_chars(pixels);
}

}  // namespace xls
