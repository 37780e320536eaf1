// Drawing records: the drawing group of the globals and, per sheet, the drawing, OBJ, TXO and NOTE
// records that carry pictures and comments ([MS-XLS] 2.4.170, 2.4.168, 2.4.181, 2.4.329, 2.4.179).
#include <vector>

#include "xls/basics/easy_stream.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/reader.hpp"
#include "xls/drawing/mso_data.hpp"

namespace xls {

void TXLSReader::read_drawing_group() {
    std::vector<std::uint8_t> group(data().Bytes().begin(), data().Bytes().end());
    while (next_continue(kMSODRAWINGGROUP))
        group.insert(group.end(), data().Bytes().begin(), data().Bytes().end());
    drawings_->ReadDrawingGroup(group);
}

void TXLSReader::read_drawing() {
    if (current_sheet() == nullptr) return;
    // Drawing data longer than one record goes on in CONTINUE records.
    std::vector<std::uint8_t> drawing(data().Bytes().begin(), data().Bytes().end());
    while (next_continue()) drawing.insert(drawing.end(), data().Bytes().begin(), data().Bytes().end());
    drawings_->ReadDrawing(drawing, sheet_index_);
}

void TXLSReader::continue_as_drawing() {
    stream_->Record().SetType(kMSODRAWING);
    consumed_ = true;
    read_drawing();
}

void TXLSReader::read_obj() {
    if (current_sheet() == nullptr) return;
    drawings_->ReadObj(data().Bytes(), sheet_index_);
    if (next_continue()) continue_as_drawing();
}

void TXLSReader::read_txo() {
    if (current_sheet() == nullptr) return;
    drawings_->ReadTextPart(data().Bytes(), 0);
    if (!next_continue()) return;
    drawings_->ReadTextPart(data().Bytes(), 1);
    // The runs follow in the next CONTINUE; a long text goes on in further ones before them.
    while (drawings_->TextPartPending()) {
        if (!next_continue()) return;
        drawings_->ReadTextPart(data().Bytes(), 2);
    }
    if (next_continue()) continue_as_drawing();
}

void TXLSReader::read_image_data() {
    if (current_sheet() == nullptr) return;
    std::vector<std::uint8_t> image(data().Bytes().begin(), data().Bytes().end());
    while (next_continue()) image.insert(image.end(), data().Bytes().begin(), data().Bytes().end());
    drawings_->ReadImageData(image, sheet_index_);
}

void TXLSReader::read_note() {
    if (current_sheet() == nullptr) return;
    drawings_->ReadNote(data().Bytes(), sheet_index_);
}

}  // namespace xls
