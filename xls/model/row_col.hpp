// TCustomRowCol, TRow and TColumn: a row's height or a column's width in two units, its hidden flag,
// outline level and format. A format set on a row or column also goes to every registered cell in it.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "xls/model/xls_item.hpp"

namespace xls {

class TCell;
class TCustomRowCols;

class TCustomRowCol : public TCustomXLSItem {
public:
    std::uint16_t Index() const { return static_cast<std::uint16_t>(key()); }
    TCustomRowCols& Collection() const;

    std::uint8_t OutlineLevel() const { return outline_level_; }
    // 0..7 (a larger level raises EXLSError 4); notifies when it changes.
    void SetOutlineLevel(std::uint8_t level);
    // One level deeper unless already 7; notifies.
    void Group();
    // The outline group next to this row (column) is collapsed: the flag sits on the summary row below
    // (column right of) the group. Kept like the outline level: Reset and AssignFrom leave it.
    bool Collapsed() const { return collapsed_; }
    // Notifies when it changes.
    void SetCollapsed(bool collapsed);

    // A column's width in characters or a row's height in points, and the same in pixels.
    double Size() const { return size_; }
    std::int32_t SizePx() const { return size_px_; }
    bool Hidden() const { return hidden_; }
    // True hides and notifies; false shows a hidden record again and notifies, and leaves a shown one
    // as it is.
    void SetHidden(bool hidden);
    // Set whenever the size is set explicitly; written as the row's custom-height bit.
    bool CustomSize() const { return custom_size_; }
    void ClearCustomSize() { custom_size_ = false; }
    // Default size, shown, default XF; the outline level stays. No notification.
    void Reset();
    // Size, hidden flag and XF index of another row (column); the outline level is not carried.
    // Notifies.
    void AssignFrom(const TCustomRowCol& source);

    void SetFillColor(std::uint8_t colour) override;
    void SetPatternColor(std::uint8_t colour) override;
    void SetFillPattern(std::uint8_t pattern) override;
    void SetHAlign(std::uint8_t alignment) override;
    void SetVAlign(std::uint8_t alignment) override;
    void SetWrapText(bool wrap) override;
    void SetRotation(std::uint8_t rotation) override;
    void SetIndent(std::uint8_t indent) override;
    void SetBorderColor(std::uint8_t side, std::uint8_t colour) override;
    void SetBorderStyle(std::uint8_t side, std::uint8_t style) override;
    void SetFormatIndex(std::uint16_t position) override;
    void SetBold(bool bold) override;
    void SetItalic(bool italic) override;
    void SetUnderline(bool underline) override;
    void SetStrikeOut(bool strike_out) override;
    void SetUnderlineStyle(std::uint8_t style) override;
    void SetScript(std::uint8_t script) override;
    void SetFontName(std::u16string_view name) override;
    void SetFontColor(std::uint8_t colour) override;
    void SetFontSize(std::uint16_t points) override;
    // The RGB setters of the base resolve the colour number and call the setters above, so they reach
    // the cells too; ExtraFlag and Locked stay with the row or column itself.

protected:
    TCustomRowCol(TCustomRowCols& owner, std::uint16_t index, std::int32_t default_px, double default_size);

    // Stores a size in the record's own unit and its pixel equivalent; sets CustomSize and notifies
    // when it differs.
    void set_size(double size, std::int32_t size_px);
    virtual void for_each_cell(const std::function<void(TCell&)>& visit) const = 0;
    virtual std::int32_t default_px() const = 0;
    virtual double px_to_size(std::int32_t pixels) const = 0;

private:
    double size_;
    std::int32_t size_px_;
    std::uint8_t outline_level_ = 0;
    bool collapsed_ = false;
    bool hidden_ = false;
    bool custom_size_ = false;
};

class TRows;
class TColumns;

class TRow : public TCustomRowCol {
public:
    TRow(TRows& owner, std::uint16_t index);

    double Height() const { return Size(); }
    void SetHeight(double points);
    // 0 when hidden.
    std::int32_t HeightPx() const { return Hidden() ? 0 : SizePx(); }

protected:
    void for_each_cell(const std::function<void(TCell&)>& visit) const override;
    std::int32_t default_px() const override;
    double px_to_size(std::int32_t pixels) const override;
};

class TColumn : public TCustomRowCol {
public:
    TColumn(TColumns& owner, std::uint8_t index);

    double Width() const { return Size(); }
    void SetWidth(double characters);
    void SetWidthPx(std::int32_t pixels);
    // 0 when hidden.
    std::int32_t WidthPx() const { return Hidden() ? 0 : SizePx(); }

protected:
    void for_each_cell(const std::function<void(TCell&)>& visit) const override;
    std::int32_t default_px() const override;
    double px_to_size(std::int32_t pixels) const override;
};

}  // namespace xls
