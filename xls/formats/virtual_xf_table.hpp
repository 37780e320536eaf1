// TVirtualXFTable: the workbook's cell formats without duplicates, with the copy-on-write Scratch, the
// default XF and the XF body.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "xls/formats/virtual_data_table.hpp"
#include "xls/formats/xf_record.hpp"

namespace xls {

class TVirtualXFTable {
public:
    // Holds the default XF at position 0, which is DefaultIndex.
    TVirtualXFTable();

    std::int32_t Count() const { return data_.Count(); }
    // A copy of the XF at a position; std::out_of_range outside the table.
    TXFRecord Item(std::int32_t position) const;

    TXFRecord& LoadScratch(std::int32_t position);
    std::int32_t StoreScratch();
    std::int32_t AppendScratch();
    TXFRecord& ResetScratch();
    TXFRecord& Scratch() { return scratch_; }
    void Clear();

    // The position new cells, rows and columns get.
    std::int32_t DefaultIndex() const { return default_index_; }
    // Re-locates the default XF after a file was read, appending it when the table has none equal.
    void FindDefault();

    // No number format, wrap, fill, extra flag, indent or border, locked and the formula shown: a blank
    // cell with such an XF is not kept by the reader. Font, alignment, rotation and colours are not
    // looked at.
    static bool IsPlainXF(const TXFRecord& xf);

    // XF body ([MS-XLS] 2.4.353), 20 bytes. The caller has put the BIFF font index in FontIndex and the
    // format code in FormatIndex. Encode raises EXLSError 4 for fill colours outside 1..58 and for the
    // colour of a side with a line outside 1..58 (it would not fit its 7 bits); Decode
    // raises FormatRecordError for a body of fewer than 19 bytes and leaves FontIndex and FormatIndex
    // as stored.
    static std::vector<std::uint8_t> Encode(const TXFRecord& xf);
    static TXFRecord Decode(std::span<const std::uint8_t> body);

private:
    TVirtualDataTable data_;
    TXFRecord scratch_;
    std::string scratch_key_;
    std::string default_key_;
    std::int32_t default_index_ = 0;
};

}  // namespace xls
