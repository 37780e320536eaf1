// Structured storage: damaged documents are refused with a message that names what was wrong and where,
// never with a crash, a hang or an allocation beyond the file's size. The fixtures come from
// tests/data/storage/make_fixtures.py.
#include <gtest/gtest.h>

#include "platform/byte_order.hpp"
#include "storage_support.hpp"

namespace {

using namespace storage_test;

// Prefix of every refusal of a document opened from memory; the fault's own text follows the
// colon, and a document opened from a path names its file here instead.
const std::string kRefused = "the document in memory is not a compound document that can be read: ";

// Each fixture is opened from memory and must be refused with exactly this prefix and its message,
// so rewording a message in the reader fails this test.
TEST(StorageDamaged, FixturesAreRefusedWithTheirFault) {
    struct Case {
        std::string fixture;
        std::string message;
    };
    for (const Case& c : std::initializer_list<Case>{
             {"short_file.cfb",
              "expected a compound document of at least 512 bytes (its header), found 100 bytes"},
             {"bad_signature.cfb",
              "expected the compound document signature D0 CF 11 E0 A1 B1 1A E1 at offset 0, found 50 4B 03 "
              "04 A1 "
              "B1 1A E1"},
             {"unknown_version.cfb", "expected a compound document of version 3 or 4, found version 5"},
             {"truncated.cfb", "FAT sector 0 points to sector 13, past the end of the file (5 sectors)"},
             {"fat_sector_past_end.cfb",
              "FAT sector 0 points to sector 4000, past the end of the file (14 sectors)"},
             {"chain_past_end.cfb",
              "the FAT entry of sector 2 in the chain of stream \"Workbook\" of 5000 bytes points to sector "
              "9999, "
              "past the end of the file (14 sectors)"},
             {"chain_loops.cfb",
              "the chain of stream \"Workbook\" of 5000 bytes loops back to sector 1 after 4 sectors"},
             {"chain_into_free_sector.cfb",
              "the FAT entry of sector 1 in the chain of stream \"Workbook\" of 5000 bytes points to "
              "FFFFFFFF (a "
              "free sector), expected a sector number"},
             {"directory_chain_loops.cfb",
              "the chain of the directory loops back to sector 12 after 1 sector"},
             {"child_past_directory.cfb",
              "directory entry 0 points to entry 500 as its child, past the directory's 4 entries"},
             {"sibling_loop.cfb",
              "directory entry 1 is reached a second time in the tree of \"Root Entry\" (the directory "
              "loops)"},
             {"size_larger_than_file.cfb",
              "stream \"Workbook\" of 2147483647 bytes needs 4194304 sectors, more than the file (14 "
              "sectors) "
              "holds"},
             {"mini_chain_past_end.cfb",
              "stream \"Small\" of 100 bytes starts at mini sector 99, past the end of the mini stream (2 "
              "mini "
              "sectors)"},
             {"bad_name_length.cfb",
              "directory entry 2 has a name length of 70 bytes, expected an even length of 2 to 64"},
             {"root_not_first.cfb", "directory entry 0 is of type 1, expected the root storage (5)"},
             {"difat_missing.cfb",
              "the DIFAT ends after 0 sectors listing 109 FAT sectors, expected 110 FAT sectors"},
             {"difat_past_end.cfb",
              "DIFAT sector 0 points to sector 5000, past the end of the file (120 sectors)"},
             {"difat_loops.cfb", "the DIFAT chain loops back to sector 258 after 1 sector"},
             {"storages_nested_too_deep.cfb",
              "directory entry 257 is a storage nested 257 levels deep, more than the 256 levels a document "
              "may "
              "have"},
         }) {
        // All cases share one loop, so the trace names the fixture of a failing case.
        SCOPED_TRACE(c.fixture);
        // lock_bytes_of puts the fixture's bytes in a byte array in memory, which is why the
        // expected text starts with kRefused rather than a path.
        EXPECT_EQ(storage_error_of([&] { platform::open_docfile_on(lock_bytes_of(fixture(c.fixture))); }),
                  kRefused + c.message);
    }
}

// The same fault as chain_loops.cfb above, read from a path: the message begins with the quoted
// native path in place of "the document in memory".
TEST(StorageDamaged, AFileIsNamedInTheMessage) {
    // The path is converted from UTF-16 to UTF-8 so it is spelled as the message spells it.
    const std::string native = platform::utf16_to_utf8(fixture_path("chain_loops.cfb"));
    EXPECT_EQ(
        storage_error_of([&] { platform::open_docfile(fixture_path("chain_loops.cfb")); }),
        "\"" + native +
            "\" is not a compound document that can be read: the chain of stream \"Workbook\" of 5000 bytes "
            "loops back to sector 1 after 4 sectors");
}

// Three streams of 70000, 3000 and 5 bytes. The root lives in an inner scope so that it is
// released, and the document written, before bytes_of copies the array.
std::vector<std::uint8_t> sample_document() {
    auto bytes = platform::create_lock_bytes();
    {
        auto root = platform::create_docfile_on(bytes);
        root->create_stream(u"Workbook")->write(pattern(70000, 1));
        root->create_stream(u"Small")->write(pattern(3000, 2));
        root->create_stream(u"Tiny")->write(pattern(5, 3));
    }
    return bytes_of(*bytes);
}

// Every prefix of the image that is a whole number of sectors, including the empty one, must be
// refused; only the prefix of the message is checked because the fault differs with the cut.
TEST(StorageDamaged, EveryTruncationOfWholeSectorsIsRefused) {
    // A cut always loses sectors a chain needs, or the FAT and the header's pointers to it.
    const auto image = sample_document();
    // The full image is never tried: for an image of 2560 bytes the sizes run 0, 512, 1024, 1536
    // and 2048.
    for (std::size_t size = 0; size + 512 <= image.size(); size += 512) {
        SCOPED_TRACE(size);
        const std::vector<std::uint8_t> cut(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(size));
        // rfind with a start of 0 finds kRefused only at the very beginning, so this is a prefix
        // test.
        EXPECT_EQ(storage_error_of([&] { platform::open_docfile_on(lock_bytes_of(cut)); }).rfind(kRefused, 0),
                  0u);
    }
}

TEST(StorageDamaged, ALastSectorCutShortStillOpens) {
    // Some writers end the file inside the last sector; the bytes missing there read as zeros. Ours ends
    // with the FAT, whose last entries are free sectors: losing them loses nothing.
    auto image = sample_document();
    // Cutting 100 bytes leaves the last sector partial rather than removing a whole one, unlike
    // the test above.
    image.resize(image.size() - 100);
    auto root = platform::open_docfile_on(lock_bytes_of(image));
    EXPECT_EQ(read_all(*root->open_stream(u"Workbook")), pattern(70000, 1));
    EXPECT_EQ(read_all(*root->open_stream(u"Small")), pattern(3000, 2));
    EXPECT_EQ(read_all(*root->open_stream(u"Tiny")), pattern(5, 3));
}

TEST(StorageDamaged, CorruptedWordsNeverCrash) {
    // Every 32-bit word of the header, the FAT and the directory set to values that point nowhere or
    // back: the document either still reads or is refused with a StorageError.
    const auto image = sample_document();
    // Taken as the first FAT sector, sector 0, which starts right after the 512-byte header.
    const std::uint32_t fat_start = 512;
    // The header word at 0x30 holds the directory's first sector; sector n starts at (n + 1) * 512
    // because the header comes first, so sector 3 starts at 2048.
    const std::uint32_t directory = (platform::load_le32(std::span(image).subspan(0x30)) + 1) * 512;
    std::vector<std::size_t> offsets;
    // Every 4-byte word of the header, of that FAT sector and of the first directory sector: 128
    // words each, 384 in all.
    for (std::size_t o = 0; o < 512; o += 4) offsets.push_back(o);
    for (std::size_t o = fat_start; o < fat_start + 512; o += 4) offsets.push_back(o);
    for (std::size_t o = directory; o < directory + 512; o += 4) offsets.push_back(o);
    std::size_t refused = 0;
    for (std::size_t offset : offsets) {
        // Zero, small sector numbers, large sizes and the highest values, which lie among those
        // the format reserves as markers (FFFFFFFF is the free marker the messages above name).
        for (std::uint32_t value :
             {0u, 1u, 3u, 0x7Fu, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFAu, 0xFFFFFFFEu, 0xFFFFFFFFu}) {
            SCOPED_TRACE(std::to_string(offset) + "=" + std::to_string(value));
            // A fresh copy for each case, so only one word is damaged at a time.
            auto damaged = image;
            platform::store_le32(std::span(damaged).subspan(offset), value);
            // Opening and reading every stream must either succeed or throw StorageError; any
            // other exception or a crash fails the test.
            try {
                auto root = platform::open_docfile_on(lock_bytes_of(damaged));
                for (const auto& e : root->elements())
                    if (e.type == platform::ElementType::Stream) read_all(*root->open_stream(e.name));
            } catch (const platform::StorageError& e) {
                ++refused;
                // A refusal must still carry a colon, separating the prefix from the fault it
                // names.
                EXPECT_NE(std::string(e.what()).find(':'), std::string::npos);
            }
        }
    }
    // Of the 3456 damaged images, more than 100 must be refused, so damage is detected rather than
    // read past.
    EXPECT_GT(refused, 100u);
}

}  // namespace
