// Records cut into CONTINUE records.
#include "xls/biff/continue_records.hpp"

#include <algorithm>
#include <string>
#include <vector>

#include "xls/basics/code_page.hpp"
#include "xls/basics/record_types.hpp"

namespace xls {

namespace {

// Flags byte that begins every text piece split_drawing_record emits, set so the characters after
// it read as two bytes each; no piece is written with one-byte characters.
constexpr std::uint8_t kUtf16Characters = 0x01;

}  // namespace

// The do-while emits the record even for empty data. Data of twice kMaxRecordData plus one byte
// gives the record, one full CONTINUE and a CONTINUE of one byte.
void split_record(std::uint16_t type, std::span<const std::uint8_t> data, const RecordSink& emit) {
    std::size_t done = 0;
    do {
        const std::size_t count = std::min(kMaxRecordData, data.size() - done);
        emit(done == 0 ? type : kCONTINUE, data.subspan(done, count));
        done += count;
    } while (done < data.size());
}

void split_drawing_record(const DrawingRecord& record, const RecordSink& emit) {
    split_record(record.type, record.data, emit);
    // A TXO with empty text gets neither text nor run CONTINUE records, even when record.runs
    // holds bytes.
    if (record.type != kTXO || record.text.empty()) return;
    // Text pieces are cut from this byte string, so per_record counts bytes, not characters.
    const std::string text = utf16_to_le_bytes(record.text);
    // Whole characters after the flags byte: 4111 of them in a full record.
    const std::size_t per_record = (kMaxRecordData - 1) / 2 * 2;
    std::vector<std::uint8_t> piece;
    for (std::size_t at = 0; at < text.size(); at += per_record) {
        const std::size_t count = std::min(per_record, text.size() - at);
        // assign resets the piece to the lone flags byte, so each CONTINUE starts with its own
        // flags byte and no earlier text.
        piece.assign(1, kUtf16Characters);
        piece.insert(piece.end(), text.begin() + static_cast<std::ptrdiff_t>(at),
                     text.begin() + static_cast<std::ptrdiff_t>(at + count));
        emit(kCONTINUE, piece);
    }
    // Runs start a CONTINUE record of their own, never sharing one with the last text piece, and
    // are cut at kMaxRecordData like any data.
    for (std::size_t at = 0; at < record.runs.size(); at += kMaxRecordData)
        emit(kCONTINUE,
             std::span(record.runs).subspan(at, std::min(kMaxRecordData, record.runs.size() - at)));
}

}  // namespace xls
