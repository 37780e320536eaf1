// Data longer than one BIFF8 record continues in CONTINUE records ([MS-XLS] 2.1.4). The layers below
// hand their records here whole, and only this layer knows where a record ends.
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "xls/drawing/mso_data.hpp"

namespace xls {

// Receives each record as it goes into the stream: its type and at most kMaxRecordData bytes of data.
using RecordSink = std::function<void(std::uint16_t type, std::span<const std::uint8_t> data)>;

// The record, then CONTINUE records for what does not fit it; data of any length, none included, gives
// the record once.
void split_record(std::uint16_t type, std::span<const std::uint8_t> data, const RecordSink& emit);

// A sheet's drawing record as split_record cuts it; a TXO is followed by its text in CONTINUE records,
// each starting with the flags byte and holding whole UTF-16 characters, then by its formatting runs in
// CONTINUE records of their own ([MS-XLS] 2.4.329). A TXO without text has neither.
void split_drawing_record(const DrawingRecord& record, const RecordSink& emit);

}  // namespace xls
