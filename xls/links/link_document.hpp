// TXLSLinkDocument: a document that formulas refer to, as one SUPBOOK record describes it: the workbook
// itself, the add-in document, or another workbook with its sheet names and names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xls/links/link_name.hpp"

namespace xls {

struct TXLSLinkDocument {
    std::u16string FileName;  // empty for the workbook itself and for the add-in document
    bool Self = false;
    bool AddIn = false;
    // Compared exactly, case included: Sheet1 and sheet1 are different sheets to the link table.
    std::vector<std::u16string> SheetNames;
    std::vector<TXLSLinkName> Names;    // position + 1 = the BIFF name index
    std::vector<std::uint8_t> RawBody;  // the SUPBOOK as read from a file; empty for one made here

    // Appends the name unless it is already there; returns its position.
    std::size_t AddSheetName(std::u16string_view name);
    std::optional<std::size_t> FindSheet(std::u16string_view name) const;
    std::optional<std::size_t> FindName(std::u16string_view text) const;
};

}  // namespace xls
