// New content that replaces a file only once complete: the target stays byte for byte as it was until the
// commit, nothing is left beside it when the replacement is dropped, a new name is never taken from
// another file, and only regular files are replaced or read.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files.hpp"
#include "storage_support.hpp"

namespace {

using namespace storage_test;
namespace fs = std::filesystem;

// Writes the bytes in binary mode, replacing any file of that name. The tests use it to place a
// target with a known pattern.
void write_file(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The names are sorted so that comparisons do not depend on directory order. Any temporary file
// left beside the target would show up in this list.
std::vector<std::string> names_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Runs f and returns the message of the FileError it throws. When nothing is thrown, it records a
// failure and returns an empty string, so the caller's comparison fails too. Any other exception
// leaves the helper and fails the test.
template <typename F>
std::string file_error_of(F&& f) {
    try {
        f();
    } catch (const platform::FileError& e) {
        return e.what();
    }
    ADD_FAILURE() << "no FileError raised";
    return {};
}

// The two writes append to each other. The committed file must be the 5000 bytes of pattern 2
// followed by the 10 bytes of pattern 3, 5010 bytes in all.
TEST(ReplacementFile, TheTargetChangesOnlyAtTheCommitAndWhole) {
    TempFolder folder;
    write_file(folder.native("book.xls"), pattern(3000, 1));
    {
        platform::ReplacementFile replacement(folder.path("book.xls"));
        replacement.write(pattern(5000, 2));
        replacement.write(pattern(10, 3));
        // Written but not committed: the old file is there as it was, and no other name is visible.
        EXPECT_EQ(file_bytes(folder.native("book.xls")), pattern(3000, 1));
        EXPECT_EQ(names_in(folder.native("")), std::vector<std::string>{"book.xls"});
        // The commit happens inside the block, and the replacement's destructor at the end of the
        // block must leave the committed content in place.
        replacement.commit();
    }
    std::vector<std::uint8_t> expected = pattern(5000, 2);
    const auto tail = pattern(10, 3);
    expected.insert(expected.end(), tail.begin(), tail.end());
    EXPECT_EQ(file_bytes(folder.native("book.xls")), expected);
    EXPECT_EQ(names_in(folder.native("")), std::vector<std::string>{"book.xls"});
}

// Two cases are checked: an existing target written with 70000 bytes, and a name that did not
// exist. Both are dropped without commit, and afterwards only the original file remains,
// unchanged.
TEST(ReplacementFile, DroppedWithoutCommitItLeavesTheTargetAndNothingBeside) {
    TempFolder folder;
    write_file(folder.native("book.xls"), pattern(3000, 1));
    {
        platform::ReplacementFile replacement(folder.path("book.xls"));
        replacement.write(pattern(70000, 2));
    }
    {
        platform::ReplacementFile missing(folder.path("new.xls"));
        missing.write(pattern(10, 2));
    }
    EXPECT_EQ(file_bytes(folder.native("book.xls")), pattern(3000, 1));
    EXPECT_EQ(names_in(folder.native("")), std::vector<std::string>{"book.xls"});
}

// commit_as_new returns false for a name already taken and leaves that file alone. With a free
// name it returns true and places the content there. After that, a plain commit throws, because
// the content is already in place.
TEST(ReplacementFile, ANewNameIsNeverTakenFromAnotherFile) {
    TempFolder folder;
    write_file(folder.native("book1.xls"), pattern(100, 1));
    platform::ReplacementFile replacement(folder.path("book1.xls"));
    replacement.write(pattern(200, 2));
    EXPECT_FALSE(replacement.commit_as_new(folder.path("book1.xls")));
    EXPECT_EQ(file_bytes(folder.native("book1.xls")), pattern(100, 1));
    EXPECT_TRUE(replacement.commit_as_new(folder.path("book2.xls")));
    EXPECT_EQ(file_bytes(folder.native("book2.xls")), pattern(200, 2));
    EXPECT_EQ(names_in(folder.native("")), (std::vector<std::string>{"book1.xls", "book2.xls"}));
    EXPECT_EQ(file_error_of([&] { replacement.commit(); }),
              "the new content of \"" + folder.native("book1.xls").string() + "\" is already in place");
}

// Committing without any write gives an empty file. It keeps the owner-only read and write
// permissions of the file it replaced, not those a new file would get.
TEST(ReplacementFile, TheReplacedFileKeepsItsPermissions) {
    TempFolder folder;
    write_file(folder.native("book.xls"), pattern(10, 1));
    fs::permissions(folder.native("book.xls"), fs::perms::owner_read | fs::perms::owner_write);
    platform::ReplacementFile replacement(folder.path("book.xls"));
    replacement.commit();
    EXPECT_EQ(fs::status(folder.native("book.xls")).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(file_bytes(folder.native("book.xls")).empty());
}

// The compound document is built on the pending replacement and is closed at the end of the block.
// The target still holds the old bytes until replacement.commit(). Only then can the Workbook
// stream be read back from the path.
TEST(ReplacementFile, ADocumentMadeOnItTakesThePlaceOfTheTarget) {
    TempFolder folder;
    const std::u16string path = folder.path("book.xls");
    write_file(folder.native("book.xls"), pattern(3000, 1));
    platform::ReplacementFile replacement(path);
    {
        auto root = platform::create_docfile(replacement);
        root->create_stream(u"Workbook")->write(pattern(9000, 4));
        root->commit();
    }
    EXPECT_EQ(file_bytes(folder.native("book.xls")), pattern(3000, 1));
    replacement.commit();
    EXPECT_EQ(read_all(*platform::open_docfile(path)->open_stream(u"Workbook")), pattern(9000, 4));
}

// Each refused target fails in the constructor, with its own message. The fifo is made through the
// shell's mkfifo, so this test needs a posix system. held.xls is refused only while a document
// created on it is open; the message ends with the system's error text.
TEST(ReplacementFile, RefusedTargets) {
    TempFolder folder;
    fs::create_directories(folder.native("folder.xls"));
    const std::string fifo = folder.native("fifo.xls").string();
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    write_file(folder.native("held.xls"), {});
    {
        auto root = platform::create_docfile(folder.path("held.xls"));
        EXPECT_EQ(file_error_of([&] { platform::ReplacementFile{folder.path("held.xls")}; }),
                  "cannot replace \"" + folder.native("held.xls").string() +
                      "\": it is held open by another document (Resource temporarily unavailable)");
    }
    EXPECT_EQ(file_error_of([&] { platform::ReplacementFile{folder.path("folder.xls")}; }),
              "cannot replace \"" + folder.native("folder.xls").string() + "\": it is a folder");
    EXPECT_EQ(file_error_of([&] { platform::ReplacementFile{folder.path("fifo.xls")}; }),
              "cannot replace \"" + fifo + "\": it is not a regular file");
    EXPECT_EQ(file_error_of([&] { platform::ReplacementFile{folder.path("no/such.xls")}; }),
              "cannot write \"" + folder.native("no/such.xls").string() +
                  "\": no new file can be made in \"" + folder.native("no").string() +
                  "\" (No such file or directory)");
    EXPECT_EQ(file_error_of([&] { platform::ReplacementFile{u""}; }), "cannot write a file without a name");
}

// read_file_start returns at most the requested number of bytes: 1024 of the 3000, or all 3000
// when 5000 are asked for. A fifo or a folder is refused, and a missing file reports the system's
// message. A document still being written cannot be read, but one that is only open for reading
// can. Its first eight bytes are then the compound file signature.
TEST(ReadFileStart, ReadsTheStartOfRegularFilesBesideOtherReadersOnly) {
    TempFolder folder;
    write_file(folder.native("book.bkw"), pattern(3000, 1));
    const std::string path = folder.native("book.bkw").string();
    EXPECT_EQ(platform::read_file_start(path, 1024), pattern(1024, 1));
    EXPECT_EQ(platform::read_file_start(path, 5000), pattern(3000, 1));

    const std::string fifo = folder.native("fifo.bkw").string();
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    EXPECT_EQ(file_error_of([&] { platform::read_file_start(fifo, 1024); }),
              "cannot read \"" + fifo + "\": it is not a regular file");
    EXPECT_EQ(file_error_of([&] { platform::read_file_start(folder.native("").string(), 1024); }),
              "cannot read \"" + folder.native("").string() + "\": it is not a regular file");
    const std::string missing = folder.native("missing.bkw").string();
    EXPECT_EQ(file_error_of([&] { platform::read_file_start(missing, 1024); }),
              "cannot read \"" + missing + "\": No such file or directory");

    const std::string document = folder.native("doc.xls").string();
    {
        auto writer = platform::create_docfile(folder.path("doc.xls"));
        EXPECT_EQ(file_error_of([&] { platform::read_file_start(document, 8); }),
                  "cannot read \"" + document + "\": it is being written (Resource temporarily unavailable)");
    }
    auto reader = platform::open_docfile(folder.path("doc.xls"));
    EXPECT_EQ(platform::read_file_start(document, 8),
              (std::vector<std::uint8_t>{0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}));
}

}  // namespace
