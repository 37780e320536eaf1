// TCellValidations: the data validations of one sheet, in order, owned by it.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "xls/links/cell_validation.hpp"

namespace xls {

class TCellValidations {
public:
    TCellValidation& Add();
    std::size_t Count() const { return items_.size(); }
    // A position outside the list raises std::out_of_range.
    TCellValidation& Items(std::size_t position);
    const TCellValidation& Items(std::size_t position) const;
    void Clear() { items_.clear(); }

private:
    std::vector<std::unique_ptr<TCellValidation>> items_;
};

}  // namespace xls
