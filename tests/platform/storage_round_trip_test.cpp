// Structured storage: documents written and read back on files and in memory, streams of every size
// around the sector and mini-stream boundaries, large streams that need the DIFAT, stream positions,
// names and the directory order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>

#include "platform/byte_order.hpp"
#include "storage_support.hpp"

namespace {

using namespace storage_test;

constexpr std::size_t kSizes[] = {0,    1,    63,   64,   65,   511,  512,   513,   4032,
                                  4095, 4096, 4097, 8191, 8192, 8193, 65536, 100001};

std::string stream_name(std::size_t i) {
    return "s" + std::to_string(i);
}

// Writes streams of the given sizes (pattern i for stream i) and checks they read back equal.
void write_streams(platform::Storage& root, const std::vector<std::size_t>& sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        auto stream = root.create_stream(platform::utf8_to_utf16(stream_name(i)));
        const auto bytes = pattern(sizes[i], static_cast<unsigned>(i));
        // In two pieces, as a writer does.
        const std::size_t half = bytes.size() / 2;
        EXPECT_EQ(stream->write(std::span(bytes).first(half)), half);
        EXPECT_EQ(stream->write(std::span(bytes).subspan(half)), bytes.size() - half);
    }
}

void check_streams(platform::Storage& root, const std::vector<std::size_t>& sizes) {
    ASSERT_EQ(root.elements().size(), sizes.size());
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        SCOPED_TRACE("stream of " + std::to_string(sizes[i]) + " bytes");
        auto stream = root.open_stream(platform::utf8_to_utf16(stream_name(i)));
        EXPECT_EQ(read_all(*stream), pattern(sizes[i], static_cast<unsigned>(i)));
    }
    for (const auto& e : root.elements()) EXPECT_EQ(e.type, platform::ElementType::Stream);
}

TEST(StorageRoundTrip, EachSizeAloneOnAFile) {
    TempFolder folder;
    for (std::size_t size : kSizes) {
        SCOPED_TRACE(size);
        const std::u16string path = folder.path("one.cfb");
        write_streams(*platform::create_docfile(path), {size});
        auto root = platform::open_docfile(path);
        check_streams(*root, {size});
        EXPECT_EQ(root->elements()[0].size, size);
        // Every document is a header and whole 512-byte sectors.
        EXPECT_EQ(std::filesystem::file_size(folder.native("one.cfb")) % 512, 0u);
    }
}

TEST(StorageRoundTrip, AllSizesTogetherInMemory) {
    const std::vector<std::size_t> sizes(std::begin(kSizes), std::end(kSizes));
    auto bytes = platform::create_lock_bytes();
    {
        auto root = platform::create_docfile_on(bytes);
        write_streams(*root, sizes);
        root->commit();
    }
    check_streams(*platform::open_docfile_on(bytes), sizes);
}

TEST(StorageRoundTrip, AnEmptyDocumentIsValid) {
    TempFolder folder;
    platform::create_docfile(folder.path("empty.cfb"));
    EXPECT_TRUE(platform::open_docfile(folder.path("empty.cfb"))->elements().empty());
    // Header, one FAT sector, one directory sector.
    EXPECT_EQ(std::filesystem::file_size(folder.native("empty.cfb")), 1536u);
}

TEST(StorageRoundTrip, LargeStreamsUseTheDifat) {
    // 109 FAT sectors map 109 * 128 sectors (about 7 MB); a larger document lists more in DIFAT sectors.
    const std::vector<std::size_t> sizes{7'500'000, 3000, 9'000'000};
    TempFolder folder;
    write_streams(*platform::create_docfile(folder.path("large.cfb")), sizes);
    const auto image = file_bytes(folder.native("large.cfb"));
    EXPECT_GT(platform::load_le32(std::span(image).subspan(0x2C)), 109u);  // FAT sectors
    EXPECT_EQ(platform::load_le32(std::span(image).subspan(0x48)), 2u);    // DIFAT sectors
    check_streams(*platform::open_docfile(folder.path("large.cfb")), sizes);
}

