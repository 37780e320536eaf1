// Crafted workbook streams for the reader tests: records as annotated byte arrays, put into a compound
// document in memory and read back with TXLSReader.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/bytes.hpp"
#include "support/expect_error.hpp"
#include "xls/basics/easy_stream.hpp"
#include "xls/basics/record_types.hpp"
#include "xls/basics/xls_error.hpp"
#include "xls/biff/reader.hpp"
#include "xls/formats/format_records.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace xls::test {

using test_support::ascii;
using test_support::Bytes;
using test_support::cat;
using test_support::f64;
using test_support::le16;
using test_support::le32;
using test_support::utf16le;

// A workbook stream, record by record.
class StreamBuilder {
public:
    StreamBuilder& Record(std::uint16_t type, const Bytes& data) {
        const Bytes header = cat({le16(type), le16(static_cast<std::uint32_t>(data.size()))});
        bytes_.insert(bytes_.end(), header.begin(), header.end());
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    StreamBuilder& Bof(std::uint16_t kind) {
        return Record(kBOF, cat({le16(0x0600), le16(kind), le16(0), le16(0), le32(0), le32(0)}));
    }
    StreamBuilder& Eof() { return Record(kEOF, {}); }
    StreamBuilder& Sheet(std::string_view name, std::uint8_t hidden = 0) {
        return Record(kBOUNDSHEET,
                      cat({le32(0), {hidden, 0, static_cast<std::uint8_t>(name.size()), 0}, ascii(name)}));
    }
    StreamBuilder& Xf(const TXFRecord& xf) { return Record(kXF, xf_to_file(xf, TFormatStrings())); }
    // Globals with the given extra records and one sheet "S", whose substream holds the sheet records.
    static StreamBuilder OneSheet(const std::vector<std::pair<std::uint16_t, Bytes>>& globals,
                                  const std::vector<std::pair<std::uint16_t, Bytes>>& sheet) {
        StreamBuilder b;
        b.Bof(0x0005);
        for (const auto& [type, data] : globals) b.Record(type, data);
        b.Sheet("S").Eof().Bof(0x0010);
        for (const auto& [type, data] : sheet) b.Record(type, data);
        b.Eof();
        return b;
    }
    const Bytes& bytes() const { return bytes_; }

private:
    Bytes bytes_;
};

// The cell header of a cell record.
inline Bytes cell_header(std::uint16_t row, std::uint16_t column, std::uint16_t xf) {
    return cat({le16(row), le16(column), le16(xf)});
}

// The bytes of a compound document holding one stream.
inline Bytes document_with(const Bytes& stream, std::string_view stream_name = "Workbook") {
    TCFile file(TCFile::kCreateInMemory, u"");
    TCFileStream& target = file.Root().CreateStream(stream_name);
    target.Write(stream.data(), static_cast<std::uint32_t>(stream.size()));
    file.Flush();
    return file.MemoryBytes();
}

// Reads a workbook stream into the file object.
inline void read_stream(TXLSFile& file, const Bytes& stream, std::u16string_view password = {},
                        const TReadOptions& options = {}, std::string_view stream_name = "Workbook") {
    const std::unique_ptr<TCFile> document =
        TCFile::CreateFromStream(TEasyStream(document_with(stream, stream_name)));
    TXLSReader reader(file, {});
    reader.ReadDocument(*document, password, options);
}

}  // namespace xls::test
