// The validation list of a sheet.
#include "xls/links/cell_validations.hpp"

#include <stdexcept>
#include <string>

namespace xls {

// Each validation sits behind a unique_ptr, so a returned reference stays valid while later Adds
// grow the vector, until Clear.
TCellValidation& TCellValidations::Add() {
    items_.push_back(std::make_unique<TCellValidation>());
    return *items_.back();
}

TCellValidation& TCellValidations::Items(std::size_t position) {
    // position is unsigned, so this one check covers every bad index.
    if (position >= items_.size()) {
        throw std::out_of_range("List index (" + std::to_string(position) + ") out of bounds");
    }
    return *items_[position];
}

const TCellValidation& TCellValidations::Items(std::size_t position) const {
    if (position >= items_.size()) {
        throw std::out_of_range("List index (" + std::to_string(position) + ") out of bounds");
    }
    return *items_[position];
}

}  // namespace xls
