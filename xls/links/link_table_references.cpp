// The reference texts of formulas: resolving them for the compiler and rendering them for the decoder.
#include <optional>
#include <string>

#include "xls/basics/xls_error.hpp"
#include "xls/links/cell_reference.hpp"
#include "xls/links/link_table.hpp"

namespace xls {

namespace {

// Cell texts are ASCII; anything else cannot be one.
std::optional<std::string> ascii(std::u16string_view text) {
    // Any unit at or above 0x80 rejects the whole text, so a sheet or name with non-ASCII
    // characters never parses as a cell or area and goes on to the later lookups of
    // ResolveReference.
    std::string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        if (c >= 0x80) return std::nullopt;
        out.push_back(static_cast<char>(c));
    }
    return out;
}

std::optional<CellAddress> cell_of(std::u16string_view text) {
    const auto narrow = ascii(text);
    // Narrows the text first; a text with non-ASCII units yields no cell without reaching
    // parse_cell.
    return narrow ? parse_cell(*narrow) : std::nullopt;
}

std::optional<AreaAddress> area_of(std::u16string_view text) {
    const auto narrow = ascii(text);
    return narrow ? parse_area(*narrow) : std::nullopt;
}

// Strips one pair of apostrophes only when both ends carry one; a lone "'" stays as it is, since
// the size must be at least 2.
std::u16string_view unquoted(std::u16string_view text) {
    if (text.size() >= 2 && text.front() == u'\'' && text.back() == u'\'')
        return text.substr(1, text.size() - 2);
    return text;
}

// The "!" that ends the prefix; a quoted prefix ('My!sheet'!A1) ends at its closing apostrophe.
std::size_t prefix_end(std::u16string_view text) {
    // Example: for 'My!sheet'!A1 the search for "'!" from index 1 finds the closing apostrophe at
    // 9 and returns 10, the real "!". Without "'!" it falls back to the first "!".
    if (!text.empty() && text.front() == u'\'') {
        const std::size_t close = text.find(u"'!", 1);
        if (close != std::u16string_view::npos) return close + 1;
    }
    return text.find(u'!');
}

// Drops every bracket wherever it stands, so "C:\dir\[Book.xls]" becomes "C:\dir\Book.xls".
std::u16string without_brackets(std::u16string_view text) {
    std::u16string out;
    for (const char16_t c : text) {
        if (c != u'[' && c != u']') out.push_back(c);
    }
    return out;
}

// "Sheet1" or "Sheet1:Sheet3"; both names non-empty.
bool split_sheets(std::u16string_view sheets, std::u16string_view& first, std::u16string_view& last) {
    // Without a colon, substr(0, npos) takes the whole text and last equals first. Only the first
    // colon splits, and "Sheet1:" fails because its last name is empty.
    const std::size_t colon = sheets.find(u':');
    first = sheets.substr(0, colon);
    last = colon == std::u16string_view::npos ? first : sheets.substr(colon + 1);
    return !first.empty() && !last.empty();
}

void set_cell(TXLSLinkParameters& p, const CellAddress& cell) {
    p.FirstRow = p.LastRow = cell.row;
    p.FirstCol = p.LastCol = cell.col;
    p.FirstRowAbsolute = p.LastRowAbsolute = cell.row_absolute;
    p.FirstColAbsolute = p.LastColAbsolute = cell.col_absolute;
}

void set_area(TXLSLinkParameters& p, const AreaAddress& area) {
    p.FirstRow = area.first.row;
    p.LastRow = area.last.row;
    p.FirstCol = area.first.col;
    p.LastCol = area.last.col;
    p.FirstRowAbsolute = area.first.row_absolute;
    p.LastRowAbsolute = area.last.row_absolute;
    p.FirstColAbsolute = area.first.col_absolute;
    p.LastColAbsolute = area.last.col_absolute;
}

// Cell or area after the "!" of a 3-D reference.
bool set_target(TXLSLinkParameters& p, std::u16string_view target, ReferenceType cell_type,
                ReferenceType area_type) {
    // A cell is tried before an area, so "A1" is always a cell; the caller chooses which cell and
    // area types are set.
    if (const auto cell = cell_of(target)) {
        set_cell(p, *cell);
        p.Type = cell_type;
        return true;
    }
    if (const auto area = area_of(target)) {
        set_area(p, *area);
        p.Type = area_type;
        return true;
    }
    return false;
}

std::u16string sheet_name_at(const TXLSLinkDocument& document, std::uint16_t sheet) {
    // An entry that points past the document's sheet names throws kErrorLinkTable instead of
    // indexing out of range.
    if (sheet >= document.SheetNames.size()) throw EXLSError(kErrorLinkTable);
    return document.SheetNames[sheet];
}

}  // namespace

