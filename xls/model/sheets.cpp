// TSheets: adding, finding, copying and removing sheets, with the sheet-name rules.
#include "xls/model/sheets.hpp"

#include <stdexcept>
#include <string>

#include "xls/basics/xls_error.hpp"

namespace xls {

namespace {

constexpr std::size_t kMaxSheetName = 255;

[[noreturn]] void list_index_error(std::int32_t position) {
    throw std::out_of_range("List index (" + std::to_string(position) + ") out of bounds !");
}

}  // namespace

TSheet& TSheets::Items(std::int32_t position) const {
    if (position < 0 || position >= Count()) list_index_error(position);
    return *sheets_[static_cast<std::size_t>(position)];
}

TSheet* TSheets::Find(std::u16string_view name) const {
    for (const auto& sheet : sheets_)
        if (sheet->Name() == name) return sheet.get();
    return nullptr;
}

std::uint8_t TSheets::CheckName(std::u16string_view name) const {
    if (name.empty() || name.size() > kMaxSheetName) return kErrorSheetNameLength;
    bool visible = false;
    // A name counts as visible once any unit is above the space character; Find compares exactly,
    // so names differing only in letter case both pass.
    for (char16_t unit : name) visible = visible || unit > u' ';
    if (!visible || Find(name) != nullptr) return kErrorInvalidSheetName;
    return 0;
}

std::int32_t TSheets::Add(std::u16string_view name) {
    // The name is checked before the sheet is built, so a rejected name leaves the list unchanged.
    if (const std::uint8_t code = CheckName(name); code != 0) throw EXLSError(code);
    auto sheet = std::make_unique<TSheet>(*workbook_);
    sheet->name_ = name;
    // The new sheet's index is the old Count, which is its position after the append, so no
    // renumbering is needed.
    sheet->index_ = Count();
    sheets_.push_back(std::move(sheet));
    return Count() - 1;
}

void TSheets::InsertCopy(std::int32_t source_position, std::int32_t position, std::u16string_view name) {
    if (const std::uint8_t code = CheckName(name); code != 0) throw EXLSError(code);
    const TSheet& source = Items(source_position);
    // Position may equal Count, which appends; the source reference stays valid through the insert
    // because the vector moves only the owning pointers.
    if (position < 0 || position > Count()) list_index_error(position);
    auto sheet = std::make_unique<TSheet>(*workbook_);
    sheet->name_ = name;
    sheet->CopyFrom(source);
    sheets_.insert(sheets_.begin() + position, std::move(sheet));
    renumber();
}

void TSheets::Delete(std::int32_t position) {
    // Called only for its range check, which raises before anything is erased.
    Items(position);
    sheets_.erase(sheets_.begin() + position);
    renumber();
}

void TSheets::renumber() {
    for (std::size_t i = 0; i < sheets_.size(); ++i) sheets_[i]->index_ = static_cast<std::int32_t>(i);
}

}  // namespace xls
