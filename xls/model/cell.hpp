// TCell: one cell of a sheet: its value, its optional attributes (formula, hyperlink, rich-text runs)
// and, through its base, the position of its format in the XF table.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "xls/basics/variant.hpp"
#include "xls/formats/format_strings.hpp"
#include "xls/model/xls_item.hpp"

namespace xls {

class TCells;

class TCell : public TCustomXLSItem {
public:
    // Cells are made by TCells::Cell; a new cell is empty and has the XF table's default format.
    TCell(TCells& owner, std::uint16_t row, std::uint8_t column);
    ~TCell() override;

    std::uint16_t Row() const { return static_cast<std::uint16_t>(key() >> 8); }
    std::uint16_t Col() const { return static_cast<std::uint16_t>(key() & 0xFF); }
    TCells& Cells() const;

    Variant Value() const;
    VarType ValueType() const;
    bool IsEmpty() const { return ValueType() == VarType::Empty; }
    // Accepts integers of every width, single, double, currency, date, Boolean and both string types;
    // any other type (empty and null included) or a string of more than 65535 characters raises
    // EXLSError 3 and leaves the cell as it was. A date stored into a General cell that held no date
    // gives the cell the date format (position 13). Notifies.
    void SetValue(const Variant& value);
    // Stores a text that the collection's string pool already holds (TCells::Strings), as SetValue
    // stores that text: the UTF-16 text of that id when wide, else the byte string. For readers that
    // meet one shared text many times and look it up once. An id the pool does not hold raises
    // EXLSError 3.
    void SetPooledText(std::uint32_t id, bool wide);

    // The tagged attribute string: "F" formula, "H" hyperlink, "L" hyperlink kind, "R" rich-text runs.
    const std::string& Attributes() const;
    // Replaces the whole attribute string (the reader's and the copies' way); notifies.
    void SetAttributes(std::string attributes);

    std::string Formula() const;
    // A formula text as the formula compiler reads it, with or without "="; notifies when it differs.
    void SetFormula(std::string_view formula);

    // The hyperlink text, decoded from the stored-string form in which the "H" attribute keeps it.
    std::u16string Hyperlink() const;
    // When the text differs from the stored one: stores it, gives the cell's font colour 5 and an
    // underline, sets the value to the text when the cell is empty, and notifies.
    void SetHyperlink(std::string_view text);
    void SetHyperlink(std::u16string_view text);
    // 0: decide from the text; 1 URL, 2 file, 3 UNC path, 4 place in the workbook. Kept as one digit
    // under "L"; no notification. A kind above 4 raises EXLSError 4.
    std::uint8_t HyperlinkKind() const;
    void SetHyperlinkKind(std::uint8_t kind);

    // The rich-text run descriptor of the value ("R").
    std::string RichText() const;
    void SetRichText(std::string_view descriptor);

    // The value as the cell displays it in its number format. Built-in codes (0..163) display in the
    // user's locale unless the workbook has finished reading a file.
    std::u16string DisplayText() const;
    // The text a value shows in a number format of a workbook in this context: what DisplayText gives
    // for a cell of that value and format. For callers that resolve a format once for many cells.
    static std::u16string DisplayTextOf(const Variant& value, const TNumberFormat& format,
                                        const TFormatContext& context);

    // Copies value, attributes and XF index; keeps its own row and column; notifies when the source is
    // registered.
    void AssignFrom(const TCell& source);

private:
    friend class TCells;
    void set_attribute_value(std::string_view tag, std::string_view value);

    std::uint64_t payload_ = 0;  // the number's bits, or a string's id in the collection's pool
    std::unique_ptr<std::string> attributes_;
};

}  // namespace xls