// Tries, in order: a plain cell, a plain area, a sheet of this workbook before the "!", a defined
// name of this workbook, a reference into another workbook, and last an external or add-in name.
// The first that succeeds fills parameters and returns true.
bool TXLSLinkTable::ResolveReference(TXLSLinkParameters& parameters) {
    // A copy, because resolve_external_reference assigns all of parameters, Text included, which
    // would leave views into parameters.Text dangling.
    const std::u16string text = parameters.Text;
    if (const auto cell = cell_of(text)) {
        set_cell(parameters, *cell);
        parameters.Type = ReferenceType::Cell;
        return true;
    }
    if (const auto area = area_of(text)) {
        set_area(parameters, *area);
        parameters.Type = ReferenceType::Area;
        return true;
    }
    const std::size_t bang = prefix_end(text);
    const std::u16string_view view = text;
    // bang > 0 rules out a text that starts with "!" and so has no sheet part.
    if (bang != std::u16string_view::npos && bang > 0 &&
        resolve_sheet_reference(parameters, view.substr(0, bang), view.substr(bang + 1))) {
        return true;
    }
    // Names are searched only after sheet references fail; NameIndex is 1-based, so the first name
    // of the workbook is 1.
    if (const auto name = Internal().FindName(unquoted(text))) {
        parameters.Type = ReferenceType::DefinedName;
        parameters.NameIndex = static_cast<std::uint16_t>(*name + 1);
        return true;
    }
    if (bang != std::u16string_view::npos &&
        resolve_external_reference(parameters, view.substr(0, bang), view.substr(bang + 1))) {
        return true;
    }
    // Every text with a non-empty name part ends up here as an external or add-in name, so
    // ResolveReference returns false only when that part is empty.
    return resolve_external_name(parameters);
}

bool TXLSLinkTable::resolve_sheet_reference(TXLSLinkParameters& parameters, std::u16string_view sheets,
                                            std::u16string_view target) {
    std::u16string_view first_name;
    std::u16string_view last_name;
    if (!split_sheets(unquoted(sheets), first_name, last_name)) return false;
    const std::size_t internal = InternalPosition();
    const auto first = documents_[internal].FindSheet(first_name);
    const auto last = documents_[internal].FindSheet(last_name);
    // A sheet unknown to this workbook is not an error here; the text goes on to the name and
    // external lookups.
    if (!first || !last) return false;
    // A sheet range gives SheetRangeCell for a single cell, but an area is SheetArea with or
    // without a range.
    const bool range = unquoted(sheets).find(u':') != std::u16string_view::npos;
    if (!set_target(parameters, target, range ? ReferenceType::SheetRangeCell : ReferenceType::SheetCell,
                    ReferenceType::SheetArea)) {
        return false;
    }
    parameters.SheetReference = static_cast<std::uint16_t>(SheetReference(
        internal, static_cast<std::uint16_t>(*first), static_cast<std::uint16_t>(*last), true));
    return true;
}

bool TXLSLinkTable::resolve_external_reference(TXLSLinkParameters& parameters, std::u16string_view prefix,
                                               std::u16string_view target) {
    // Example: 'C:\dir\[Book.xls]Sheet1' gives inner C:\dir\[Book.xls]Sheet1, the file name
    // "C:\dir\Book.xls" and the sheets "Sheet1".
    const std::u16string_view inner = unquoted(prefix);
    const std::size_t close = inner.find(u']');
    if (close == std::u16string_view::npos) return false;
    const std::u16string file_name = without_brackets(inner.substr(0, close + 1));
    std::u16string_view first_name;
    std::u16string_view last_name;
    if (file_name.empty() || !split_sheets(inner.substr(close + 1), first_name, last_name)) return false;
    // Works on a copy, so parameters stays untouched when the target is no cell or area.
    TXLSLinkParameters candidate = parameters;
    if (!set_target(candidate, target, ReferenceType::ExternalCell, ReferenceType::ExternalArea))
        return false;

    // Skips the workbook itself and add-ins, and matches the file name exactly, letter case
    // included.
    std::size_t position = 0;
    while (position < documents_.size() && (documents_[position].Self || documents_[position].AddIn ||
                                            documents_[position].FileName != file_name)) {
        ++position;
    }
    // The target was parsed before this, so a text that is no reference never adds a document. A
    // new document lands at the old size, which is where position already stands.
    if (position == documents_.size()) {
        TXLSLinkDocument document;
        document.FileName = file_name;
        documents_.push_back(std::move(document));
    }
    const std::size_t first = documents_[position].AddSheetName(first_name);
    const std::size_t last = documents_[position].AddSheetName(last_name);
    candidate.SheetReference = static_cast<std::uint16_t>(
        SheetReference(position, static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(last), true));
    parameters = candidate;
    return true;
}

