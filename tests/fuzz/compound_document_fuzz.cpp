// Fuzz target of the compound-document reader: the input is a whole file; the target opens it from
// memory as the workbook reader does, loads the whole tree and reads every stream to its end. Every
// outcome must be a normal return or an exception.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "xls/basics/easy_stream.hpp"
#include "xls/storage/cfile.hpp"

namespace {

void read_all(xls::TCFileStorage& storage) {
    std::vector<std::uint8_t> buffer(4096);
    for (std::size_t i = 0; i < storage.Count(); ++i) {
        xls::TCFileItem& item = storage.Item(i);
        if (auto* stream = dynamic_cast<xls::TCFileStream*>(&item)) {
            const std::uint32_t size = stream->GetSize();
            std::uint32_t done = 0;
            while (done < size) {
                const std::uint32_t got =
                    stream->Read(buffer.data(), static_cast<std::uint32_t>(buffer.size()));
                if (got == 0) break;
                done += got;
            }
        } else if (auto* child = dynamic_cast<xls::TCFileStorage*>(&item)) {
            read_all(*child);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        const std::unique_ptr<xls::TCFile> document =
            xls::TCFile::CreateFromStream(xls::TEasyStream(std::vector<std::uint8_t>(data, data + size)));
        document->Root().LoadTree();
        read_all(document->Root());
    } catch (const std::exception&) {
        // A refused document: reported as it should be.
    }
    return 0;
}
