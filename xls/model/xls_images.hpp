// TXLSImage and TXLSImages: the pictures of a sheet, taken from a file by name or from bytes the image
// owns (the reader's way).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xls/basics/easy_stream.hpp"

namespace xls {

struct TXLSImage {
    std::string FileName;  // empty for a stream image
    std::int32_t Col = 0;  // the top-left cell
    std::int32_t Row = 0;
    std::int32_t LastCol = -1;  // the bottom-right cell; -1 and -1: the picture's size decides
    std::int32_t LastRow = -1;
    std::int32_t Width = 0;  // pixels; 0 or less: the picture's natural size
    std::int32_t Height = 0;
    std::int32_t OffsetX = 0;  // pixels from the top-left cell's corner
    std::int32_t OffsetY = 0;
    std::unique_ptr<TEasyStream> Stream;  // the picture bytes of a stream image
    std::int32_t Kind = 0;                // 1 added by file name, 0 from a stream
};

class TXLSImages {
public:
    // An image of a file, spanning the given cells, with offsets and size 0.
    TXLSImage& AddFile(std::string file_name, std::int32_t col, std::int32_t row, std::int32_t last_col,
                       std::int32_t last_row);
    // An image of count bytes copied from source at position; its size decides its extent. A source
    // holding fewer bytes there raises EXLSError 15.
    TXLSImage& AddStream(const TEasyStream& source, std::size_t position, std::size_t count, std::int32_t col,
                         std::int32_t row, std::int32_t width, std::int32_t height, std::int32_t offset_x,
                         std::int32_t offset_y);
    std::int32_t Count() const { return static_cast<std::int32_t>(images_.size()); }
    // Raises std::out_of_range "List index (<i>) out of bounds" outside the list.
    TXLSImage& Item(std::int32_t i) const;
    // Appends copies of another list's images (stream images with their own copy of the bytes).
    void AppendFrom(const TXLSImages& source);
    void Clear() { images_.clear(); }

private:
    std::vector<std::unique_ptr<TXLSImage>> images_;
};

}  // namespace xls