bool TXLSLinkTable::resolve_external_name(TXLSLinkParameters& parameters) {
    const std::u16string_view text = parameters.Text;
    const std::size_t bang = prefix_end(text);
    std::u16string file_name;
    std::u16string_view name = text;
    // With a prefix, its unquoted, unbracketed text is the file name, as 'Book.xls'!Total gives
    // "Book.xls" and "Total". Without one the file name stays empty and the name is an add-in's.
    if (bang != std::u16string_view::npos) {
        file_name = without_brackets(unquoted(text.substr(0, bang)));
        name = text.substr(bang + 1);
    }
    // A quoted name ('My func') is stored without its apostrophes, as EXTERNNAME carries it.
    name = unquoted(name);
    if (name.empty()) return false;

    std::size_t position = 0;
    // An empty file name selects the first add-in document; otherwise the first document, other
    // than the workbook itself, whose file name matches.
    while (position < documents_.size() &&
           (file_name.empty() ? !documents_[position].AddIn
                              : documents_[position].Self || documents_[position].FileName != file_name)) {
        ++position;
    }
    if (position == documents_.size()) {
        TXLSLinkDocument document;
        document.FileName = file_name;
        // A document created for a name without a file becomes the add-in document that later
        // lookups of unprefixed names find.
        document.AddIn = file_name.empty();
        documents_.push_back(std::move(document));
    }
    TXLSLinkDocument& document = documents_[position];
    std::size_t index = 0;
    // A name already known is reused, so the same text always resolves to the same index.
    if (const auto found = document.FindName(name)) {
        index = *found;
    } else {
        TXLSLinkName added;
        added.Text = std::u16string(name);
        added.SheetIndex = 0;
        document.Names.push_back(std::move(added));
        index = document.Names.size() - 1;
    }
    // NameIndex holds index + 1 in 16 bits, so an index of 0xFFFF or more could not be stored.
    if (index >= 0xFFFF) throw EXLSError(kErrorLinkTable);
    parameters.Type = ReferenceType::ExternalName;
    parameters.NameIndex = static_cast<std::uint16_t>(index + 1);
    // Both sheet bounds are kWholeDocument, so the entry names the document rather than any of its
    // sheets.
    parameters.SheetReference =
        static_cast<std::uint16_t>(SheetReference(position, kWholeDocument, kWholeDocument, true));
    return true;
}

// Renders the text for a sheet prefix, a defined name or an external name; any other type throws.
void TXLSLinkTable::ReferenceText(TXLSLinkParameters& parameters) const {
    switch (parameters.Type) {
        case ReferenceType::SheetPrefix: {
            const SheetReferenceEntry& entry = sheet_reference_at(parameters.SheetReference);
            const TXLSLinkDocument& document = Document(entry.document);
            std::u16string sheets = sheet_name_at(document, entry.first_sheet);
            if (entry.last_sheet != entry.first_sheet)
                sheets += u":" + sheet_name_at(document, entry.last_sheet);
            std::u16string text = document.FileName;
            // The part after the last backslash gets brackets: "C:\dir\Book.xls" with "Sheet1"
            // becomes "C:\dir\[Book.xls]Sheet1", quoted to 'C:\dir\[Book.xls]Sheet1'. A document
            // without a file name yields just 'Sheet1'.
            if (!sheets.empty() && !text.empty()) {
                const std::size_t slash = text.rfind(u'\\');
                const std::size_t file_start = slash == std::u16string::npos ? 0 : slash + 1;
                text = text.substr(0, file_start) + u"[" + text.substr(file_start) + u"]";
            }
            text += sheets;
            // An empty text stays empty instead of becoming a pair of apostrophes.
            parameters.Text = text.empty() ? text : u"'" + text + u"'";
            return;
        }
        case ReferenceType::DefinedName: {
            const TXLSLinkDocument& internal = Internal();
            // NameIndex is 1-based; 0 and values past the last name throw.
            if (parameters.NameIndex == 0 || parameters.NameIndex > internal.Names.size()) {
                throw EXLSError(kErrorLinkTable);
            }
            parameters.Text = internal.Names[parameters.NameIndex - 1u].Text;
            return;
        }
        case ReferenceType::ExternalName: {
            const SheetReferenceEntry& entry = sheet_reference_at(parameters.SheetReference);
            const TXLSLinkDocument& document = Document(entry.document);
            if (parameters.NameIndex == 0 || parameters.NameIndex > document.Names.size()) {
                throw EXLSError(kErrorLinkTable);
            }
            const std::u16string& name = document.Names[parameters.NameIndex - 1u].Text;
            std::u16string text;
            if (!document.FileName.empty()) text = u"'" + document.FileName + u"'!";
            // A name with a space gets apostrophes unless it already starts with one, so "My func"
            // renders as 'My func', the form that resolve_external_name strips again.
            if (name.find(u' ') != std::u16string::npos && (name.empty() || name.front() != u'\'')) {
                text += u"'" + name + u"'";
            } else {
                text += name;
            }
            parameters.Text = text;
            return;
        }
        default:
            throw EXLSError(kErrorLinkTable);
    }
}

}  // namespace xls
