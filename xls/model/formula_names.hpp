// FormulaNames: the defined names of a workbook whose value is a constant or a formula ("Rate" = 0,2,
// "Net" = 'Sheet1'!$B$2*(1-Rate)) rather than cells of one sheet, which are named ranges of their
// sheet (TRange). Formulas that use such a name compute with it after a save.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace xls {

struct FormulaName {
    std::u16string Name;
    std::string Formula;      // formula text without "=", as cells hold it
    std::int32_t Sheet = -1;  // the sheet a local name belongs to; -1 for the whole workbook
};

class FormulaNames {
public:
    // A name that breaks the naming rules raises EXLSError 11 with the name.
    FormulaName& Add(std::u16string_view name, std::string_view formula, std::int32_t sheet = -1);
    std::int32_t Count() const { return static_cast<std::int32_t>(names_.size()); }
    // Raises std::out_of_range "List index (<i>) out of bounds" outside the list.
    const FormulaName& Items(std::int32_t i) const;
    void Clear() { names_.clear(); }

private:
    std::vector<FormulaName> names_;
};

}  // namespace xls
