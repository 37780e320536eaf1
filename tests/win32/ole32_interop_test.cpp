// Compound documents between our implementation (the one the posix backend carries) and the system's
// ole32: documents we write open with StgOpenStorage and give back the same bytes, and documents ole32
// writes open with ours and give back the same bytes, nested storages and every stream size around
// the sector and mini-stream boundaries included.
#include <gtest/gtest.h>
#include <objbase.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/posix/cfb/document.hpp"
#include "platform/storage.hpp"
#include "platform/storage_support.hpp"
#include "platform/win32/win32_support.hpp"

namespace {

using platform::win32::ComPtr;
using namespace storage_test;

// Our implementation's store: bytes in memory.
class VectorStore : public platform::cfb::ByteStore {
public:
    // The store writes into the caller's vector by reference and owns nothing, so that vector must
    // outlive every Document built on this store.
    explicit VectorStore(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
    std::uint64_t size() override { return bytes_.size(); }
    // Returns how many bytes were copied, which can be fewer than asked. An offset at or past the
    // end gives 0. For example, with 100 bytes stored, reading 16 at offset 90 copies 10.
    std::size_t read_at(std::uint64_t offset, std::span<std::uint8_t> out) override {
        if (offset >= bytes_.size()) return 0;
        const std::size_t n =
            std::min<std::size_t>(out.size(), bytes_.size() - static_cast<std::size_t>(offset));
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, out.begin());
        return n;
    }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> in) override {
        // A write past the end first grows the vector, and any gap is zero-filled. For example, 4
        // bytes written at offset 20 of a 10-byte store leave 24 bytes, with bytes 10 to 19 zero.
        if (offset + in.size() > bytes_.size()) bytes_.resize(static_cast<std::size_t>(offset + in.size()));
        std::copy(in.begin(), in.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    // Shrinks or grows the vector to exactly the given size.
    void truncate(std::uint64_t size) override { bytes_.resize(static_cast<std::size_t>(size)); }
    // Nothing to do here, because every write already lands in the vector.
    void flush() override {}

private:
    std::vector<std::uint8_t>& bytes_;
};

// The streams of a document by path ("Storage/Stream"), with their bytes; storages as empty entries
// ending in "/".
using Contents = std::map<std::u16string, std::vector<std::uint8_t>>;

// Sizes on and either side of 64, 512 and 4096, plus one large size. In the compound file format
// these are the mini-sector size, the sector size and the mini-stream cutoff, so each stream
// crosses a different allocation boundary.
const std::vector<std::size_t> kSizes = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 70000};

// Builds top-level streams s0 to s11, one per entry of kSizes, each filled by pattern with its
// size and index. It also adds a storage that holds a stream and a deeper storage with one more
// stream, and a large top-level stream.
Contents expected_contents() {
    Contents contents;
    for (std::size_t i = 0; i < kSizes.size(); ++i)
        contents[u"s" + platform::utf8_to_utf16(std::to_string(i))] =
            pattern(kSizes[i], static_cast<unsigned>(i));
    // A storage is recorded as an empty entry whose key ends in "/". The map's ordering puts
    // "Storage A/" before every key under it, which both writers rely on.
    contents[u"Storage A/"] = {};
    contents[u"Storage A/Inner"] = pattern(5000, 40);
    contents[u"Storage A/Deeper/"] = {};
    contents[u"Storage A/Deeper/Leaf"] = pattern(10, 41);
    contents[u"Workbook"] = pattern(9000, 42);
    return contents;
}

// Writes the contents with our implementation.
std::vector<std::uint8_t> write_ours(const Contents& contents) {
    std::vector<std::uint8_t> bytes;
    platform::cfb::Document document(std::make_unique<VectorStore>(bytes));
    std::map<std::u16string, platform::cfb::Entry*> storages{{u"", &document.root()}};
    for (const auto& [path, data] : contents) {  // a storage's path sorts before its children's
        // The search starts one character before the end, so a storage's own trailing slash is
        // skipped. For example, "Storage A/Deeper/" finds the slash at index 9, giving the parent
        // "Storage A/" and the name "Deeper". "s0" finds none, so its parent is the root "".
        const std::size_t slash = path.find_last_of(u'/', path.size() - 2);
        const std::u16string parent = slash == std::u16string::npos ? u"" : path.substr(0, slash + 1);
        // Drops the trailing "/" from a storage's name, and nothing from a stream's name.
        const std::u16string name =
            path.substr(parent.size(), path.size() - parent.size() - (path.back() == u'/'));
        // at() throws if the parent storage has not been created yet. The sorted order keeps that
        // from happening for the paths built here.
        platform::cfb::Entry& storage = *storages.at(parent);
        if (path.back() == u'/') {
            storages[path] = &document.create_storage(storage, name);
        } else {
            document.write(document.create_stream(storage, name), 0, data);
        }
    }
    // Commits before the bytes are returned, so the vector holds the finished document.
    document.commit();
    return bytes;
}

// Walks our entry tree depth first. Each storage adds its "/" entry and then recurses with the
// longer prefix, giving keys in the same form as expected_contents.
void read_ours(platform::cfb::Document& document, const platform::cfb::Entry& storage,
               const std::u16string& prefix, Contents& out) {
    for (const auto& child : storage.children) {
        if (child->is_storage()) {
            out[prefix + child->name + u"/"] = {};
            read_ours(document, *child, prefix + child->name + u"/", out);
        } else {
            std::vector<std::uint8_t> data(static_cast<std::size_t>(child->size));
            // Reads each stream whole at offset 0; the check catches a short read.
            EXPECT_EQ(document.read(*child, 0, data), data.size());
            out[prefix + child->name] = std::move(data);
        }
    }
}

// Takes the bytes by value, so the vector the store refers to lives as long as the document in
// this function.
Contents read_ours(std::vector<std::uint8_t> bytes) {
    auto document = platform::cfb::Document::read(std::make_unique<VectorStore>(bytes));
    Contents out;
    read_ours(*document, document->root(), u"", out);
    return out;
}

// Reads a document with ole32 itself, enumerating as the storage layer does.
void read_ole32(IStorage* storage, const std::u16string& prefix, Contents& out) {
    ComPtr<IEnumSTATSTG> elements;
    // ASSERT in a void function only returns from it, so a failed enumeration leaves out partly
    // filled.
    ASSERT_EQ(storage->EnumElements(0, nullptr, 0, elements.put()), S_OK);
    STATSTG stat{};
    while (elements->Next(1, &stat, nullptr) == S_OK) {
        const std::wstring wide_name(stat.pwcsName);
        // The enumerator allocates each name. It is copied first and then freed, so the copy is
        // what stays in use.
        CoTaskMemFree(stat.pwcsName);
        // Converts unit by unit: wchar_t is 16 bits on Windows, so the UTF-16 units carry over
        // unchanged.
        const std::u16string name(wide_name.begin(), wide_name.end());
        if (stat.type == STGTY_STORAGE) {
            ComPtr<IStorage> child;
            ASSERT_EQ(storage->OpenStorage(wide_name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE,
                                           nullptr, 0, child.put()),
                      S_OK);
            out[prefix + name + u"/"] = {};
            read_ole32(child.get(), prefix + name + u"/", out);
        } else if (stat.type == STGTY_STREAM) {
            ComPtr<IStream> stream;
            ASSERT_EQ(storage->OpenStream(wide_name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                          stream.put()),
                      S_OK);
            std::vector<std::uint8_t> data(static_cast<std::size_t>(stat.cbSize.QuadPart));
            ULONG read = 0;
            // Read is skipped for an empty stream. read stays 0 and still equals the size checked
            // below.
            if (!data.empty()) {
                EXPECT_EQ(stream->Read(data.data(), static_cast<ULONG>(data.size()), &read), S_OK);
            }
            EXPECT_EQ(read, data.size());
            out[prefix + name] = std::move(data);
        }
        // Clears stat after each element, so no name pointer already freed stays in it.
        stat = STATSTG{};
    }
}

// Writes the contents with ole32 itself into a file.
void write_ole32(const std::wstring& path, const Contents& contents) {
    ComPtr<IStorage> root;
    ASSERT_EQ(
        StgCreateDocfile(path.c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, root.put()),
        S_OK);
    // Keeps each created storage open in the map while its children are created. The map and root
    // are released on return, which closes the file before anything reads it.
    std::map<std::u16string, ComPtr<IStorage>> storages{{u"", root}};
    for (const auto& [path16, data] : contents) {
        // The same split into parent path and name as in write_ours.
        const std::size_t slash = path16.find_last_of(u'/', path16.size() - 2);
        const std::u16string parent = slash == std::u16string::npos ? u"" : path16.substr(0, slash + 1);
        const std::u16string name16 =
            path16.substr(parent.size(), path16.size() - parent.size() - (path16.back() == u'/'));
        const std::wstring name(name16.begin(), name16.end());
        IStorage* storage = storages.at(parent).get();
        if (path16.back() == u'/') {
            ComPtr<IStorage> child;
            ASSERT_EQ(storage->CreateStorage(name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                             child.put()),
                      S_OK);
            storages[path16] = child;
        } else {
            ComPtr<IStream> stream;
            ASSERT_EQ(storage->CreateStream(name.c_str(), STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                            stream.put()),
                      S_OK);
            ULONG written = 0;
            // Write is skipped for empty data, leaving written at 0 to match.
            if (!data.empty()) {
                ASSERT_EQ(stream->Write(data.data(), static_cast<ULONG>(data.size()), &written), S_OK);
            }
            EXPECT_EQ(written, data.size());
        }
    }
}

// The W functions of ole32 take wide strings.
std::wstring wide(const std::filesystem::path& path) {
    return path.wstring();
}

TEST(Ole32Interop, OurDocumentsOpenWithStgOpenStorage) {
    TempFolder folder;
    const Contents contents = expected_contents();
    const std::vector<std::uint8_t> bytes = write_ours(contents);
    // StgOpenStorage opens by path, so our bytes are first written to a file.
    std::ofstream(folder.native("ours.cfb"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    ComPtr<IStorage> root;
    ASSERT_EQ(StgOpenStorage(wide(folder.native("ours.cfb")).c_str(), nullptr,
                             STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, root.put()),
              S_OK);
    Contents read;
    read_ole32(root.get(), u"", read);
    // Compares whole maps, so storage entries, nesting and every stream's bytes must all match.
    EXPECT_EQ(read, contents);
}

TEST(Ole32Interop, Ole32DocumentsOpenWithOurs) {
    TempFolder folder;
    const Contents contents = expected_contents();
    write_ole32(wide(folder.native("ole32.cfb")), contents);
    // Reads the file written by ole32 back as bytes and parses it with our reader.
    EXPECT_EQ(read_ours(file_bytes(folder.native("ole32.cfb"))), contents);
}

TEST(Ole32Interop, DocumentsInMemoryBothWays) {
    // Ours, handed to the win32 backend's lock bytes in memory (CreateILockBytesOnHGlobal).
    Contents contents = expected_contents();
    auto lock_bytes = lock_bytes_of(write_ours(contents));
    auto root = platform::open_docfile_on(lock_bytes);
    Contents read;
    // Only top-level streams are collected here, so the expected contents are cut down to match
    // below.
    for (const auto& element : root->elements()) {
        if (element.type == platform::ElementType::Stream)
            read[element.name] = read_all(*root->open_stream(element.name));
    }
    // Removes every key containing "/", which drops the storages and everything inside them,
    // leaving s0 to s11 and Workbook.
    std::erase_if(contents, [](const auto& entry) { return entry.first.find(u'/') != std::u16string::npos; });
    EXPECT_EQ(read, contents);

    // The win32 backend's documents in memory, read by ours.
    auto written = platform::create_lock_bytes();
    {
        // The block ends before bytes_of runs, so the bytes are taken only after the document on
        // them is gone.
        auto created = platform::create_docfile_on(written);
        for (const auto& [name, data] : contents) created->create_stream(name)->write(data);
    }
    EXPECT_EQ(read_ours(bytes_of(*written)), contents);
}

}  // namespace
