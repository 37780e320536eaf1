// TCellComments: the comments of one sheet, found by cell through a hash, kept in insertion order, with
// the one pending comment that a lookup of an absent cell hands out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "xls/drawing/cell_comment.hpp"
#include "xls/model/attachment.hpp"

namespace xls {

class TSheet;

// A sheet owns its comments through the model's attachment seam (TSheet::SetComments).
class TCellComments : public ModelAttachment {
public:
    TCellComments();
    ~TCellComments() override;
    TCellComments(const TCellComments&) = delete;
    TCellComments& operator=(const TCellComments&) = delete;

    // The comment of a cell: the listed one, or else the pending comment, now for this cell, which
    // enters the list when a setter gives it content. EXLSError 5 outside rows 0..65535, columns 0..255.
    // A reference to a pending comment stays valid but follows the next absent cell that is asked for.
    TCellComment& Comment(std::int64_t row, std::int64_t column);
    // The listed comment of a cell, or nothing; creates no pending comment.
    const TCellComment* Find(std::int64_t row, std::int64_t column) const;

    std::size_t Count() const { return items_.size(); }
    // In insertion order; std::out_of_range past the end.
    TCellComment& Item(std::size_t position);
    const TCellComment& Item(std::size_t position) const;

    // Frees every comment, the pending one included.
    void Clear() override;

    // The size of a new comment box: two default columns wide, five default rows less 10 pixels high.
    static std::uint16_t DefaultWidth();
    static std::uint16_t DefaultHeight();

private:
    friend class TCellComment;
    void enlist(TCellComment& comment);

    std::vector<std::unique_ptr<TCellComment>> items_;
    // Key: the 4 bytes row (low, high), column (low, high) as one little-endian number.
    std::unordered_map<std::uint32_t, std::size_t> index_;
    std::unique_ptr<TCellComment> pending_;
};

// The comments of a sheet, attached to it on first use.
TCellComments& SheetComments(TSheet& sheet);
// The comments attached to a sheet, or nothing.
const TCellComments* FindSheetComments(const TSheet& sheet);

}  // namespace xls