TEST(StorageRoundTrip, InterleavedWritesAndWritesAfterACommit) {
    // Streams written piece by piece in turn get interleaved sector chains; writing after a commit
    // puts stream sectors where that commit left the directory, which the next commit writes anew.
    const auto a = pattern(30000, 1);
    const auto b = pattern(20000, 2);
    const auto c = pattern(5000, 3);  // crosses the mini stream cutoff after the first commit
    auto bytes = platform::create_lock_bytes();
    {
        auto root = platform::create_docfile_on(bytes);
        auto sa = root->create_stream(u"A");
        auto sb = root->create_stream(u"B");
        auto sc = root->create_stream(u"C");
        for (std::size_t at = 0; at < 10000; at += 1000) {
            sa->write(std::span(a).subspan(at, 1000));
            sb->write(std::span(b).subspan(at, 1000));
        }
        sc->write(std::span(c).first(3000));
        root->commit();
        for (std::size_t at = 10000; at < 30000; at += 1000) {
            sa->write(std::span(a).subspan(at, 1000));
            if (at < 20000) sb->write(std::span(b).subspan(at, 1000));
        }
        sc->write(std::span(c).subspan(3000));
    }
    auto root = platform::open_docfile_on(bytes);
    EXPECT_EQ(read_all(*root->open_stream(u"A")), a);
    EXPECT_EQ(read_all(*root->open_stream(u"B")), b);
    EXPECT_EQ(read_all(*root->open_stream(u"C")), c);
}

TEST(StorageRoundTrip, GapsReadAsZerosOverOldContents) {
    // A document created on a byte array that held other bytes: what a stream skips reads as zeros.
    auto bytes = platform::create_lock_bytes();
    bytes->write_at(0, std::vector<std::uint8_t>(100000, 0xAA));
    const std::vector<std::uint8_t> end{1, 2, 3};
    {
        auto root = platform::create_docfile_on(bytes);
        auto large = root->create_stream(u"Large");
        large->seek(9000, platform::SeekOrigin::Begin);
        large->write(end);
        auto small = root->create_stream(u"Small");
        small->seek(100, platform::SeekOrigin::Begin);
        small->write(end);
    }
    auto root = platform::open_docfile_on(bytes);
    // Zeros up to the written end; built in place, as GCC 12 for i686 takes an insert at the end of a
    // 9000-byte vector for a copy out of bounds (a false -Warray-bounds).
    const auto zeros_then_end = [&end](std::size_t gap) {
        std::vector<std::uint8_t> expected(gap + end.size(), 0);
        std::copy(end.begin(), end.end(), expected.begin() + static_cast<std::ptrdiff_t>(gap));
        return expected;
    };
    EXPECT_EQ(read_all(*root->open_stream(u"Large")), zeros_then_end(9000));
    EXPECT_EQ(read_all(*root->open_stream(u"Small")), zeros_then_end(100));
}

TEST(StorageStream, SeekReadAndWrite) {
    auto bytes = platform::create_lock_bytes();
    auto root = platform::create_docfile_on(bytes);
    auto stream = root->create_stream(u"Workbook");
    const std::vector<std::uint8_t> abc{'a', 'b', 'c'};
    stream->write(abc);
    // A write past the end fills the gap with zeros.
    EXPECT_EQ(stream->seek(6, platform::SeekOrigin::Begin), 6u);
    stream->write(abc);
    EXPECT_EQ(stream->seek(-8, platform::SeekOrigin::End), 1u);
    stream->write(std::vector<std::uint8_t>{'X'});
    EXPECT_EQ(stream->seek(0, platform::SeekOrigin::Current), 2u);
    // Before the start is refused and the position stays.
    EXPECT_EQ(stream->seek(-3, platform::SeekOrigin::Current), std::nullopt);
    EXPECT_EQ(stream->seek(0, platform::SeekOrigin::Current), 2u);
    EXPECT_EQ(stream->seek(0, platform::SeekOrigin::Begin), 0u);
    EXPECT_EQ(read_all(*stream), (std::vector<std::uint8_t>{'a', 'X', 'c', 0, 0, 0, 'a', 'b', 'c'}));
    // At and past the end nothing is read.
    std::vector<std::uint8_t> buffer(4);
    EXPECT_EQ(stream->read(buffer), 0u);
    EXPECT_EQ(stream->seek(100, platform::SeekOrigin::End), 109u);
    EXPECT_EQ(stream->read(buffer), 0u);
    EXPECT_EQ(root->elements().at(0).size, 9u);
}

