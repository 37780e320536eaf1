// TCellComments: the hashed, insertion-ordered comment list of a sheet and its pending comment.
#include "xls/drawing/cell_comments.hpp"

#include <stdexcept>
#include <string>

#include "xls/basics/range_check.hpp"
#include "xls/model/sheet.hpp"
#include "xls/model/size_units.hpp"

namespace xls {

namespace {

// Keeps a sheet's comments in a vector in insertion order, with a hash from a packed cell key to
// the vector position; row 3, column 2 packs to 0x00020003. Comment hands out either the listed
// comment or the single pending one. A setter that gives the pending comment content calls enlist,
// which moves it into items_, so the next lookup of an absent cell creates a fresh pending
// comment. SheetComments attaches a list to a sheet when it is first used.
std::uint32_t key_of(std::uint16_t row, std::uint16_t column) {
    return static_cast<std::uint32_t>(row) | (static_cast<std::uint32_t>(column) << 16);
}

}  // namespace

TCellComments::TCellComments() = default;
TCellComments::~TCellComments() = default;

std::uint16_t TCellComments::DefaultWidth() {
    return static_cast<std::uint16_t>(2 * size_constants().default_column_px);
}

std::uint16_t TCellComments::DefaultHeight() {
    return static_cast<std::uint16_t>(5 * size_constants().default_row_px - 10);
}

TCellComment& TCellComments::Comment(std::int64_t row, std::int64_t column) {
    // Validates the cell first, so the narrowing casts below cannot lose bits.
    check_cell(row, column);
    const auto r = static_cast<std::uint16_t>(row);
    const auto c = static_cast<std::uint16_t>(column);
    if (const auto found = index_.find(key_of(r, c)); found != index_.end()) return *items_[found->second];
    // The pending comment is reused rather than freed, so that a reference to it never dangles.
    if (pending_) {
        pending_->reset(r, c);
    } else {
        pending_ = std::make_unique<TCellComment>(*this, r, c);
    }
    return *pending_;
}

const TCellComment* TCellComments::Find(std::int64_t row, std::int64_t column) const {
    // Unlike Comment, an out-of-range cell gives nullptr instead of an error.
    if (!valid_row(row) || !valid_column(column)) return nullptr;
    const auto found =
        index_.find(key_of(static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column)));
    return found == index_.end() ? nullptr : items_[found->second].get();
}

TCellComment& TCellComments::Item(std::size_t position) {
    if (position >= items_.size()) {
        throw std::out_of_range("comment " + std::to_string(position) + " of " +
                                std::to_string(items_.size()));
    }
    return *items_[position];
}

const TCellComment& TCellComments::Item(std::size_t position) const {
    if (position >= items_.size()) {
        throw std::out_of_range("comment " + std::to_string(position) + " of " +
                                std::to_string(items_.size()));
    }
    return *items_[position];
}

void TCellComments::Clear() {
    index_.clear();
    items_.clear();
    // Frees the pending comment as well, so any reference handed out for it earlier no longer
    // refers to a live object.
    pending_.reset();
}

void TCellComments::enlist(TCellComment& comment) {
    // Only the pending comment is ever outside the list, and it is always for a cell without one.
    if (pending_.get() != &comment) return;
    // The recorded position is the size before push_back, which is exactly the comment's slot;
    // because comments are never removed one by one, positions stay valid until Clear.
    index_.emplace(key_of(comment.Row(), comment.Col()), items_.size());
    comment.in_list_ = true;
    items_.push_back(std::move(pending_));
}

TCellComments& SheetComments(TSheet& sheet) {
    // When the sheet has no attachment, or one of another type, a new list is made and given to
    // SetComments.
    if (auto* comments = dynamic_cast<TCellComments*>(sheet.Comments())) return *comments;
    auto comments = std::make_unique<TCellComments>();
    TCellComments& result = *comments;
    sheet.SetComments(std::move(comments));
    return result;
}

const TCellComments* FindSheetComments(const TSheet& sheet) {
    return dynamic_cast<const TCellComments*>(sheet.Comments());
}

}  // namespace xls
