// The link table's documents, sheet references and defined names.
#include "xls/links/link_table.hpp"

#include <algorithm>
#include <utility>

#include "xls/basics/xls_error.hpp"

namespace xls {

namespace {

// The workbook's own document: Self set, no file name, no sheets.
TXLSLinkDocument internal_document() {
    TXLSLinkDocument document;
    document.Self = true;
    return document;
}

}  // namespace

TXLSLinkTable::TXLSLinkTable() {
    // Internal indexes documents_ at the first Self document, so the table starts with one, and
    // Reset restores it.
    documents_.push_back(internal_document());
}

void TXLSLinkTable::Reset() {
    // Sheet references name documents by position, so they go with them.
    documents_.clear();
    sheet_references_.clear();
    documents_.push_back(internal_document());
}

void TXLSLinkTable::ResetInternal() {
    TXLSLinkDocument& internal = Internal();
    internal.SheetNames.clear();
    internal.Names.clear();
}

TXLSLinkDocument& TXLSLinkTable::Document(std::size_t position) {
    if (position >= documents_.size()) throw EXLSError(kErrorLinkTable);
    return documents_[position];
}

const TXLSLinkDocument& TXLSLinkTable::Document(std::size_t position) const {
    if (position >= documents_.size()) throw EXLSError(kErrorLinkTable);
    return documents_[position];
}

std::size_t TXLSLinkTable::InternalPosition() const {
    // The first document with Self set; with none, the result equals DocumentCount().
    const auto it = std::find_if(documents_.begin(), documents_.end(), [](const auto& d) { return d.Self; });
    return static_cast<std::size_t>(it - documents_.begin());
}

std::int32_t TXLSLinkTable::SheetReference(std::size_t document, std::uint16_t first_sheet,
                                           std::uint16_t last_sheet, bool create) {
    const SheetReferenceEntry entry{static_cast<std::uint16_t>(document), first_sheet, last_sheet};
    // All three fields are compared, so an equal span of the same document reuses its entry rather
    // than adding another.
    const auto it = std::find(sheet_references_.begin(), sheet_references_.end(), entry);
    if (it != sheet_references_.end()) return static_cast<std::int32_t>(it - sheet_references_.begin());
    if (!create) return -1;
    // Tokens carry the index in 16 bits.
    if (sheet_references_.size() >= 0xFFFF) throw EXLSError(kErrorLinkTable);
    sheet_references_.push_back(entry);
    return static_cast<std::int32_t>(sheet_references_.size() - 1);
}

void TXLSLinkTable::PrepareInternalSheets() {
    const std::size_t internal = InternalPosition();
    // Example: three sheets and no entries yet give (internal, 0, 0), (internal, 1, 1) and
    // (internal, 2, 2) at positions 0 to 2; a sheet that already has an entry keeps it.
    const std::size_t count = documents_[internal].SheetNames.size();
    for (std::size_t i = 0; i < count; ++i) {
        const auto sheet = static_cast<std::uint16_t>(i);
        SheetReference(internal, sheet, sheet, true);
    }
}

std::size_t TXLSLinkTable::AddDefinedName(std::u16string_view text, std::vector<LinkRect> rects,
                                          std::int32_t sheet_index, std::uint8_t built_in) {
    TXLSLinkName name;
    // A built-in code overrides the text: code 7 gives Print_Area whatever text says.
    name.Text = built_in != 0 ? std::u16string(built_in_name_text(built_in)) : std::u16string(text);
    name.Rects = std::move(rects);
    name.SheetIndex = sheet_index;
    name.BuiltIn = built_in;
    TXLSLinkDocument& internal = Internal();
    internal.Names.push_back(std::move(name));
    return internal.Names.size() - 1;
}

// The index comes from a record or a token; one past the list raises kErrorLinkTable.
const SheetReferenceEntry& TXLSLinkTable::sheet_reference_at(std::uint16_t index) const {
    if (index >= sheet_references_.size()) throw EXLSError(kErrorLinkTable);
    return sheet_references_[index];
}

}  // namespace xls
