// libFuzzer target of the workbook reader: the input is either a whole compound document (it starts
// with the [MS-CFB] signature) or the bytes of a "Workbook" stream, which the target puts into a
// compound document in memory. Every outcome must be a normal return or an exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "xls/basics/easy_stream.hpp"
#include "xls/biff/reader.hpp"
#include "xls/model/xls_file.hpp"
#include "xls/storage/cfile.hpp"

namespace {

constexpr std::uint8_t kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

std::unique_ptr<xls::TCFile> document_of(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes(data, data + size);
    if (size >= sizeof kSignature && std::equal(kSignature, kSignature + sizeof kSignature, data))
        return xls::TCFile::CreateFromStream(xls::TEasyStream(std::move(bytes)));
    xls::TCFile made(xls::TCFile::kCreateInMemory, u"");
    made.Root().CreateStream("Workbook").Write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    made.Flush();
    return xls::TCFile::CreateFromStream(xls::TEasyStream(made.MemoryBytes()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::unique_ptr<xls::TCFile> document = document_of(data, size);
        xls::TXLSFile file;
        xls::TXLSReader reader(file, {});
        reader.ReadDocument(*document, u"", xls::TReadOptions{});
    } catch (const std::exception&) {
        // A refused file: the reader reported it as it should.
    }
    return 0;
}
