// TCellComment: setters that store changed values and put a pending comment into its list.
#include "xls/drawing/cell_comment.hpp"

#include "xls/drawing/cell_comments.hpp"

namespace xls {

// Each text, author and descriptor setter first returns on an unchanged value; it asks for the
// comment to be listed only when the new value is non-empty, so clearing a value never lists a
// comment. Width and height are stored, and the comment enlisted, on every call. enlist defers to
// the owning list only while in_list_ is false. reset prepares a reused pending comment for
// another cell by emptying its strings and restoring the default box size.
TCellComment::TCellComment(TCellComments& owner, std::uint16_t row, std::uint16_t column)
    : owner_(&owner),
      row_(row),
      column_(column),
      width_(TCellComments::DefaultWidth()),
      height_(TCellComments::DefaultHeight()) {}

void TCellComment::reset(std::uint16_t row, std::uint16_t column) {
    row_ = row;
    column_ = column;
    text_.clear();
    author_.clear();
    descriptor_.clear();
    width_ = TCellComments::DefaultWidth();
    height_ = TCellComments::DefaultHeight();
}

void TCellComment::enlist() {
    if (!in_list_) owner_->enlist(*this);
}

void TCellComment::SetText(std::u16string_view text) {
    if (text_ == text) return;
    text_ = text;
    if (!text_.empty()) enlist();
}

void TCellComment::SetAuthor(std::u16string_view author) {
    if (author_ == author) return;
    author_ = author;
    if (!author_.empty()) enlist();
}

void TCellComment::SetDescriptor(std::string_view descriptor) {
    if (descriptor_ == descriptor) return;
    descriptor_ = descriptor;
    if (!descriptor_.empty()) enlist();
}

void TCellComment::SetWidth(std::uint16_t width) {
    width_ = width;
    enlist();
}

void TCellComment::SetHeight(std::uint16_t height) {
    height_ = height;
    enlist();
}

}  // namespace xls
