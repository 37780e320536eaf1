// TXLSImages: adding and copying pictures.
#include "xls/model/xls_images.hpp"

#include <stdexcept>

#include "xls/basics/xls_error.hpp"

namespace xls {

namespace {}  // namespace

TXLSImage& TXLSImages::AddFile(std::string file_name, std::int32_t col, std::int32_t row,
                               std::int32_t last_col, std::int32_t last_row) {
    // Width, Height and the offsets keep their default 0, and no Stream is attached; the picture
    // is taken from FileName.
    auto image = std::make_unique<TXLSImage>();
    image->FileName = std::move(file_name);
    image->Col = col;
    image->Row = row;
    image->LastCol = last_col;
    image->LastRow = last_row;
    // Kind 1 marks an image added by file name; AppendFrom copies Kind as it is.
    image->Kind = 1;
    images_.push_back(std::move(image));
    return *images_.back();
}

TXLSImage& TXLSImages::AddStream(const TEasyStream& source, std::size_t position, std::size_t count,
                                 std::int32_t col, std::int32_t row, std::int32_t width, std::int32_t height,
                                 std::int32_t offset_x, std::int32_t offset_y) {
    const auto bytes = source.Bytes();
    // position is tested first, so size - position cannot wrap, and comparing against the
    // remainder avoids overflow in position + count. Example: with 100 bytes, position 90 and
    // count 20, 20 > 10 raises the error.
    if (position > bytes.size() || count > bytes.size() - position)
        throw EXLSError(
            kErrorDrawingStream,
            std::string_view("picture of " + std::to_string(count) + " bytes at " + std::to_string(position) +
                             " in a stream of " + std::to_string(bytes.size())));
    auto image = std::make_unique<TXLSImage>();
    // The slice is copied into a stream the image owns, so the image does not depend on source
    // afterwards.
    image->Stream = std::make_unique<TEasyStream>(
        std::vector<std::uint8_t>(bytes.begin() + static_cast<std::ptrdiff_t>(position),
                                  bytes.begin() + static_cast<std::ptrdiff_t>(position + count)));
    image->Col = col;
    image->Row = row;
    image->Width = width;
    image->Height = height;
    image->OffsetX = offset_x;
    image->OffsetY = offset_y;
    // LastCol and LastRow stay -1, so the picture's size decides its extent.
    image->Kind = 0;
    images_.push_back(std::move(image));
    return *images_.back();
}

TXLSImage& TXLSImages::Item(std::int32_t i) const {
    // Indices are checked as int32 against Count; a negative index raises instead of wrapping.
    if (i < 0 || i >= Count())
        throw std::out_of_range("List index (" + std::to_string(i) + ") out of bounds");
    return *images_[static_cast<std::size_t>(i)];
}

void TXLSImages::AppendFrom(const TXLSImages& source) {
    // Count is read once, so appending a list to itself copies only the images it had at the
    // start. Each image lives on the heap, so `from` stays valid while push_back grows the vector.
    const std::int32_t count = source.Count();
    for (std::int32_t i = 0; i < count; ++i) {
        const TXLSImage& from = source.Item(i);
        auto image = std::make_unique<TXLSImage>();
        image->FileName = from.FileName;
        image->Col = from.Col;
        image->Row = from.Row;
        image->LastCol = from.LastCol;
        image->LastRow = from.LastRow;
        image->Width = from.Width;
        image->Height = from.Height;
        image->OffsetX = from.OffsetX;
        image->OffsetY = from.OffsetY;
        // A stream image gets its own copy of the bytes from Data(); a file image gets no Stream.
        if (from.Stream) image->Stream = std::make_unique<TEasyStream>(from.Stream->Data());
        image->Kind = from.Kind;
        images_.push_back(std::move(image));
    }
}

}  // namespace xls
