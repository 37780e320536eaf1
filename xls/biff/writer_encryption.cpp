// TXLSWriter: the encryption pass - the finished stream goes record by record through a TBIFFStream,
// which encrypts every record after FILEPASS and INTERFACEHDR with RC4 ([MS-XLS] 2.2.10).
#include "platform/byte_order.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/biff/biff_stream.hpp"
#include "xls/biff/writer.hpp"

namespace xls {

void TXLSWriter::write_stream_encrypted(TCFileStream& stream) {
    TBIFFStream biff(stream);
    const std::span<const std::uint8_t> data(output_);
    std::size_t position = 0;
    std::uint16_t previous_type = 0;
    while (position + 4 <= data.size()) {
        const std::uint16_t type = platform::load_le16(data.subspan(position));
        const std::uint16_t length = platform::load_le16(data.subspan(position + 2));
        if (type == 0 || position + 4 + length > data.size()) break;  // the zero padding
        biff.Record().Assign(type, data.subspan(position + 4, length));
        biff.WriteRecord();
        position += 4 + std::size_t{length};
        // BOF, FILEPASS and the INTERFACEHDR after it stay in clear; the key applies from the next record.
        if (previous_type == kFILEPASS && !biff.Encrypting()) biff.SetKey(intermediate_key_);
        previous_type = type;
    }
    // The stream is written in whole 1024-byte blocks. The room after the last record is filled by one
    // record of type 0, which readers that stop at the zero padding take as its start, while a reader
    // that walks every record header to the end of the stream (as decrypting tools do) meets a record
    // boundary exactly at the end instead of a header cut short.
    const std::size_t in_block = position % TBIFFStream::kBlockSize;
    if (in_block != 0) {
        std::size_t room = TBIFFStream::kBlockSize - in_block;
        if (room < 4) room += TBIFFStream::kBlockSize;
        const std::vector<std::uint8_t> filler(room - 4, 0);
        biff.Record().Assign(0, filler);
        biff.WriteRecord();
    }
    biff.Flush();
}

}  // namespace xls
