// TSheets: the ordered sheets of a workbook.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "xls/model/sheet.hpp"

namespace xls {

class TSheets {
public:
    explicit TSheets(TWorkbook& workbook) : workbook_(&workbook) {}

    TWorkbook& Workbook() const { return *workbook_; }
    std::int32_t Count() const { return static_cast<std::int32_t>(sheets_.size()); }
    // Raises std::out_of_range "List index (<position>) out of bounds !" outside the list.
    TSheet& Items(std::int32_t position) const;
    // The first sheet of exactly that name (letter case counts), or none.
    TSheet* Find(std::u16string_view name) const;
    // 7: empty or 256 characters or more; 6: only blanks and control characters, or in use; 0: valid.
    std::uint8_t CheckName(std::u16string_view name) const;
    // Appends a new sheet of that name (CheckName's code raised as EXLSError); returns its position.
    std::int32_t Add(std::u16string_view name);
    // Inserts at position (0..Count) a new sheet of that name holding a copy of the sheet at
    // source_position; every sheet's Index follows its new position.
    void InsertCopy(std::int32_t source_position, std::int32_t position, std::u16string_view name);
    // Removes the sheet at position; the sheets after it move up.
    void Delete(std::int32_t position);
    void Clear() { sheets_.clear(); }

private:
    void renumber();

    TWorkbook* workbook_;
    std::vector<std::unique_ptr<TSheet>> sheets_;
};

}  // namespace xls
