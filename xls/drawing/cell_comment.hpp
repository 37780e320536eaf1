// TCellComment: the comment of one cell, with its text, author, rich-text runs and box size.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace xls {

class TCellComments;

class TCellComment {
public:
    TCellComment(TCellComments& owner, std::uint16_t row, std::uint16_t column);
    TCellComment(const TCellComment&) = delete;
    TCellComment& operator=(const TCellComment&) = delete;

    std::uint16_t Row() const { return row_; }
    std::uint16_t Col() const { return column_; }
    // False while the comment is its list's pending comment.
    bool InList() const { return in_list_; }

    const std::u16string& Text() const { return text_; }
    const std::u16string& Author() const { return author_; }
    // The rich-text run descriptor of the text (the format of the cell attribute "R").
    const std::string& Descriptor() const { return descriptor_; }
    // Size of the comment box in pixels.
    std::uint16_t Width() const { return width_; }
    std::uint16_t Height() const { return height_; }

    // Each stores only a changed value; a non-empty value puts a pending comment into its list.
    void SetText(std::u16string_view text);
    void SetAuthor(std::u16string_view author);
    void SetDescriptor(std::string_view descriptor);
    // Always put a pending comment into its list.
    void SetWidth(std::uint16_t width);
    void SetHeight(std::uint16_t height);

private:
    friend class TCellComments;
    // The pending comment is reused for the next absent cell that is asked for.
    void reset(std::uint16_t row, std::uint16_t column);
    void enlist();

    TCellComments* owner_;
    std::uint16_t row_;
    std::uint16_t column_;
    bool in_list_ = false;
    std::u16string text_;
    std::u16string author_;
    std::string descriptor_;
    std::uint16_t width_;
    std::uint16_t height_;
};

}  // namespace xls
