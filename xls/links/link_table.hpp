// TXLSLinkTable: the documents, sheet references and names that formulas and defined names refer to,
// modelled on the SUPBOOK, EXTERNNAME, EXTERNSHEET and NAME records of the workbook globals.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "xls/links/link_document.hpp"
#include "xls/links/link_parameters.hpp"
#include "xls/links/link_rect.hpp"

namespace xls {

// One entry of EXTERNSHEET ([MS-XLS] XTI): a document and a span of its sheets.
struct SheetReferenceEntry {
    std::uint16_t document = 0;
    std::uint16_t first_sheet = 0;
    std::uint16_t last_sheet = 0;

    bool operator==(const SheetReferenceEntry&) const = default;
};

class TXLSLinkTable {
public:
    // The sheet number of a reference to a document as a whole (external names, add-in functions).
    static constexpr std::uint16_t kWholeDocument = 0xFFFE;

    TXLSLinkTable();

    // Everything goes; a fresh internal document takes position 0.
    void Reset();
    // The internal document loses its sheet names and names and keeps its position.
    void ResetInternal();

    std::size_t DocumentCount() const { return documents_.size(); }
    // A position outside the list raises EXLSError 14.
    TXLSLinkDocument& Document(std::size_t position);
    const TXLSLinkDocument& Document(std::size_t position) const;
    std::size_t InternalPosition() const;
    TXLSLinkDocument& Internal() { return documents_[InternalPosition()]; }
    const TXLSLinkDocument& Internal() const { return documents_[InternalPosition()]; }

    const std::vector<SheetReferenceEntry>& SheetReferences() const { return sheet_references_; }
    // The position of the equal entry; appended when create is set, else -1 when absent.
    std::int32_t SheetReference(std::size_t document, std::uint16_t first_sheet, std::uint16_t last_sheet,
                                bool create);
    // One reference per sheet of the internal document, in sheet order, as the writer needs them.
    void PrepareInternalSheets();
    // Appends a name to the internal document (a built-in code gives the built-in text); returns its
    // position.
    std::size_t AddDefinedName(std::u16string_view text, std::vector<LinkRect> rects,
                               std::int32_t sheet_index, std::uint8_t built_in);

    // For the compiler: true when parameters.Text is a reference; fills the other fields and adds what
    // the reference needs (documents, sheet names, names, sheet references).
    bool ResolveReference(TXLSLinkParameters& parameters);
    // For the decoder: fills parameters.Text for a sheet prefix, a defined name or an external name.
    // An index outside its list raises EXLSError 14.
    void ReferenceText(TXLSLinkParameters& parameters) const;

    // The link records of a file, in file order. A body too short for what it declares raises
    // EXLSError 14.
    void ReadSupBook(std::span<const std::uint8_t> body);
    void ReadExternName(std::span<const std::uint8_t> body);
    void ReadExternSheet(std::span<const std::uint8_t> body);
    void ReadName(std::span<const std::uint8_t> body);

    // The record bodies the writer writes: every document's SUPBOOK, each external document's
    // EXTERNNAMEs after it, one EXTERNSHEET, then a NAME per name of the internal document.
    std::vector<std::uint8_t> SupBookBody(std::size_t document) const;
    std::vector<std::uint8_t> ExternNameBody(std::size_t document, std::size_t name) const;
    std::vector<std::uint8_t> ExternSheetBody() const;
    // May add the sheet references the name's rectangles need.
    std::vector<std::uint8_t> NameBody(std::size_t name);

private:
    const SheetReferenceEntry& sheet_reference_at(std::uint16_t index) const;
    bool resolve_sheet_reference(TXLSLinkParameters& parameters, std::u16string_view sheets,
                                 std::u16string_view target);
    bool resolve_external_reference(TXLSLinkParameters& parameters, std::u16string_view prefix,
                                    std::u16string_view target);
    bool resolve_external_name(TXLSLinkParameters& parameters);

    std::vector<TXLSLinkDocument> documents_;
    std::vector<SheetReferenceEntry> sheet_references_;
};

}  // namespace xls