TEST(StorageStream, ReadsAcrossSectorsFromAnyPosition) {
    // A stream read from a file is gathered from its sectors; reads start and end anywhere in them.
    auto bytes = platform::create_lock_bytes();
    const auto large = pattern(20000, 3);
    const auto small = pattern(3000, 4);
    {
        auto root = platform::create_docfile_on(bytes);
        root->create_stream(u"large")->write(large);
        root->create_stream(u"small")->write(small);
    }
    auto root = platform::open_docfile_on(bytes);
    for (const auto& [name, expected] : {std::pair{u"large", large}, std::pair{u"small", small}}) {
        auto stream = root->open_stream(name);
        for (std::uint64_t start : {0u, 1u, 63u, 64u, 511u, 512u, 2999u}) {
            for (std::size_t length : {1u, 64u, 100u, 513u, 5000u}) {
                SCOPED_TRACE(std::to_string(start) + "+" + std::to_string(length));
                ASSERT_EQ(stream->seek(static_cast<std::int64_t>(start), platform::SeekOrigin::Begin), start);
                std::vector<std::uint8_t> got(length);
                got.resize(stream->read(got));
                const std::size_t end = std::min(expected.size(), static_cast<std::size_t>(start) + length);
                EXPECT_EQ(got,
                          std::vector<std::uint8_t>(expected.begin() + static_cast<std::ptrdiff_t>(start),
                                                    expected.begin() + static_cast<std::ptrdiff_t>(end)));
            }
        }
    }
}

TEST(StorageNames, ElementsFollowTheDirectoryOrder) {
    // [MS-CFB] 2.6.4: shorter names first, then by upper-cased characters.
    auto root = platform::create_docfile_on(platform::create_lock_bytes());
    for (const char16_t* name : {u"ccc", u"b", u"Bb", u"A", u"\u0431", u"\u0410a"}) root->create_stream(name);
    std::vector<std::u16string> names;
    for (const auto& e : root->elements()) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::u16string>{u"A", u"b", u"\u0431", u"Bb", u"\u0410a", u"ccc"}));
}

TEST(StorageNames, NamesAreFoundWithoutRegardToCase) {
    auto bytes = platform::create_lock_bytes();
    platform::create_docfile_on(bytes)->create_stream(u"Workbook\u0416")->write(pattern(10, 1));
    auto root = platform::open_docfile_on(bytes);
    EXPECT_EQ(read_all(*root->open_stream(u"WORKBOOK\u0436")), pattern(10, 1));
}

TEST(StorageNames, RefusedNames) {
    struct Case {
        std::u16string name;
        std::string message;
    };
    auto root = platform::create_docfile_on(platform::create_lock_bytes());
    root->create_stream(u"Workbook");
    for (const Case& c : std::initializer_list<Case>{
             {u"WORKBOOK",
              "the document in memory: storage \"Root Entry\" already holds an element named \"WORKBOOK\""},
             {u"", "the document in memory: an entry name must not be empty"},
             {u"abcdefghijklmnopqrstuvwxyz123456",
              "the document in memory: the name \"abcdefghijklmnopqrstuvwxyz123456\" has 32 characters, more "
              "than the 31 an entry name may have"},
             {u"a/b",
              "the document in memory: the name \"a/b\" contains the character /, which entry names may not "
              "contain"},
             {std::u16string(u"a\0b", 3),
              "the document in memory: the name \"a\\x00b\" contains the character U+0000, which entry names "
              "may not contain"},
         }) {
        EXPECT_EQ(storage_error_of([&] { root->create_stream(c.name); }), c.message);
    }
    // 31 characters is the longest name.
    EXPECT_NO_THROW(root->create_stream(u"abcdefghijklmnopqrstuvwxyz12345"));
}

