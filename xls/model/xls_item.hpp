// TCustomXLSItem: the base of cells, rows and columns. An item holds only the position of its format
// in the XF table; every format setter derives a new XF by copy-on-write and stores its position.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "xls/formats/font_record.hpp"
#include "xls/formats/xf_record.hpp"
#include "xls/model/format_context.hpp"

namespace xls {

class TCustomXLSItems;

class TCustomXLSItem {
public:
    TCustomXLSItem(const TCustomXLSItem&) = delete;
    TCustomXLSItem& operator=(const TCustomXLSItem&) = delete;
    virtual ~TCustomXLSItem() = default;

    // False while the item is the collection's transient item.
    bool Registered() const { return (key_ & kRegisteredBit) != 0; }
    TCustomXLSItems& Owner() const { return *owner_; }
    TFormatContext& Context() const;

    std::uint32_t XFIndex() const { return xf_index_; }
    // Notifies when the index changes.
    void SetXFIndex(std::uint32_t index);

    // Copies of the item's XF record and of its font record.
    TXFRecord XF() const;
    TFontRecord Font() const;

    std::uint8_t FillColor() const { return XF().FillColor; }
    std::uint8_t PatternColor() const { return XF().PatternColor; }
    std::uint8_t FillPattern() const { return XF().FillPattern; }
    std::uint8_t HAlign() const { return XF().HAlign; }
    std::uint8_t VAlign() const { return XF().VAlign; }
    bool ExtraFlag() const { return XF().ExtraFlag != 0; }
    bool WrapText() const { return XF().WrapText != 0; }
    std::uint8_t Rotation() const { return XF().Rotation; }
    std::uint8_t Indent() const { return XF().Indent; }
    bool Locked() const { return XF().Locked != 0; }
    // A protected sheet does not show the formula of the item's cells.
    bool FormulaHidden() const { return XF().FormulaHidden != 0; }
    // Sides 0 left, 1 right, 2 top, 3 bottom; any other side raises EXLSError 4.
    std::uint8_t BorderColor(std::uint8_t side) const;
    std::uint8_t BorderStyle(std::uint8_t side) const;
    std::uint16_t FormatIndex() const { return XF().FormatIndex; }
    bool Bold() const { return Font().Bold != 0; }
    bool Italic() const { return Font().Italic != 0; }
    bool Underline() const { return Font().Underline != 0; }
    bool StrikeOut() const { return Font().StrikeOut != 0; }
    std::uint8_t UnderlineStyle() const { return Font().UnderlineStyle; }
    std::uint8_t Script() const { return Font().Script; }
    std::u16string FontName() const { return Font().NameText(); }
    std::uint8_t FontColor() const { return Font().Color; }
    std::uint16_t FontSize() const { return Font().Size; }

    // The format setters. Colour numbers outside 1..58 and sides outside 0..4 (4: all four sides)
    // raise EXLSError 4. Setting the value a field already has changes nothing; the ones marked with a
    // default change the item's XF without registering it when they set that default.
    virtual void SetFillColor(std::uint8_t colour);     // 58 does not register
    virtual void SetPatternColor(std::uint8_t colour);  // 57 does not register
    virtual void SetFillColorRGB(std::uint32_t rgb);
    virtual void SetPatternColorRGB(std::uint32_t rgb);
    virtual void SetFillPattern(std::uint8_t pattern);  // 0 does not register
    virtual void SetHAlign(std::uint8_t alignment);     // 0 does not register
    virtual void SetVAlign(std::uint8_t alignment);     // 0 does not register
    virtual void SetExtraFlag(bool flag);               // false does not register
    virtual void SetWrapText(bool wrap);                // false does not register
    virtual void SetRotation(std::uint8_t rotation);    // 0 does not register
    virtual void SetIndent(std::uint8_t indent);        // above 15 becomes 15; 0 does not register
    virtual void SetLocked(bool locked);                // true does not register
    void SetFormulaHidden(bool hidden);                 // false does not register
    virtual void SetBorderColor(std::uint8_t side, std::uint8_t colour);
    virtual void SetBorderColorRGB(std::uint8_t side, std::uint32_t rgb);
    virtual void SetBorderStyle(std::uint8_t side, std::uint8_t style);
    virtual void SetFormatIndex(std::uint16_t position);
    virtual void SetBold(bool bold);
    virtual void SetItalic(bool italic);
    virtual void SetUnderline(bool underline);
    virtual void SetStrikeOut(bool strike_out);
    virtual void SetUnderlineStyle(std::uint8_t style);
    virtual void SetScript(std::uint8_t script);
    virtual void SetFontName(std::u16string_view name);
    virtual void SetFontColor(std::uint8_t colour);
    virtual void SetFontColorRGB(std::uint32_t rgb);
    virtual void SetFontSize(std::uint16_t points);

protected:
    // key: the item's address in its collection (a cell's row << 8 | column, a row's or column's index).
    TCustomXLSItem(TCustomXLSItems& owner, std::uint32_t key);

    // Tells the owner that something was stored: a transient item joins its collection.
    void Notify();
    std::uint32_t key() const { return key_ & kKeyMask; }
    // Seven bits of the item's word that a derived class may use (a cell keeps its value type there),
    // so that a cell stays within 40 bytes.
    std::uint8_t spare_bits() const { return static_cast<std::uint8_t>((key_ >> 24) & 0x7F); }
    void set_spare_bits(std::uint8_t bits) {
        key_ = (key_ & ~kSpareMask) | (static_cast<std::uint32_t>(bits & 0x7F) << 24);
    }
    // Sets the index without notifying (copies between items notify once at the end).
    void set_xf_index(std::uint32_t index) { xf_index_ = index; }

private:
    friend class TCustomXLSItems;
    static constexpr std::uint32_t kKeyMask = 0x00FFFFFF;
    static constexpr std::uint32_t kSpareMask = 0x7F000000;
    static constexpr std::uint32_t kRegisteredBit = 0x80000000;

    void set_registered(bool registered) {
        key_ = registered ? key_ | kRegisteredBit : key_ & ~kRegisteredBit;
    }
    // The copy-on-write step of an XF field: change(scratch) returns false when the field already has
    // the value; otherwise the Scratch is stored and the item takes its position. Returns whether the
    // XF changed.
    template <class Change>
    bool change_xf(Change change);
    template <class Change>
    void change_font(Change change);

    TCustomXLSItems* owner_;
    std::uint32_t xf_index_;
    std::uint32_t key_;
};

}  // namespace xls