TEST(StorageAccess, StreamsOpenOnceAndReadOnlyDocumentsRefuseWrites) {
    auto bytes = platform::create_lock_bytes();
    platform::create_docfile_on(bytes)->create_stream(u"Workbook")->write(pattern(10, 1));
    auto root = platform::open_docfile_on(bytes);
    {
        auto stream = root->open_stream(u"Workbook");
        EXPECT_EQ(storage_error_of([&] { root->open_stream(u"workbook"); }),
                  "the document in memory: the stream \"workbook\" is already open");
        EXPECT_EQ(storage_error_of([&] { stream->write(pattern(1, 1)); }),
                  "the document in memory: stream \"Workbook\" belongs to a document open read-only");
    }
    EXPECT_NO_THROW(root->open_stream(u"Workbook"));
    EXPECT_EQ(storage_error_of([&] { root->open_stream(u"Book"); }),
              "the document in memory: storage \"Root Entry\" holds no stream named \"Book\"");
    EXPECT_EQ(storage_error_of([&] { root->open_storage(u"Workbook"); }),
              "the document in memory: storage \"Root Entry\" holds no storage named \"Workbook\"");
    EXPECT_EQ(storage_error_of([&] { root->create_stream(u"New"); }),
              "the document in memory: the document is open read-only, so \"New\" cannot be created");
    // Committing a document read changes nothing.
    const auto before = bytes_of(*bytes);
    root->commit();
    EXPECT_EQ(bytes_of(*bytes), before);
}

TEST(StorageLifetime, TheLastReleaseWritesTheDocument) {
    // Streams keep their document alive: releasing the root first loses nothing written later.
    TempFolder folder;
    auto root = platform::create_docfile(folder.path("late.cfb"));
    auto stream = root->create_stream(u"Workbook");
    root.reset();
    stream->write(pattern(5000, 2));
    stream.reset();
    EXPECT_EQ(read_all(*platform::open_docfile(folder.path("late.cfb"))->open_stream(u"Workbook")),
              pattern(5000, 2));
}

// A byte array that refuses to grow beyond a limit, as a full disk would.
class FullLockBytes : public platform::LockBytes {
public:
    std::uint32_t read_at(std::uint64_t, std::span<std::uint8_t>) override { return 0; }
    void write_at(std::uint64_t offset, std::span<const std::uint8_t> buffer) override {
        if (offset + buffer.size() > 2048) throw platform::StorageError("the byte array is full");
    }
    std::uint64_t size() override { return 0; }
    void flush() override {}
};

TEST(StorageLifetime, FailedWritesAndCommitsAreReportedAndReleaseDoesNotRaise) {
    auto root = platform::create_docfile_on(std::make_shared<FullLockBytes>());
    // Streams of 4096 bytes and more go to their sectors as they are written; smaller ones on commit.
    auto large = root->create_stream(u"Large");
    EXPECT_EQ(storage_error_of([&] { large->write(pattern(10000, 1)); }), "the byte array is full");
    root->create_stream(u"Workbook")->write(pattern(3000, 1));
    EXPECT_EQ(storage_error_of([&] { root->commit(); }), "the byte array is full");
    large.reset();
    EXPECT_NO_THROW(root.reset());
}

TEST(StorageFiles, CreateReplacesAnExistingFile) {
    TempFolder folder;
    const std::u16string path = folder.path("book.xls");
    {
        auto root = platform::create_docfile(path);
        root->create_stream(u"Old")->write(pattern(100000, 1));
    }
    platform::create_docfile(path)->create_stream(u"New")->write(pattern(10, 2));
    auto root = platform::open_docfile(path);
    ASSERT_EQ(root->elements().size(), 1u);
    EXPECT_EQ(root->elements()[0].name, u"New");
    EXPECT_EQ(std::filesystem::file_size(folder.native("book.xls")), 2560u);  // the old file is cut
}

TEST(StorageFiles, MissingFilesAndFolders) {
    TempFolder folder;
    const std::string missing = folder.native("missing.xls").string();
    EXPECT_EQ(storage_error_of([&] { platform::open_docfile(folder.path("missing.xls")); }),
              "cannot open \"" + missing + "\": No such file or directory");
    const std::string in_missing = folder.native("no/such/folder.xls").string();
    EXPECT_EQ(storage_error_of([&] { platform::create_docfile(folder.path("no/such/folder.xls")); }),
              "cannot create \"" + in_missing + "\": No such file or directory");
    EXPECT_EQ(storage_error_of([&] { platform::open_docfile(folder.path("")); }),
              "cannot open \"" + folder.native("").string() + "\": it is not a regular file");
}

TEST(StorageFiles, BackslashesInPaths) {
    TempFolder folder;
    const std::u16string path = folder.path("") + u"sub\\book.xls";
    std::filesystem::create_directories(folder.native("sub"));
    platform::create_docfile(path)->create_stream(u"Workbook");
    EXPECT_TRUE(std::filesystem::exists(folder.native("sub/book.xls")));
}

}  // namespace
